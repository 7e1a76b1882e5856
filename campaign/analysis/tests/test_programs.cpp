// The eight analysis routines on a small synthetic campaign whose results are known by hand.
//
// Campaign (dt = 0.04 s unless said otherwise; s_i = +1, -1, +1, ... and c_i = +1, +1, -1, -1, ...
// repeating, so that mean(s) = mean(c) = mean(s c) = 0 and mean(s²) = mean(c²) = 1 over 100 samples):
//   0_25/1  z =  5 cm: constant (30, -2, 0.5) cm/s, 100 samples
//   0_25/2  z = 12 cm: vx = 40 + 3 s, vy = 5 + 2 s + c, vz = -1 + 0.5 c, 100 samples
//   1_50/1  empty file (a point the despiker deleted)
//   1_50/2  z = 20 cm: constant (25, 0, 0), 50 samples
//   1_50/3  z =  8 cm: vx = 20 + sin(2πt), vy = 0, vz = cos(2πt), dt = 0.01 s, 5000 samples
// Point 0_25/2 by hand:
//   means 40, 5, -1; covariances xx = 9, yy = 4 + 1 = 5, zz = 0.25, xy = 6, xz = 0, yz = 0.5
//   autocorrelation at lag 1: x: Σ s_i s_{i+1} / Σ s² = -99/100;
//     z: Σ c_i c_{i+1} = 1 (99 terms of 1, -1, 1, -1, ...) -> 0.01, lag 2: -98/100;
//     y: Σ y'_i y'_{i+1} = 4(-99) + 2(1 + 1) + 1 = -391, Σ y'² = 500 -> -0.782;
//     lag 2: x 0.98, y (4·98 - 98)/500 = 0.588, z -0.98
//   time scales: Tx = dt/2 · 1/(1 + 0.99), Ty = dt/2 · 1/(1 + 0.782),
//     Tz = dt [ (1 + 0.01)/2 + 0.01/2 · 0.01/0.99 ]
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "analyses.hpp"
#include "fixture.hpp"

using fixture::data_lines;
using fixture::num;
using testsupport::file_text;
using fixture::TempDir;
using testsupport::write_file;

