// Print controls, summary of initial conditions, iteration reports and the parameter listing.
// Expected lines are written out by hand from the format texts of each report line.
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "leastsq/tests/report_test_util.hpp"

namespace {

using report_test::bracketed;
using report_test::Stream;
using Lines = std::vector<std::string>;

TEST(PrintControls, DigitsOfNprtSelectTheFlags) {
  struct Case { int nprt; int flags[5]; const char* why; } cases[] = {
      {-1, {1, 1, 1, 1, 2}, "negative: everything, with matrices"},
      {11000, {1, 1, 0, 0, 0}, "summary and iterations only"},
      {123456, {2, 3, 4, 5, 6}, "digits above the fifth are ignored"},
      {2, {0, 0, 0, 0, 2}, "leading zeros of the five-digit form"},
      {0, {0, 0, 0, 0, 0}, "nothing"},
      {90807, {9, 0, 8, 0, 7}, "each digit in its own place"},
  };
  for (const auto& c : cases) {
    int f[5] = {-7, -7, -7, -7, -7};
    leastsq::PRTCNT(c.nprt, 5, f);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(f[k], c.flags[k]) << c.why << ", flag " << k + 1;
  }
}

TEST(ParameterListing, SevenToALineUnderTheirIndices) {
  // Ten free parameters: two index/value pairs of 7 and 3.  A full line of 7 values reaches
  // the group's slash (an empty line); the short one stops after its last value.  G14.7 of 1
  // is " 1.000000" in 10 columns and four blanks.
  Stream s;
  const int ifixed[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const double x[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10.5};
  leastsq::LSTVCF(s.unit, 10, x, 10, ifixed);
  const Lines want = {
      "          INDEX    1              2              3              4              5              6              7",
      "          VALUE   1.000000       2.000000       3.000000       4.000000       5.000000       6.000000       7.000000    ",
      "",
      "          INDEX    8              9             10",
      "          VALUE   8.000000       9.000000       10.50000    ",
  };
  EXPECT_EQ(s.lines(), want) << bracketed(s.lines());
}

TEST(ParameterListing, MaskWithTooFewFreeEntriesStopsWithTheError) {
  Stream s;
  const int ifixed[3] = {1, 0, 1};
  const double x[2] = {1, 2};
  leastsq::LSTVCF(s.unit, 2, x, 3, ifixed);
  const Lines want = {"", " ERROR IN NLSQFIT.  LSTVEC TRIED TO ACCESS MORE ELEMENTS THAN EXIST IN MASK."};
  EXPECT_EQ(s.lines(), want) << bracketed(s.lines());
}

// Iteration state of one report: 7 evaluations, iteration 4 of at most 21, f = 0.5 (RSS 1),
// f0 = 1, actual reduction 0.25, forecast 0.3 at predicted 0.2, Gauss-Newton step known,
// unconstrained step (LM parameter 0), relative parameter change 0.01.
struct IterState {
  int iv[61] = {};
  double v[94] = {};
  IterState(int stop, int niter) {
    iv[0] = stop;
    iv[5] = 7;
    iv[16] = 42;
    iv[17] = 21;
    iv[30] = niter;
    v[2] = 1.0;
    v[4] = 0.0;
    v[5] = 0.3;
    v[6] = 0.2;
    v[9] = 0.5;
    v[10] = 0.25;
    v[12] = 1.0;
    v[16] = 0.01;
    v[31] = 1e-10;
    v[32] = 1.4901161193847656e-08;
    v[34] = 100.0;
  }
};

TEST(IterationReport, OneReportLineByLine) {
  // RSD = sqrt(1 / (5 - 2)) = 0.5774 (NNZW 5, two free parameters); both checks "Y".
  Stream s;
  IterState st(2, 4);
  const int fx[3] = {0, 1, 0};
  const double xp[2] = {1.5, -2.25e-3};
  int iterpage = 1;
  leastsq::NLITRP(s.out, 2, st.iv, st.v, xp, 3, fx, 5, 2, &iterpage);
  const Lines want = {
      "<HEADING page=0 sub=0>",
      "",
      "",
      " ITERATION NUMBER    4",
      " ----------------------",
      "     MODEL                                                     FORECASTED",
      "     CALLS         RSD             RSS        REL CHNG RSS    REL CHNG RSS    REL CHNG PAR",
      "                                                              VALUE   CHKD    VALUE   CHKD",
      "         7      0.5774           1.000          0.2500      0.3000       Y  0.1000E-01   Y",
      "",
      "      CURRENT PARAMETER VALUES (ONLY UNFIXED PARAMETERS ARE LISTED)",
      "          INDEX    1              3",
      "          VALUE   1.500000     -0.2250000E-02",
  };
  EXPECT_EQ(s.lines(), want) << bracketed(s.lines());
  EXPECT_EQ(iterpage, 1) << "iteration 4 is divisible by 4: the next report starts a page";
}

TEST(IterationReport, ChecksStopLinesAndPagesFollowTheState) {
  struct Case {
    int stop, niter, p2;
    double fdif, stppar, dst0;
    const char* line;   // the stop or check line expected somewhere in the report ("" none)
    int lines;          // number of lines written (0: nothing)
    const char* why;
  } cases[] = {
      {10, 7, 2, 0.25, 0.0, 1.0, " ***** ITERATION LIMIT REACHED *****", 2, "limit: only the line"},
      {2, 7, 1, 0.25, 0.0, 1.0, "", 0, "p2 = 1 skips a middle iteration"},
      {2, 21, 1, 0.25, 0.0, 1.0, " ITERATION NUMBER   21", 12, "p2 = 1 reports the last allowed"},
      {3, 7, 1, 0.25, 0.0, 1.0, " ***** PARAMETER CONVERGENCE *****", 14, "p2 = 1 reports the stop"},
      {7, 7, 2, 0.25, 0.0, 1.0, " ***** SINGULAR CONVERGENCE *****", 14, "stop line 7"},
      {12, 7, 2, 0.25, 0.0, 1.0, "", 12, "code 12 has no stop line"},
      {2, 7, 2, 0.5, 0.0, 1.0, "0.5000      0.3000       N  0.1000E-01   N", 12,
       "reduction above twice the predicted: no check marks"},
      {2, 7, 2, 0.25, 0.1, 1.0, "0.2500      0.3000       Y  0.1000E-01   N", 12,
       "constrained step: parameter change not checked"},
      {2, 7, 2, 0.25, 0.0, -1.0, "0.2500      0.3000       N  0.1000E-01   N", 12,
       "Gauss-Newton step unknown: nothing checked"},
  };
  for (const auto& c : cases) {
    Stream s;
    IterState st(c.stop, c.niter);
    st.v[10] = c.fdif;
    st.v[4] = c.stppar;
    st.v[2] = c.dst0;
    const int fx[2] = {0, 0};
    const double xp[2] = {1.0, 2.0};
    int iterpage = 0;   // no heading: the counts below are those of the report itself
    leastsq::NLITRP(s.out, c.p2, st.iv, st.v, xp, 2, fx, 5, 2, &iterpage);
    const Lines got = s.lines();
    EXPECT_EQ(static_cast<int>(got.size()), c.lines) << c.why << "\n" << bracketed(got);
    if (*c.line) {
      bool found = false;
      for (const auto& l : got) found = found || l.find(c.line) != std::string::npos;
      EXPECT_TRUE(found) << c.why << "\n" << bracketed(got);
    }
  }
}

TEST(IterationReport, RelativeChangeOfAnAcceptedStepIsTakenAgainstTheStartingSum) {
  // The iteration starts at f = 1 and its step, which reduced f to 0.25 (actual reduction
  // 0.75, full-step forecast 0.9), has been accepted: the state already holds f0 = f = 0.25.
  // The relative changes are 0.75/1 and 0.9/1 (not 0.75/0.25 = 3 and 0.9/0.25 = 3.6).  A step
  // undone (f set back to f0 = 1, actual reduction -0.2) keeps f0 as it stands, and so does a
  // stop at the evaluation limit, which comes before the new step is tried.
  struct Case { int stop; double f, f0, fdif, nreduc; const char* line; const char* why; } cases[] = {
      {2, 0.25, 0.25, 0.75, 0.9,
       "         7      0.3536          0.5000          0.7500      0.9000       Y  0.1000E-01   Y",
       "accepted step; RSS 0.5, RSD sqrt(0.5/4)"},
      {4, 0.25, 0.25, 0.75, 0.9,
       "         7      0.3536          0.5000          0.7500      0.9000       Y  0.1000E-01   Y",
       "convergence stop after an accepted step"},
      {2, 1.0, 1.0, -0.2, 0.3,
       "         7      0.7071           2.000         -0.2000      0.3000       Y  0.1000E-01   Y",
       "step undone; RSS 2, RSD sqrt(2/4)"},
      {9, 0.25, 0.25, 0.75, 0.9,
       "         7      0.3536          0.5000           3.000       3.600       Y  0.1000E-01   Y",
       "evaluation limit before the step was tried: the state of the iteration's start stands"},
  };
  for (const auto& c : cases) {
    Stream s;
    IterState st(c.stop, 3);
    st.v[9] = c.f;
    st.v[12] = c.f0;
    st.v[10] = c.fdif;
    st.v[5] = c.nreduc;
    st.v[6] = 0.8;
    const int fx[1] = {0};
    const double xp[1] = {1.0};
    int iterpage = 0;
    leastsq::NLITRP(s.out, 2, st.iv, st.v, xp, 1, fx, 5, 1, &iterpage);
    const Lines got = s.lines();
    ASSERT_GE(got.size(), 8u) << bracketed(got);
    EXPECT_EQ(got[7], c.line) << c.why << "\n" << bracketed(got);
  }
}

TEST(IterationReport, EveryFourthIterationOpensTheNextPage) {
  // With p2 >= 2 the reports of iterations 1 and 5 (after 4) begin with a heading, 2..4 not.
  Stream s;
  const int fx[1] = {0};
  const double xp[1] = {1.0};
  int iterpage = 1;
  std::vector<int> headed;
  for (int it = 1; it <= 6; ++it) {
    IterState st(2, it);
    const size_t before = s.lines().size();
    leastsq::NLITRP(s.out, 2, st.iv, st.v, xp, 1, fx, 5, 1, &iterpage);
    if (s.lines()[before].rfind("<HEADING", 0) == 0) headed.push_back(it);
  }
  EXPECT_EQ(headed, (std::vector<int>{1, 5}));
}

TEST(InitialSummary, ParameterTableLimitsAndStartingResiduals) {
  // Scales given (SCALE(1) > 0): free parameters show their scale, the fixed one dashes.
  // The residuals 3e-200 and 4e-200 have the norm 5e-200 only when it is scaled as in the
  // reference DNRM2 (their squares underflow); RSS = 2.5e-399 underflows to 0.
  Stream s;
  IterState st(12, 0);
  const int fx[3] = {0, 1, 0};
  const double par[3] = {1.5, 7.0, -2.25e-3}, sc[3] = {2.0, 1.0, 1e-3},
               stp[3] = {1e-6, 0.0, 3.5e-7}, r[2] = {3e-200, 4e-200};
  leastsq::NLISM(s.out, 0, par, 3, fx, sc, stp, 2, 2, 1, 1, st.iv, st.v, r);
  const Lines want = {
      "<HEADING page=0 sub=1>",
      "",
      "",
      "                                                  STEP SIZE FOR",
      "                                                  APPROXIMATING",
      "       PARAMETER STARTING VALUE      SCALE          DERIVATIVE",
      " INDEX  FIXED      (PAR)            (SCALE)           (STP)",
      "",
      "   1      NO    1.5000000        2.0000000       0.10000000E-05",
      "   2     YES    7.0000000             ---              ---",
      "   3      NO  -0.22500000E-02   0.10000000E-02   0.35000000E-06",
      "",
      " NUMBER OF OBSERVATIONS                                                (N)     2",
      "",
      " NUMBER OF NON ZERO WEIGHTED OBSERVATIONS                           (NNZW)     2",
      "",
      " NUMBER OF INDEPENDENT VARIABLES                                       (M)     1",
      "",
      " MAXIMUM NUMBER OF ITERATIONS ALLOWED                                (MIT)    21",
      "",
      " MAXIMUM NUMBER OF MODEL SUBROUTINE CALLS ALLOWED                             42",
      "",
      " CONVERGENCE CRITERION FOR TEST BASED ON THE",
      "",
      "      FORECASTED RELATIVE CHANGE IN RESIDUAL SUM OF SQUARES       (STOPSS)  0.1000E-09",
      "      MAXIMUM SCALED RELATIVE CHANGE IN THE PARAMETERS             (STOPP)  0.1490E-07",
      "",
      "",
      " MAXIMUM CHANGE ALLOWED IN THE PARAMETERS AT THE FIRST ITERATION   (DELTA)   100.0    ",
      "",
      " RESIDUAL SUM OF SQUARES FOR INPUT PARAMETER VALUES                         0.0000E+00",
      "",
      " RESIDUAL STANDARD DEVIATION FOR INPUT PARAMETER VALUES              (RSD)  0.5000-199",
  };
  EXPECT_EQ(s.lines(), want) << bracketed(s.lines());
}

TEST(InitialSummary, DefaultScalesAndPrintedStepTable) {
  // SCALE(1) <= 0: "DEFAULT" in the scale column whatever the other entries hold.  After the
  // step-size table the summary starts with NNZW and has no heading.  RSS 25 from r = (3, 4);
  // RSD = 5 / sqrt(2 - 1).
  const int fx[2] = {0, 0};
  const double par[2] = {2.0, 3.0}, sc[2] = {0.0, 5.0}, stp[2] = {1e-6, 2e-6}, r[2] = {3, 4};
  IterState st(12, 0);
  {
    Stream s;
    leastsq::NLISM(s.out, 0, par, 2, fx, sc, stp, 2, 2, 1, 1, st.iv, st.v, r);
    const Lines got = s.lines();
    ASSERT_GT(got.size(), 10u);
    EXPECT_EQ(got[8], "   1      NO    2.0000000           DEFAULT      0.10000000E-05");
    EXPECT_EQ(got[9], "   2      NO    3.0000000           DEFAULT      0.20000000E-05");
  }
  Stream s;
  leastsq::NLISM(s.out, 1, par, 2, fx, sc, stp, 2, 2, 1, 1, st.iv, st.v, r);
  const Lines got = s.lines();
  ASSERT_EQ(got.size(), 20u) << bracketed(got);
  EXPECT_EQ(got[1], " NUMBER OF NON ZERO WEIGHTED OBSERVATIONS                           (NNZW)     2");
  EXPECT_EQ(got[17], " RESIDUAL SUM OF SQUARES FOR INPUT PARAMETER VALUES                          25.00    ");
  EXPECT_EQ(got[19], " RESIDUAL STANDARD DEVIATION FOR INPUT PARAMETER VALUES              (RSD)   5.000    ");
}

}  // namespace
