// The statistics of the sensitivity table against hand calculations and tabulated values.
#include "mc/sensitivity.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "mc/counter_random.hpp"
#include "mc/sample_spec.hpp"

namespace {

TEST(Sensitivity, KolmogorovSmirnovDistanceAndPValue) {
  struct Case {
    std::vector<double> a, b;
    double d;
    const char* why;
  } cases[] = {
      {{1, 2, 3}, {4, 5, 6}, 1.0, "disjoint samples"},
      {{1, 2, 3, 4}, {3, 4, 5, 6}, 0.5, "half overlap: F_a(2) = 1/2, F_b(2) = 0"},
      {{1, 2, 3}, {1, 2, 3}, 0.0, "same sample"},
      {{2, 2, 2}, {1, 2, 3}, 1.0 / 3.0, "ties: at x = 1 F_a = 0, F_b = 1/3; at x = 2 F_a = 1, F_b = 2/3"},
  };
  for (const Case& c : cases) EXPECT_NEAR(mc::ks_distance(c.a, c.b), c.d, 1e-15) << c.why;
  // Q_KS(1) = 0.270 and Q_KS(1.36) = 0.0495 (tables of the Kolmogorov distribution); with a
  // huge effective size lambda -> sqrt(m) d.
  EXPECT_NEAR(mc::ks_p_value(1.0 / 1000.0, 1e6), 0.26999967, 3e-4);
  EXPECT_NEAR(mc::ks_p_value(1.36 / 1000.0, 1e6), 0.0494, 5e-4);
  EXPECT_DOUBLE_EQ(mc::ks_p_value(0.0, 50.0), 1.0);
}

TEST(Sensitivity, SpearmanRankCorrelation) {
  struct Case {
    std::vector<double> x, y;
    double rho;
    const char* why;
  } cases[] = {
      {{1, 2, 3, 4}, {10, 20, 30, 1000}, 1.0, "monotone increasing, not linear"},
      {{1, 2, 3, 4}, {4, 3, 2, 1}, -1.0, "reversed"},
      {{1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}, 0.8, "1 - 6 sum d^2 / (n (n^2 - 1)) = 1 - 6*4/120"},
      {{1, 2, 3}, {5, 5, 5}, 0.0, "constant y"},
      // mid-ranks of y: 1, 2.5, 2.5, 4; Pearson of (1,2,3,4) with them = 4.5 / sqrt(5 * 4.5)
      {{1, 2, 3, 4}, {1, 2, 2, 3}, 4.5 / std::sqrt(5.0 * 4.5), "ties take the mean rank"},
  };
  for (const Case& c : cases) EXPECT_NEAR(mc::spearman(c.x, c.y), c.rho, 1e-12) << c.why;
}

TEST(Sensitivity, BehaviouralAreTheBestFraction) {
  const std::vector<double> totals = {5, 1, 4, 2, 3, 9, 8, 7, 6, 10};
  const std::vector<bool> f = mc::behavioural_flags(totals, 0.2);   // 2 of 10: totals 1 and 2
  const std::vector<bool> want = {false, true, false, true, false, false, false, false, false, false};
  EXPECT_EQ(f, want);
  const std::vector<bool> one = mc::behavioural_flags({3.0, 1.0, 2.0}, 0.01);   // at least one
  EXPECT_EQ(one, (std::vector<bool>{false, true, false}));
}

TEST(Sensitivity, ClassesFollowTheThresholds) {
  // Parameter values 0..99; behavioural = the 10 smallest values (a perfectly informative
  // parameter) or every tenth value (no information at all).
  std::vector<double> v, totals;
  for (int i = 0; i < 100; ++i) {
    v.push_back(i);
    totals.push_back(i);
  }
  std::vector<bool> best(100, false), spread(100, false);
  for (int i = 0; i < 10; ++i) {
    best[static_cast<size_t>(i)] = true;
    spread[static_cast<size_t>(i * 10 + 5)] = true;
  }
  EXPECT_STREQ(mc::sensitivity_of(v, totals, best).identifiability, "identifiable");
  EXPECT_STREQ(mc::sensitivity_of(v, totals, spread).identifiability, "not");
}

TEST(CounterRandom, DrawsAreUniformAndIndependentOfOrder) {
  // Mean and variance of 100000 draws: 1/2 and 1/12 within 4 standard errors; the same
  // (seed, stream, counter) gives the same draw, a different seed another one.
  double sum = 0.0, sum2 = 0.0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    const double u = mc::counter_uniform(42, 3, static_cast<std::uint64_t>(i));
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    sum += u;
    sum2 += u * u;
  }
  const double mean = sum / n, var = sum2 / n - mean * mean;
  EXPECT_NEAR(mean, 0.5, 4.0 * std::sqrt(1.0 / 12.0 / n));
  EXPECT_NEAR(var, 1.0 / 12.0, 4.0 * std::sqrt(1.0 / 180.0 / n));
  EXPECT_EQ(mc::counter_bits(1, 2, 3), mc::counter_bits(1, 2, 3));
  EXPECT_NE(mc::counter_bits(1, 2, 3), mc::counter_bits(2, 2, 3));
  EXPECT_NE(mc::counter_bits(1, 2, 3), mc::counter_bits(1, 3, 2));
}

TEST(SampleSpec, LoguniformValuesStayInTheirRange) {
  mc::SampleSpec spec;
  std::string err;
  ASSERT_TRUE(mc::parse_sample_spec(
      "[run]\nsamples=10\nseed=5\n[reach.1.exchange]\ndistribution=loguniform\nlow=1e-6\nhigh=1e-3\n",
      "spec", 4, &spec, &err))
      << err;
  int below = 0;
  for (long i = 0; i < 2000; ++i) {
    const double v = mc::sample_value(spec, i, 0);
    ASSERT_GE(v, 1e-6);
    ASSERT_LE(v, 1e-3);
    if (v < std::sqrt(1e-6 * 1e-3)) ++below;   // the geometric mean splits loguniform in half
  }
  EXPECT_NEAR(below, 1000, 4.0 * std::sqrt(500.0));
}

}  // namespace