namespace {

// The eight routines run in process on a campaign that is rebuilt for every test, and their result
// files are compared with values worked out by hand. The routines are linked through files:
// velmean writes Punktmittel into the campaign, pmv sorts that into a .pmv table, turbint takes
// its means from either, eddysize joins means with the .tz table of tscale, and bedgrid places a
// result table in the cross-section. Tests therefore call them in that order. The shear routines
// and tscale need only the campaign itself.
const double kDt = 0.04;
// The time scale is the area under the autocorrelation up to its first zero. From 1 at lag 0 to
// -0.99 at lag 1 the straight line crosses at dt/1.99, and the triangle below it has half that as
// area, about 0.01005 s.
const double kTx = kDt / 2.0 / 1.99;
const double kTy = kDt / 2.0 / 1.782;
// Here the coefficient is still 0.01 at lag 1, so a full trapezoid of 1.01/2 comes first, then a
// small triangle of height 0.01 that ends 0.01/(0.01 + 0.98) of a step later. The sum is about
// 0.0202 s.
const double kTz = kDt * (1.01 / 2.0 + 0.005 * 0.01 / 0.99);
// This is the magnitude of the mean vector, √1626 or about 40.32 cm/s, not the mean of the sample
// speeds, which would be larger because of the fluctuations.
const double kMagB = std::sqrt(40.0 * 40.0 + 5.0 * 5.0 + 1.0);

double s_of(int i) { return i % 2 == 0 ? 1.0 : -1.0; }
// The pattern has a period of four samples, so its mean vanishes only over a multiple of four.
// Changing the 100 samples to 98, for instance, would spoil all hand values of point 0_25/2.
double c_of(int i) { return (i / 2) % 2 == 0 ? 1.0 : -1.0; }

void make_campaign(const std::string& dir) {
  fixture::write_mp(dir, "0_25", 1, 0.025, 5.0, 100, kDt, [](int, double, double v[3]) {
    v[0] = 30.0, v[1] = -2.0, v[2] = 0.5;
  });
  fixture::write_mp(dir, "0_25", 2, 0.025, 12.0, 100, kDt, [](int i, double, double v[3]) {
    v[0] = 40.0 + 3.0 * s_of(i);
    v[1] = 5.0 + 2.0 * s_of(i) + c_of(i);
    v[2] = -1.0 + 0.5 * c_of(i);
  });
  fixture::write_mp(dir, "1_50", 1, 0.15, 0.0, 0, kDt, [](int, double, double*) {});
  fixture::write_mp(dir, "1_50", 2, 0.15, 20.0, 50, kDt, [](int, double, double v[3]) {
    v[0] = 25.0, v[1] = 0.0, v[2] = 0.0;
  });
  // At 100 samples per period, 5000 samples cover fifty whole periods, so the sine and cosine
  // average out. The point lies at 8 cm, below point 2 at 20 cm, which makes the order by height
  // differ from the order by number.
  fixture::write_mp(dir, "1_50", 3, 0.15, 8.0, 5000, 0.01, [](int, double t, double v[3]) {
    v[0] = 20.0 + std::sin(2.0 * M_PI * t);
    v[1] = 0.0;
    v[2] = std::cos(2.0 * M_PI * t);
  });
}

// GoogleTest builds a new fixture object for each test, so every test gets its own directory and
// may overwrite campaign files or add points without disturbing the others.
struct Campaign : ::testing::Test {
  TempDir tmp;
  std::string dir, out;
  AnalysisStatus st;
  void SetUp() override {
    dir = tmp.path + "/Hellbach/adv/010203_I4";
    out = tmp.path + "/out";
    // mkdir creates one level at a time, so the parents have to come first.
    mkdir((tmp.path + "/Hellbach").c_str(), 0755);
    mkdir((tmp.path + "/Hellbach/adv").c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    mkdir(out.c_str(), 0755);
    make_campaign(dir);
    status_clear(&st);
  }
  // Row of a result file for lamella/point, split at tabs.
  std::vector<std::string> row(const std::string& path, const std::string& lamella, int m) {
    // Columns 0 to 3 are lamella, point, y and z in result tables, so the values of every routine
    // begin at index 4 in the checks below.
    for (const auto& r : data_lines(path)) {
      if (r.size() >= 2 && r[0] == lamella && r[1] == std::to_string(m)) return r;
    }
    ADD_FAILURE() << "no row " << lamella << "/" << m << " in " << path;
    // After reporting the missing row, a filler of twelve fields keeps the caller's column indices
    // in range, and its NaNs make the numeric checks fail instead of crashing the run.
    return std::vector<std::string>(12, "nan");
  }
  // The keys keep the order of the file, which is how the tests check sorting and left-out points
  // in one comparison.
  std::vector<std::string> keys(const std::string& path) {
    std::vector<std::string> k;
    for (const auto& r : data_lines(path)) k.push_back(r[0] + "/" + r[1]);
    return k;
  }
};

TEST_F(Campaign, VelmeanWritesEveryPointInWalkOrder) {
  ASSERT_EQ(run_velmean(dir.c_str(), &st), 0) << st.message;
  // The text is compared literally up to point 1_50/3, whose sine means carry rounding errors and
  // are checked with a tolerance. The empty point keeps its row, with nan for position and means
  // and 0 samples.
  std::string text = file_text(dir + "/Punktmittel");
  // Means of constants and of ±1 patterns are exact in binary.
  EXPECT_EQ(text.substr(0, text.find("1_50\t3")),
            "# lamella\tpoint\ty\tz_cm\tvx_cm/s\tvy_cm/s\tvz_cm/s\tsamples\n"
            "0_25\t1\t0.025000\t5.000000\t30\t-2\t0.5\t100\n"
            "0_25\t2\t0.025000\t12.000000\t40\t5\t-1\t100\n"
            "1_50\t1\tnan\tnan\tnan\tnan\tnan\t0\n"
            "1_50\t2\t0.150000\t20.000000\t25\t0\t0\t50\n");
  auto d = row(dir + "/Punktmittel", "1_50", 3);
  EXPECT_NEAR(num(d[4]), 20.0, 1e-6) << "whole periods of a sine average out";
  EXPECT_NEAR(num(d[6]), 0.0, 1e-6);
  EXPECT_EQ(d[7], "5000");
}

TEST_F(Campaign, PmvDropsEmptyPointsAndOrdersByPositionAndHeight) {
  ASSERT_EQ(run_velmean(dir.c_str(), &st), 0) << st.message;
  std::string target = out + "/Mittel";
  ASSERT_EQ(run_pmv(dir.c_str(), target.c_str(), &st), 0) << st.message;
  // Within lamella 1_50 point 3 at 8 cm now precedes point 2 at 20 cm, and the empty point 1 is
  // gone.
  EXPECT_EQ(keys(target + ".pmv"), (std::vector<std::string>{"0_25/1", "0_25/2", "1_50/3", "1_50/2"}));
  auto b = row(target + ".pmv", "0_25", 2);
  EXPECT_EQ(b[4], "40");
  // The fourth value is the speed in place of the sample count that Punktmittel holds there.
  EXPECT_NEAR(num(b[7]), kMagB, 1e-7);
  auto a = row(target + ".pmv", "0_25", 1);
  EXPECT_NEAR(num(a[7]), std::sqrt(900.0 + 4.0 + 0.25), 1e-7);
}

TEST_F(Campaign, PmvNeedsAPointMeansFileWithSamples) {
  struct Case {
    const char* text;
    std::string message;  // after the path of the point-means file
  };
  // A point-means row needs four values, the three means and the sample count, so three are
  // refused. The second table is well formed but has only an empty point, which would leave
  // nothing to write.
  const Case cases[] = {
      {"0_25\t1\t0.025\t5\t30\t-2\t0.5\n", " is no point-means file (3 values per point)"},
      {"1_50\t1\tnan\tnan\tnan\tnan\tnan\t0\n", ": no point has samples"},
  };
  for (const Case& c : cases) {
    // A hand-written Punktmittel takes the place of a velmean run, since pmv reads whatever lies
    // under that name in the campaign.
    write_file(dir + "/Punktmittel", c.text);
    status_clear(&st);
    EXPECT_EQ(run_pmv(dir.c_str(), (out + "/M").c_str(), &st), -1) << c.text;
    EXPECT_EQ(std::string(st.message), dir + "/Punktmittel" + c.message);
    EXPECT_FALSE(fixture::target_exists(out + "/M.pmv"));
  }
}

TEST_F(Campaign, TurbintConstantGivesZeroAndCorrelatedGivesHandValues) {
  ASSERT_EQ(run_velmean(dir.c_str(), &st), 0) << st.message;
  std::string target = out + "/Std";
  std::string means = dir + "/Punktmittel";
  ASSERT_EQ(run_turbint(dir.c_str(), target.c_str(), means.c_str(), &st), 0) << st.message;
  // The rows follow the walk, not the height, and the empty point is left out.
  EXPECT_EQ(keys(target + ".std"), (std::vector<std::string>{"0_25/1", "0_25/2", "1_50/2", "1_50/3"}));
  auto a = row(target + ".std", "0_25", 1);
  // Exact zero can be demanded because the mean of equal samples like these is the sample itself.
  for (int c = 4; c < 10; ++c) EXPECT_EQ(num(a[c]), 0.0) << "constant velocity, column " << c;
  auto b = row(target + ".std", "0_25", 2);
  // These are the roots of the variances 9, 5 and 0.25, taken as sums divided by the number of
  // samples. Dividing by 99 instead of 100 would give about 3.015 for x and miss the tolerance.
  const double sigma[3] = {3.0, std::sqrt(5.0), 0.5};
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(num(b[4 + c]), sigma[c], 1e-8);
    // The intensity relates each component to the speed of the mean vector, so x gives 3/40.32,
    // about 0.0744, and not 3/40.
    EXPECT_NEAR(num(b[7 + c]), sigma[c] / kMagB, 1e-9);
  }
  auto d = row(target + ".std", "1_50", 3);
  EXPECT_NEAR(num(d[4]), std::sqrt(0.5), 1e-5) << "r.m.s. of a unit sine";
  EXPECT_NEAR(num(d[7]), std::sqrt(0.5) / 20.0, 1e-6);

