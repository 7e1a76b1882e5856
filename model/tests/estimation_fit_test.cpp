// The model function and the parameter mapping of the estimation, in process: validity test,
// writing a parameter vector into the state with the face smoothing, marker values, trial
// lines, weight revision, sampling in time, and the reach loop's groups.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/driver.hpp"
#include "model/estimation.hpp"
#include "model/estimation_fit.hpp"
#include "model/solver.hpp"
#include "run_support.hpp"
#include "testing/file_text.hpp"

namespace {

using namespace kavo;

TEST(Okparam, LowerBoundsOfAllTenParameters) {
  const double nan = std::nan("");
  struct Case { int index; double value; bool ok; } cases[] = {
      {0, 0.01, true},   {0, 0.00999, false}, {1, 1e-70, true}, {1, 0.0, false},
      {2, 1e-70, true},  {2, 0.0, false},     {2, -1.0, false}, {3, 0.0, true},
      {3, -1e-300, false}, {9, 0.0, true},    {9, -1e-9, false}, {6, nan, false},
      {0, nan, false},
  };
  for (const auto& c : cases) {
    double par[10] = {0.5, 1.0, 0.2, 1e-4, 0, 0, 0, 0, 0, 0};
    par[c.index] = c.value;
    EXPECT_EQ(okparam(par), c.ok) << "parameter " << c.index + 1 << " = " << c.value;
  }
}

// A hand-made stream of three reaches of 3 segments with lengths 1, 2, 3 | 4, 5, 6 | 7, 8, 9
// and distinct dispersion faces 10 + i.
void small_stream() {
  reset_state();
  Kavo1& k = kavo1;
  k.NRCH = 3;
  k.REACHEND[1] = 3;
  k.REACHEND[2] = 6;
  k.REACHEND[3] = 9;
  kavod.NSEGTOT = 9;
  for (int i = 1; i <= 9; ++i) {
    k.SEGLEN[i] = i;
    k.DFACE[i] = 10.0 + i;
    k.SORBCH[i][1] = 2.0;
    k.RHOSORB[i][1] = 6.0;
    kavod.DCOEF[i] = 100.0 + i;
  }
  for (int p = 1; p <= 10; ++p) k.IFIXED[p] = 1;
}

TEST(Setup, WritesFreeParametersAndSmoothsTheBoundingFaces) {
  // Group of reach 2 (segments 4..6): D(3) = [dx4 D(2) + dx3 D(4)]/(dx3 + dx4)
  // = (4*12 + 3*0.5)/7, D(6) = [dx7 D(5) + dx6 D(7)]/(dx6 + dx7) = (7*0.5 + 6*17)/13.
  small_stream();
  kavo1.IFIXED[1] = 0;
  kavo1.IFIXED[3] = 0;
  const double par[10] = {0.5, 9, 0.25, 9, 9, 9, 9, 9, 9, 9};
  setup(4, 2, par);
  EXPECT_DOUBLE_EQ(kavo1.DFACE[3], (4 * 12.0 + 3 * 0.5) / 7);
  EXPECT_DOUBLE_EQ(kavo1.DFACE[4], 0.5);
  EXPECT_DOUBLE_EQ(kavo1.DFACE[5], 0.5);
  EXPECT_DOUBLE_EQ(kavo1.DFACE[6], (7 * 0.5 + 6 * 17.0) / 13);
  EXPECT_DOUBLE_EQ(kavo1.DFACE[2], 12.0) << "faces outside the range stay";
  EXPECT_DOUBLE_EQ(kavo1.DFACE[7], 17.0);
  for (int i = 4; i <= 6; ++i) EXPECT_EQ(kavo1.ASTOR[i], 0.25);
  EXPECT_EQ(kavo1.ASTOR[3], 0.0);
  EXPECT_EQ(kavo1.ASTOR[7], 0.0);
  EXPECT_EQ(kavo1.ACHAN[4], 0.0) << "fixed parameters are not written";
}

TEST(Setup, EdgesOfTheStreamAndTheSorptionProduct) {
  struct Case {
    int s, r;
    int free[10];
    double d_above, d_last;   // expected DFACE(s-1) (0: not checked) and DFACE(L)
    const char* why;
  } cases[] = {
      {1, 1, {1}, 0.0, (4 * 0.5 + 3 * 14.0) / 7,
       "group at segment 1: only the lower face; D(0) is segment 1's value, D(2) = 0.5"},
      {7, 3, {1}, (7 * 15.0 + 6 * 0.5) / 13, 0.5, "last reach: no lower face"},
      {4, 2, {}, (4 * 12.0 + 3 * 14.0) / 7, (7 * 15.0 + 6 * 17.0) / 13,
       "dispersion fixed: the faces are smoothed all the same"},
  };
  for (const auto& c : cases) {
    small_stream();
    reset_estimation_fit();
    for (int p : c.free)
      if (p) kavo1.IFIXED[p] = 0;
    const double par[10] = {0.5, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    setup(c.s, c.r, par);
    if (c.d_above != 0.0) {
      EXPECT_DOUBLE_EQ(kavo1.DFACE[c.s - 1], c.d_above) << c.why;
    }
    EXPECT_DOUBLE_EQ(kavo1.DFACE[kavo1.REACHEND[c.r]], c.d_last) << c.why;
  }

  // A group from segment 2 needs a face above segment 1: segment 1's own dispersion, the
  // value read (101) or, after a group at segment 1 with free dispersion, its estimate (0.3).
  small_stream();
  reset_estimation_fit();
  kavo1.IFIXED[1] = 0;
  const double p2[10] = {0.5, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  setup(2, 1, p2);
  EXPECT_DOUBLE_EQ(kavo1.DFACE[1], (2 * 101.0 + 1 * 0.5) / 3);
  small_stream();
  reset_estimation_fit();
  kavo1.NRCH = 3;
  kavo1.REACHEND[1] = 1;   // reach 1: segment 1 alone, estimated first
  kavo1.IFIXED[1] = 0;
  const double p1[10] = {0.3, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  setup(1, 1, p1);
  EXPECT_DOUBLE_EQ(kavo1.DFACE[1], (2 * 0.3 + 1 * 12.0) / 3) << "D(0) = the trial value";
  setup(2, 2, p2);
  EXPECT_DOUBLE_EQ(kavo1.DFACE[1], (2 * 0.3 + 1 * 0.5) / 3);

  // RHOSORB = PAR(9) PAR(7) only when parameter 7 is free; parameter 9 alone leaves it.
  small_stream();
  kavo1.IFIXED[9] = 0;
  double par[10] = {0.5, 1, 1, 1, 1, 1, 4.0, 1, 3.0, 1};
  setup(4, 2, par);
  EXPECT_EQ(kavo1.SORBCH[4][1], 3.0);
  EXPECT_EQ(kavo1.RHOSORB[4][1], 6.0);
  kavo1.IFIXED[7] = 0;
  setup(4, 2, par);
  EXPECT_EQ(kavo1.RHOSORB[5][1], 12.0);
  double back[10];
  getpar(4, back);
  EXPECT_EQ(back[6], 4.0) << "reading gives RHOSORB / SORBCH";
  kavo1.SORBCH[4][1] = 0.0;
  getpar(4, back);
  EXPECT_EQ(back[6], 0.0) << "0 when SORBCH is 0";
}

// A copy of an estimation input set, initialised in process (maininit) in its own directory.
struct InProcess : ::testing::Test {
  std::string dir, cwd;
  void open_set(const char* name, const std::vector<kavotest::Edit>& edits = {}) {
    std::string why;
    dir = kavotest::prepare(std::string(KAVO_ESTIM_CASES) + "/" + name, edits, &why);
    ASSERT_FALSE(dir.empty()) << why;
    char buf[4096];
    cwd = getcwd(buf, sizeof buf);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    reset_state();
    kavo1.NGRPRCH = 0;
    kavo1.NOBSRCH = 0;
    kavoest.NPAR = NPARMAX;
    maininit();
  }
  // The group of the whole stream observed at print location 1, with nobs observations.
  void whole_stream_group(int nobs) {
    kavoest.IREACH = kavo1.NRCH;
    kavoest.NOBS = nobs;
    kavo1.ISEGFIRST = 1;
    kavo1.NOBSRCH = 1;
    kavo1.NSEGSIM = kavod.NSEGTOT;
    kavo1.TFINALEST = kavoest.XM[nobs] + 2.0 * kavo1.DT;
  }
  long parest_size() {
    std::fflush(ldevices.unit[LD_PAREST].fp);
    return static_cast<long>(testsupport::file_text(dir + "/parest.out").size());
  }
  void TearDown() override {
    close_all_units();
    if (!cwd.empty()) {
      EXPECT_EQ(chdir(cwd.c_str()), 0);
    }
    kavotest::RunDirGuard guard{dir};
  }
};

TEST_F(InProcess, UnusableTrialVectorGivesMarkersAndNoTrialLine) {
  open_set("dyn_one");
  for (int j = 1; j <= 3; ++j) kavoest.XM[j] = 1.0 + j;
  whole_stream_group(3);
  double par[10];
  getpar(1, par);
  double pv[3] = {1, 2, 3}, wt[3] = {1, 1, 1};
  const long before = parest_size();
  par[2] = 0.0;   // storage zone area 0
  kavorun(par, 10, &kavoest.XM[1], 3, 1, 200, pv, wt);
  for (double v : pv) EXPECT_EQ(v, -9999999.99);
  EXPECT_EQ(parest_size(), before) << "no trial line";
  par[2] = 0.15;
  kavorun(par, 10, &kavoest.XM[1], 3, 1, 200, pv, wt);
  EXPECT_GT(parest_size(), before) << "an accepted vector writes its trial line";
  for (double v : pv) EXPECT_GT(v, 0.0);
}

TEST_F(InProcess, PredictionsBetweenTimeStepsAreLinearInTime) {
  // Observations at every step from 0.5 h (dt = 0.025 h), then at the middle of each step:
  // the mid-step prediction is the mean of the two enclosing step predictions.
  open_set("dyn_one");
  const int n = 60;
  for (int j = 1; j <= n; ++j) kavoest.XM[j] = 0.5 + 0.025 * j;
  whole_stream_group(n);
  double par[10];
  getpar(1, par);
  double at_steps[n], wt[n];
  kavorun(par, 10, &kavoest.XM[1], n, 1, 200, at_steps, wt);
  for (int j = 1; j < n; ++j) kavoest.XM[j] = 0.5 + 0.025 * j + 0.0125;
  double mid[n];
  kavorun(par, 10, &kavoest.XM[1], n - 1, 1, 200, mid, wt);
  for (int j = 0; j + 1 < n; ++j)
    EXPECT_NEAR(mid[j], 0.5 * (at_steps[j] + at_steps[j + 1]), 1e-9 * (1 + at_steps[j])) << j;
  EXPECT_GT(at_steps[n - 1], 1.0) << "the tracer has arrived";
}

TEST_F(InProcess, WeightRevisionKeepsTheWeightWherePredictionIsZero) {
  // Steady state: with the boundary at 0 every prediction is exactly 0 and the weights stay;
  // with the boundary of the set they become 1/pv^2.
  open_set("ss_one");
  for (int j = 1; j <= 2; ++j) {
    kavoest.XM[j] = kavod.XSEG[20 + 2 * j];
    kavoest.OBSSEG[j] = 20 + 2 * j;
    kavoest.OBSWT[j] = 0.0;
  }
  whole_stream_group(2);
  kavo1.IWEIGHT = 1;
  double par[10], pv[2], wt[2] = {0.25, 0.5};
  getpar(1, par);
  const double bc = kavo1.BCVAL[1][1];
  kavo1.BCVAL[1][1] = 0.0;
  kavorun(par, 10, &kavoest.XM[1], 2, 1, 200, pv, wt);
  EXPECT_EQ(pv[0], 0.0);
  EXPECT_EQ(wt[0], 0.25);
  EXPECT_EQ(wt[1], 0.5);
  kavo1.BCVAL[1][1] = bc;
  kavorun(par, 10, &kavoest.XM[1], 2, 1, 200, pv, wt);
  ASSERT_GT(pv[0], 0.0);
  EXPECT_DOUBLE_EQ(wt[0], 1.0 / (pv[0] * pv[0]));
  EXPECT_DOUBLE_EQ(wt[1], 1.0 / (pv[1] * pv[1]));
  EXPECT_DOUBLE_EQ(pv[1], kavo1.CCH[1][24]) << "distance at a segment centre: its value";
}

TEST_F(InProcess, ReachLoopWritesEachGroupsEstimatesOverItsReaches) {
  // dyn_two: group 1 is reach 1 (segments 1-20), group 2 reaches 2 and 3 (21-70).  Every
  // segment of a group holds the group's estimates; the face between the groups is the
  // interpolation of the two (equal segment lengths: their mean).
  open_set("dyn_two");
  reachest();
  const Kavo1& k = kavo1;
  EXPECT_EQ(k.NOBSRCH, 2);
  EXPECT_EQ(k.NSEGSIM, 70) << "the last group ends with the last reach: the whole stream";
  for (int i = 2; i <= 20; ++i) {
    EXPECT_EQ(k.ASTOR[i], k.ASTOR[1]);
    EXPECT_EQ(k.ALPHA[i], k.ALPHA[1]);
  }
  for (int i = 22; i <= 70; ++i) {
    EXPECT_EQ(k.ASTOR[i], k.ASTOR[21]);
    EXPECT_EQ(k.ALPHA[i], k.ALPHA[21]);
  }
  EXPECT_NE(k.ASTOR[1], 0.130) << "group 1 moved away from its start";
  EXPECT_NE(k.ASTOR[21], 0.325) << "group 2 moved away from its start";
  for (int i = 1; i <= 19; ++i) EXPECT_EQ(k.DFACE[i], k.DFACE[1]);
  for (int i = 21; i <= 69; ++i) EXPECT_EQ(k.DFACE[i], k.DFACE[21]);
  EXPECT_DOUBLE_EQ(k.DFACE[20], 0.5 * (k.DFACE[19] + k.DFACE[21]));
}

TEST_F(InProcess, GroupSimulatesFifteenSegmentsBelowItsLastReachAndTwoStepsPastItsLastTime) {
  // dyn_two with reach 1 (segments 1-20 of 70, 29 observations, dt = 0.025 h) the only
  // observed reach: its simulations cover segments 1 .. 20 + 15 and end at the last
  // observation time plus two time steps; the parameter file's end time stays.
  open_set("dyn_two", {{"data.inp", "   51", "    0"}});
  const double tfinal = kavod.TFINAL, time = kavo1.TIME;
  reachest();
  EXPECT_EQ(kavo1.NSEGSIM, 35);
  EXPECT_DOUBLE_EQ(kavo1.TFINALEST, kavoest.XM[29] + 2.0 * 0.025);
  EXPECT_EQ(kavod.TFINAL, tfinal);
  EXPECT_EQ(kavo1.TIME, time);
}

TEST_F(InProcess, ReachesAfterTheLastObservedOneKeepTheirValues) {
  // dyn_two without the observations of reach 3: only reach 1 is estimated; reaches 2 and 3
  // keep the values read, and the face between reach 1 and 2 is re-interpolated from the
  // estimate above and the value below.
  open_set("dyn_two", {{"data.inp", "   51", "    0"}});
  const double astor = kavo1.ASTOR[21], alpha = kavo1.ALPHA[21], d21 = kavo1.DFACE[21];
  reachest();
  const Kavo1& k = kavo1;
  EXPECT_EQ(k.NOBSRCH, 1);
  for (int i = 21; i <= 70; ++i) {
    EXPECT_EQ(k.ASTOR[i], astor) << i;
    EXPECT_EQ(k.ALPHA[i], alpha) << i;
  }
  EXPECT_EQ(k.DFACE[21], d21);
  EXPECT_NE(k.ASTOR[1], 0.130) << "reach 1 moved away from its start";
  EXPECT_DOUBLE_EQ(k.DFACE[20], 0.5 * (k.DFACE[19] + k.DFACE[21]));
}

}  // namespace
