// The bootstrap: its data sets, percentiles, and intervals on the bundled example, whose
// observations were made from known reach values (examples/tracer/truth.txt) plus noise.
#include "mc/bootstrap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "mc/samples_table.hpp"
#include "test_helpers.hpp"

namespace {

TEST(Bootstrap, DataAreFittedValuesPlusResidualsScaledByTheirWeights) {
  mc::Fit f;
  mc::GroupFit g;
  g.y = {1.1, 1.8, 3.3, 3.6};
  g.pred = {1.0, 2.0, 3.0, 4.0};
  g.wt = {1.0, 0.25, 1.0 / 9.0, 1.0 / 16.0};   // 1/p^2: residuals relative to the prediction
  f.groups = {g};
  // standardised residuals sqrt(w) (y - p): 0.1, -0.1, 0.1, -0.1 (q = 0: no inflation)
  std::map<int, int> drawn;
  for (long b = 0; b < 50; ++b) {
    const std::vector<std::vector<double>> d = mc::bootstrap_data(f, 0, 9, b);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].size(), 4u);
    for (size_t j = 0; j < 4; ++j) {
      const double e = std::sqrt(g.wt[j]) * (d[0][j] - g.pred[j]);
      ASSERT_NEAR(std::fabs(e), 0.1, 1e-12) << "replicate " << b << " observation " << j;
      drawn[e > 0 ? 1 : -1] += 1;
    }
  }
  EXPECT_GT(drawn[1], 60);    // both signs are drawn about equally often (200 draws)
  EXPECT_GT(drawn[-1], 60);
  // the same replicate is the same data; q free parameters inflate by sqrt(n / (n - q))
  EXPECT_EQ(mc::bootstrap_data(f, 0, 9, 7), mc::bootstrap_data(f, 0, 9, 7));
  const double e2 = (mc::bootstrap_data(f, 2, 9, 7)[0][0] - 1.0) / 1.0;
  EXPECT_NEAR(std::fabs(e2), 0.1 * std::sqrt(2.0), 1e-12);
}

TEST(Bootstrap, PercentilesInterpolateBetweenOrderStatistics) {
  const std::vector<double> v = {5, 1, 4, 2, 3};
  struct Case {
    double p, want;
    const char* why;
  } cases[] = {
      {50.0, 3.0, "median"},
      {2.5, 1.1, "h = 4 * 0.025 = 0.1 between 1 and 2"},
      {97.5, 4.9, "h = 3.9 between 4 and 5"},
      {0.0, 1.0, "minimum"},
      {100.0, 5.0, "maximum"},
  };
  for (const Case& c : cases) EXPECT_NEAR(mc::percentile(v, c.p), c.want, 1e-12) << c.why;
}

TEST(Bootstrap, IntervalsOnTheSyntheticExampleCoverTheTruth) {
  const std::string rundir = mctest::copy_example("boot");
  const std::string out = mctest::temp_dir("boot_out");
  std::string err;
  ASSERT_EQ(mctest::run({KAVO_MC_BIN, "bootstrap", rundir, "-n", "20", "-j", "4", "--seed", "5",
                         "--out", out},
                        &err),
            0)
      << err;
  const std::vector<std::string> rows = testsupport::lines_of(testsupport::file_text(out + "/intervals.csv"));
  ASSERT_EQ(rows.size(), 13u);   // 4 reaches x (dispersion, storage area, exchange)
  EXPECT_EQ(rows[0],
            "group,parameter,unit,estimate,linear_lower,linear_upper,bootstrap_p2.5,"
            "bootstrap_p97.5,width_ratio [-],replicates");
  const std::map<std::string, double> truth = {
      {"reach_1.dispersion", 0.25},   {"reach_1.storage_area", 0.10}, {"reach_1.exchange", 5.0e-5},
      {"reach_2.dispersion", 0.40},   {"reach_2.storage_area", 0.30}, {"reach_2.exchange", 1.0e-4},
      {"reach_3.dispersion", 0.30},   {"reach_3.storage_area", 0.08}, {"reach_3.exchange", 4.0e-5},
      {"reach_4.dispersion", 0.50},   {"reach_4.storage_area", 0.20}, {"reach_4.exchange", 8.0e-5},
  };
  int covered = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = mc::split_csv(rows[i]);
    ASSERT_EQ(f.size(), 10u) << rows[i];
    const double est = std::atof(f[3].c_str()), lin_lo = std::atof(f[4].c_str()),
                 lin_hi = std::atof(f[5].c_str()), lo = std::atof(f[6].c_str()),
                 hi = std::atof(f[7].c_str()), ratio = std::atof(f[8].c_str());
    EXPECT_EQ(f[9], "20") << rows[i];
    EXPECT_LT(lin_lo, est) << rows[i];
    EXPECT_GT(lin_hi, est) << rows[i];
    EXPECT_LT(lo, hi) << rows[i];
    EXPECT_NEAR(ratio, (hi - lo) / (lin_hi - lin_lo), 1e-9 * ratio) << rows[i];
    const auto t = truth.find(f[0] + "." + f[1]);
    ASSERT_NE(t, truth.end()) << rows[i];
    if (lo <= t->second && t->second <= hi) ++covered;
  }
  // 95 % intervals from 20 replicates: about 11 of the 12 true values inside; 9 or fewer
  // would be implausible (binomial probability below 3 %).
  EXPECT_GE(covered, 10) << "true values inside the bootstrap intervals: " << covered << " of 12";
  // the linear limits are those of kavo's estimation report for the same fit
  EXPECT_EQ(mc::split_csv(rows[1])[4], "0.23901024000000001");
  const std::vector<std::string> reps = testsupport::lines_of(testsupport::file_text(out + "/bootstrap.csv"));
  EXPECT_EQ(reps.size(), 21u);
}

}  // namespace