  // The point-means argument may name a PMV target instead: its ".pmv" file is read.
  ASSERT_EQ(run_pmv(dir.c_str(), (out + "/Mittel").c_str(), &st), 0) << st.message;
  ASSERT_EQ(run_turbint(dir.c_str(), (out + "/Std2").c_str(), (out + "/Mittel").c_str(), &st), 0) << st.message;
  // The two sources order their points differently and only one lists the empty point, so equal
  // output shows that means are looked up by point and not by row.
  EXPECT_EQ(file_text(out + "/Std2.std"), file_text(target + ".std"));
}

TEST_F(Campaign, TurbintNeedsAMeanForEveryPoint) {
  std::string means = out + "/partial";
  // The table stops before lamella 1_50. Its first point is empty and needs no mean, so the
  // failure is reported for 1_50/2.
  write_file(means, "0_25\t1\t0.025\t5\t30\t-2\t0.5\t100\n0_25\t2\t0.025\t12\t40\t5\t-1\t100\n");
  EXPECT_EQ(run_turbint(dir.c_str(), (out + "/Std").c_str(), means.c_str(), &st), -1);
  EXPECT_EQ(std::string(st.message), "point 1_50/2 has no mean velocity in " + means);
  EXPECT_FALSE(fixture::target_exists(out + "/Std.std")) << "nothing is written on a failure";
}

TEST_F(Campaign, TscaleHandValuesSineAndCoefficients) {
  std::string target = out + "/Zeit";
  ASSERT_EQ(run_tscale(dir.c_str(), target.c_str(), 1, &st), 0) << st.message;
  auto b = row(target + ".tz", "0_25", 2);
  EXPECT_NEAR(num(b[4]), kTx, 1e-9);
  EXPECT_NEAR(num(b[5]), kTy, 1e-9);
  EXPECT_NEAR(num(b[6]), kTz, 1e-9);
  auto a = row(target + ".tz", "0_25", 1);
  // With zero variance there is nothing to normalise the autocorrelation by, so each component is
  // written as nan and the point keeps its row.
  EXPECT_EQ(a[4] + a[5] + a[6], "nannannan") << "a constant velocity has no time scale";
  auto d = row(target + ".tz", "1_50", 3);
  // The autocorrelation of a sine is a cosine, whose area up to the quarter period is P/(2π),
  // about 0.159 s. The tolerance allows for the straight lines between lags and the finite record.
  EXPECT_NEAR(num(d[4]), 1.0 / (2.0 * M_PI), 0.003) << "unit period sine: T = P/(2π)";
  EXPECT_EQ(d[5], "nan");
  EXPECT_NEAR(num(d[6]), 1.0 / (2.0 * M_PI), 0.003);

  // Coefficients of 0_25/2 up to lag 2, where the last component (z) crosses zero.
  auto r = data_lines(target + "_0_25_2.akf");
  ASSERT_EQ(r.size(), 3u);
  // The table goes on until every component has crossed zero: x and y are negative at lag 1
  // already, but z is still 0.01 there and drops to -0.98 at lag 2. That makes three rows, with
  // the lag in seconds first.
  const double expected[3][4] = {{0.0, 1.0, 1.0, 1.0}, {0.04, -0.99, -0.782, 0.01}, {0.08, 0.98, 0.588, -0.98}};
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(num(r[k][c]), expected[k][c], 1e-9) << "lag " << k << " col " << c;
  }
  // The 21 characters are the heading line of 17 and the start of the first row, where the
  // coefficient at lag 0 is 1 by definition.
  EXPECT_EQ(file_text(target + "_0_25_2.akf").substr(0, 21), "# lag_s\tRx\tRy\tRz\n0\t1\t");
  EXPECT_TRUE(fixture::target_exists(target + "_1_50_3.akf"));
  EXPECT_FALSE(fixture::target_exists(target + "_1_50_1.akf")) << "the empty point has no coefficients";

  // Without the flag no coefficient files appear.
  std::string plain = out + "/Zeit0";
  ASSERT_EQ(run_tscale(dir.c_str(), plain.c_str(), 0, &st), 0) << st.message;
  EXPECT_EQ(file_text(plain + ".tz"), file_text(target + ".tz"));
  EXPECT_FALSE(fixture::target_exists(plain + "_0_25_2.akf"));
}

TEST_F(Campaign, TscaleRejectsTimesThatDoNotIncrease) {
  // A time step of zero gives all ten samples the same time, the simplest series that does not
  // increase.
  fixture::write_mp(dir, "0_25", 3, 0.025, 15.0, 10, 0.0, [](int i, double, double v[3]) {
    v[0] = i, v[1] = 0, v[2] = 0;
  });
  EXPECT_EQ(run_tscale(dir.c_str(), (out + "/Z").c_str(), 0, &st), -1);
  EXPECT_STREQ(st.message, "point 0_25/3: the times do not increase");
}

TEST_F(Campaign, EddysizeIsMeanSpeedTimesTimeScale) {
  ASSERT_EQ(run_velmean(dir.c_str(), &st), 0) << st.message;
  ASSERT_EQ(run_pmv(dir.c_str(), (out + "/Mittel").c_str(), &st), 0) << st.message;
  ASSERT_EQ(run_tscale(dir.c_str(), (out + "/Zeit").c_str(), 0, &st), 0) << st.message;
  std::string target = out + "/Laenge";
  ASSERT_EQ(run_eddysize((out + "/Mittel").c_str(), (out + "/Zeit").c_str(), target.c_str(), &st), 0) << st.message;
  auto b = row(target + ".ld", "0_25", 2);
  // A speed in cm/s times a time in s gives a length in cm, here 40.32 · 0.01005, about 0.405.
  EXPECT_NEAR(num(b[4]), kMagB * kTx, 1e-7);
  EXPECT_NEAR(num(b[5]), kMagB * kTy, 1e-7);
  EXPECT_NEAR(num(b[6]), kMagB * kTz, 1e-7);
  EXPECT_EQ(keys(target + ".ld"), keys(out + "/Zeit.tz"));
  // The files may also be named as they are.
  ASSERT_EQ(run_eddysize((dir + "/Punktmittel").c_str(), (out + "/Zeit.tz").c_str(), (out + "/L2").c_str(), &st), 0)
      << st.message;
  // In Punktmittel the fourth value is the sample count, 100 for this point, while in the .pmv
  // file it is the speed. Equal output therefore requires that the speed be computed from the
  // three components.
  EXPECT_EQ(file_text(out + "/L2.ld"), file_text(target + ".ld"));

  // A time scale without a mean velocity is a failure.
  write_file(out + "/few.pmv", "0_25\t1\t0.025\t5\t30\t-2\t0.5\t30.1\n");
  EXPECT_EQ(run_eddysize((out + "/few").c_str(), (out + "/Zeit").c_str(), (out + "/L3").c_str(), &st), -1);
  EXPECT_EQ(std::string(st.message), "point 0_25/2 has no mean velocity in " + out + "/few");
  status_clear(&st);
  EXPECT_EQ(run_eddysize((out + "/none").c_str(), (out + "/Zeit").c_str(), (out + "/L3").c_str(), &st), -1);
  EXPECT_EQ(std::string(st.message), "neither " + out + "/none nor " + out + "/none.pmv exists");
}

TEST_F(Campaign, ShearxyzStressesAndTensor) {
  // τ = -ρ C · 1e-4 = -0.1 C N/m² with C in cm²/s².
  ASSERT_EQ(run_shearxyz(dir.c_str(), (out + "/S").c_str(), 0, &st), 0) << st.message;
  ASSERT_EQ(run_shearxyz(dir.c_str(), (out + "/T").c_str(), 1, &st), 0) << st.message;
  auto b = row(out + "/S.tau", "0_25", 2);
  // Without the flag a row has the four leading columns and three shear stresses; with it there
  // are six stresses. Checking the size first protects the indexing that follows.
  ASSERT_EQ(b.size(), 7u);
  EXPECT_NEAR(num(b[4]), -0.6, 1e-12);
  EXPECT_NEAR(num(b[5]), 0.0, 1e-12);
  EXPECT_NEAR(num(b[6]), -0.05, 1e-12);
  auto t = row(out + "/T.tau", "0_25", 2);
  ASSERT_EQ(t.size(), 10u);
  // The order is xx, yy, zz, xy, xz, yz, so the normal stresses -0.1 · 9, -0.1 · 5 and -0.1 · 0.25
  // come before the three shear stresses.
  const double tensor[6] = {-0.9, -0.5, -0.025, -0.6, 0.0, -0.05};
  for (int c = 0; c < 6; ++c) EXPECT_NEAR(num(t[4 + c]), tensor[c], 1e-12) << c;
  auto a = row(out + "/T.tau", "0_25", 1);
  // The comparison is made on numbers because negating a zero covariance may yield -0, which
  // equals 0 as a value but not as text.
  for (int c = 4; c < 10; ++c) EXPECT_EQ(num(a[c]), 0.0) << "constant velocity, column " << c;
  EXPECT_NE(file_text(out + "/T.tau").find("tau_xx_N/m2"), std::string::npos);
}

TEST_F(Campaign, ShearxrTurnsIntoTheMeanFlowDirection) {
  ASSERT_EQ(run_shearxr(dir.c_str(), (out + "/R").c_str(), &st), 0) << st.message;
  // θ = atan2(5, 40): sin θ cos θ = 200/1625, cos²θ - sin²θ = 1575/1625, |(40, 5)| = √1625
  //   C'xy = (Cyy - Cxx) sin cos + Cxy (cos² - sin²) = -4·200/1625 + 6·1575/1625 = 8650/1625
  //   C'xz = cos Cxz + sin Cyz = 5·0.5/√1625,  C'yz = -sin Cxz + cos Cyz = 40·0.5/√1625
  auto b = row(out + "/R.sek", "0_25", 2);
  // The turn mixes the normal stresses into the shear stress: 8650/1625 is about 5.323 cm²/s², so
  // the result is -0.532 N/m² against -0.6 in the probe axes.
  EXPECT_NEAR(num(b[4]), -0.1 * 8650.0 / 1625.0, 1e-9);
  EXPECT_NEAR(num(b[5]), -0.1 * 2.5 / std::sqrt(1625.0), 1e-9);
  EXPECT_NEAR(num(b[6]), -0.1 * 20.0 / std::sqrt(1625.0), 1e-9);
  EXPECT_NEAR(num(b[7]), std::atan(5.0 / 40.0) * 180.0 / M_PI, 1e-7);
  auto a = row(out + "/R.sek", "0_25", 1);
  EXPECT_NEAR(num(a[7]), -std::atan(2.0 / 30.0) * 180.0 / M_PI, 1e-7) << "flow turned towards -y";
  EXPECT_EQ(num(a[4]), 0.0);
  // Flow along x: the turned stresses are those of the probe axes.
  ASSERT_EQ(run_shearxyz(dir.c_str(), (out + "/S").c_str(), 0, &st), 0);
  // The mean vy is 0 at this point, so the angle is 0 and the turn leaves the covariances as they
  // are. This ties the two shear routines to each other without hand values.
  auto x = row(out + "/R.sek", "1_50", 3), y = row(out + "/S.tau", "1_50", 3);
  EXPECT_NEAR(num(x[7]), 0.0, 1e-9);
  for (int c = 4; c < 7; ++c) EXPECT_NEAR(num(x[c]), num(y[c]), 1e-9);
}

// Profile of the export tests: VP at 101.0 m HN, water surface 0.8 m below, tape zero 0.5 m
// from VP. Left water edge at station 0.3/0.7·0.5 = 0.2142857 (see the section tests).
const char* const kProfile = "101.0\n0.0 100.5\n0.5 99.8\n1.0 99.5\n2.0 99.6\n2.5 100.5\n";

TEST_F(Campaign, BedgridPlacesPointsInBothFrames) {
  ASSERT_EQ(run_velmean(dir.c_str(), &st), 0) << st.message;
  std::string means = out + "/Mittel";
  ASSERT_EQ(run_pmv(dir.c_str(), means.c_str(), &st), 0) << st.message;
  std::string geo = tmp.path + "/prof.txt";
  write_file(geo, kProfile);
  std::string base = dir + "/Grunddaten.txt";
  // The first number puts the water surface at 101.0 - 0.8 = 100.2 and the second puts the tape
  // zero at station 0.5. The two zeros after them mean that nothing is cut off at the edges.
  write_file(base, dir + "\t0.800000\t0.500000\t0.000000\t0.000000\t7.000000\n");
  // The factor 0.01 turns cm/s into m/s, reference 2 asks for both frames and the final 1 for the
  // vector files.
  ASSERT_EQ(run_bedgrid((means + ".pmv").c_str(), geo.c_str(), means.c_str(), base.c_str(), 0.01, 2, 1, &st), 0)
      << st.message;
  // 0_25 at station 0.75: bed 99.8 - 0.3·0.5 = 99.65; 1_50 at station 2.0: bed 99.6.
  const double left = 0.3 / 0.7 * 0.5;
  auto rel = data_lines(means + "_rel.dat");
  auto abs = data_lines(means + "_abs.dat");
  ASSERT_EQ(rel.size(), 4u);
  ASSERT_EQ(abs.size(), 4u);
  struct Expect {
    double xrel, hrel, xabs, habs, vx;
  };
  // For 0_25 the station is 0.25 + 0.5 = 0.75. The relative position is 0.75 - 0.2142857 =
  // 0.5357143 with the height above the bed, 0.05 m; the absolute one is tape position 0.25 with
  // 99.65 + 0.05 = 99.70 m HN. The rows follow the .pmv file, so 1_50/3 comes before 1_50/2.
  const Expect e[4] = {{0.75 - left, 0.05, 0.25, 99.70, 0.30},
                       {0.75 - left, 0.12, 0.25, 99.77, 0.40},
                       {2.0 - left, 0.08, 1.50, 99.68, 0.20},
                       {2.0 - left, 0.20, 1.50, 99.80, 0.25}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(rel[i].size(), 6u);
    EXPECT_NEAR(num(rel[i][0]), e[i].xrel, 1e-6) << i;
    EXPECT_NEAR(num(rel[i][1]), e[i].hrel, 1e-6) << i;
    EXPECT_NEAR(num(abs[i][0]), e[i].xabs, 1e-6) << i;
    EXPECT_NEAR(num(abs[i][1]), e[i].habs, 1e-6) << i;
    EXPECT_NEAR(num(rel[i][2]), e[i].vx, 1e-6) << "cm/s times 0.01 gives m/s";
    // The frame changes only the two coordinates, so the values must match as text.
    EXPECT_EQ(rel[i][2], abs[i][2]);
  }
  EXPECT_NEAR(num(rel[1][5]), kMagB * 0.01, 1e-8);
  auto vec = data_lines(means + "_rel.vec");
  ASSERT_EQ(vec.size(), 4u);
  EXPECT_NEAR(num(vec[1][2]), 0.05, 1e-9) << "lateral mean velocity of 0_25/2 in m/s";
  EXPECT_NEAR(num(vec[1][3]), -0.01, 1e-9) << "vertical mean velocity of 0_25/2 in m/s";
  std::string bln = file_text(means + "_abs.bln");
  // The nested search cuts out the first two lines: the head with the vertex count, and the first
  // vertex, the left water edge at 0.214286 - 0.5 on the surface.
  EXPECT_EQ(bln.substr(0, bln.find('\n', bln.find('\n') + 1) + 1), "9,0\n-0.285714,100.200000\n");
  EXPECT_EQ(file_text(means + "_rel.bln").substr(0, 22), "9,0\n0.000000,0.000000\n");

  // Reference 0 and 1 write one frame only; without extra no vector file.
  std::string only = out + "/nur";
  ASSERT_EQ(run_bedgrid((means + ".pmv").c_str(), geo.c_str(), only.c_str(), base.c_str(), 1.0, 1, 0, &st), 0);
  EXPECT_TRUE(fixture::target_exists(only + "_abs.dat"));
  EXPECT_TRUE(fixture::target_exists(only + "_abs.bln"));
  EXPECT_FALSE(fixture::target_exists(only + "_rel.dat"));
  EXPECT_FALSE(fixture::target_exists(only + "_abs.vec"));
  EXPECT_NEAR(num(data_lines(only + "_abs.dat")[0][2]), 30.0, 1e-9) << "factor 1 keeps the values";

  // The point-means file itself lists the empty point 1_50/1 with height nan: it is left out.
  std::string pm = out + "/pm";
  ASSERT_EQ(run_bedgrid((dir + "/Punktmittel").c_str(), geo.c_str(), pm.c_str(), base.c_str(), 1.0, 0, 0, &st), 0)
      << st.message;
  auto pm_rows = data_lines(pm + "_rel.dat");
  ASSERT_EQ(pm_rows.size(), 4u);
  // Heights go from cm to m on their own: the factor is 1 in this run, yet 20 cm still becomes
  // 0.20.
  EXPECT_NEAR(num(pm_rows[2][1]), 0.20, 1e-9) << "walk order kept: 1_50/2 before 1_50/3";
  EXPECT_EQ(testsupport::file_text(pm + "_rel.dat").find("nan"), std::string::npos);
}

TEST_F(Campaign, BedgridFailures) {
  // The stresses serve as input to show that bedgrid takes other result tables too, not just mean
  // velocities.
  ASSERT_EQ(run_shearxyz(dir.c_str(), (out + "/S").c_str(), 0, &st), 0) << st.message;
  std::string geo = tmp.path + "/prof.txt", base = dir + "/Grunddaten.txt";
  write_file(geo, kProfile);
  write_file(base, dir + "\t0.800000\t0.500000\t0.000000\t0.000000\t7.000000\n");
  std::string tau = out + "/S.tau";
  struct Case {
    std::string result, geometry, basedata;
    int reference, extra;
    std::string message;
  };
  // Each case spoils one argument and leaves the others valid, so the message can only come from
  // that one. The prefix tells which of the three input files could not be opened.
  const Case cases[] = {
      {tau, geo, base, 3, 0, "reference must be 0, 1 or 2"},
      {tau, geo, base, 0, 2, "extra must be 0 or 1"},
      {out + "/none.tau", geo, base, 0, 0, "cannot open " + out + "/none.tau: No such file or directory"},
      {tau, tmp.path + "/none.txt", base, 0, 0,
       "cannot open profile " + tmp.path + "/none.txt: No such file or directory"},
      {tau, geo, tmp.path + "/none", 0, 0, "cannot open base data " + tmp.path + "/none: No such file or directory"},
  };
  for (const Case& c : cases) {
    status_clear(&st);
    EXPECT_EQ(run_bedgrid(c.result.c_str(), c.geometry.c_str(), (out + "/X").c_str(), c.basedata.c_str(), 1.0,
                          c.reference, c.extra, &st),
              -1);
    EXPECT_EQ(std::string(st.message), c.message);
  }
  // Tape zero 1.5 m from VP puts lamella 1_50 at station 3.0, beyond the profile.
  write_file(base, dir + "\t0.800000\t1.500000\t0.000000\t0.000000\t7.000000\n");
  status_clear(&st);
  EXPECT_EQ(run_bedgrid(tau.c_str(), geo.c_str(), (out + "/X").c_str(), base.c_str(), 1.0, 0, 0, &st), -1);
  EXPECT_EQ(std::string(st.message), "lamella 1_50 (station 3.000 m) lies outside the profile " + geo);
  // Lamella 0_25 at station 1.75 still fits the profile and comes first in the table, so the
  // missing file shows that all points are placed before any output is written.
  EXPECT_FALSE(fixture::target_exists(out + "/X_rel.dat"));
}

}  // namespace
