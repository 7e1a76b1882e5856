// Final results report: the section flow for each outcome, the observation table, the
// residual plots, the matrix section and the estimates with their confidence limits.
#include <cfloat>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "leastsq/slots.hpp"
#include "leastsq/tests/report_test_util.hpp"

namespace {

using report_test::bracketed;
using report_test::Stream;
using Lines = std::vector<std::string>;

const double NC = DBL_MAX;

// A straight-line fit of five observations, three parameters of which the second is fixed,
// one zero weight (row 4), NNZW 4, NDF 2.  SDPV of row 3 and SDRES of rows 3 and 4 are not
// computed, so every row format of the table appears.  Covariance of parameters 1 and 3:
// variances 0.0025 and 0.0004, covariance -0.0006 (correlation -0.6).
struct Fit {
  double y[64], wt[64], xm[5 * 64], pv[64], res[64], sdpv[64], sdres[64];
  double par[10] = {0.05, 1.0, 2.0};
  int ifixed[10] = {0, 1, 0};
  double vcv[55] = {0.0025, -0.0006, 0.0004};
  leastsq::FinalReport f{};
  Fit() {
    const double y0[5] = {1.1, 1.9, 3.2, 3.9, 5.1}, wt0[5] = {1, 1, 1, 0, 1},
                 pv0[5] = {1.04, 2.03, 3.02, 4.01, 5.0}, sdpv0[5] = {0.05, 0.04, NC, 0.04, 0.05},
                 sdres0[5] = {1.2, -2.6, 0.5, NC, 3.76};
    for (int i = 0; i < 5; ++i) {
      y[i] = y0[i];
      wt[i] = wt0[i];
      xm[i] = i + 1;
      pv[i] = pv0[i];
      res[i] = y[i] - pv[i];
      sdpv[i] = sdpv0[i];
      sdres[i] = sdres0[i];
    }
    f = leastsq::FinalReport{y, wt, xm, 5, 1, 5, 4, par, 3, ifixed, 2, res, pv, sdpv, sdres,
                             vcv, 1, 2, 0.05, 0.158, 10.0, 12.5, 0, 0, {0}, 1, 1, 2};
  }
  // n rows of a fit with all weights 1 and computed statistics.
  void rows(int n) {
    for (int i = 0; i < n; ++i) {
      y[i] = 1.0 + i;
      wt[i] = 1.0;
      xm[i] = i + 1;
      pv[i] = 1.0 + i + 0.01 * ((i % 3) - 1);
      res[i] = y[i] - pv[i];
      sdpv[i] = 0.02;
      sdres[i] = 0.5 * ((i % 3) - 1);
    }
    f.n = f.ixm = n;
    f.nnzw = n;
    f.ndf = n - f.npare;
  }
};

TEST(FinalReport, FullReportMatchesTheHandCheckedGoldenFile) {
  // Observation table, plots, matrices and estimates (p3 = 1, p4 = 1, p5 = 2).  The golden
  // lines were checked against the format texts; e.g. parameter 1: t(0.975, 2) = 4.3027,
  // 0.05 -+ 0.05 * 4.3027 = -0.16513 / 0.26513; the correlation -0.0006/(0.05*0.02) = -0.6;
  // the autocorrelation at lag 1 (pairs 1-2, 2-3) is clipped to the left edge.
  Fit fit;
  Stream s;
  leastsq::NLOUT(s.out, fit.f);
  EXPECT_EQ(report_test::compare_golden(s.os.str(), "final_report_full.txt"), "");
}

// Markers of the sections and sentences of the report, in the order they appear.
std::string outline(const std::string& text) {
  static const struct { const char* key; const char* tag; } marks[] = {
      {"<HEADING", "H"},
      {" **  ERROR SUMMARY  **", "SUMMARY"},
      {" THE VARIANCE-COVARIANCE MATRIX COULD NOT BE", "covflag"},
      {" PROGRAM DID NOT CONVERGE", "limitflag"},
      {" THE ITERATIONS DO NOT APPEAR", "falseflag"},
      {" AT LEAST ONE OF THE STANDARDIZED", "sdresflag"},
      {" THIS MODEL AND DATA ARE COMPUTATIONALLY SINGULAR", "singflag"},
      {" THE RESIDUAL SUM OF SQUARES COULD NOT BE COMPUTED", "startflag"},
      {" THE FOLLOWING SUMMARY", "FOLLOWING"},
      {" RESULTS FROM LEAST SQUARES FIT", "TABLE"},
      {" STD RES VS ROW NUMBER", "PLOTS"},
      {" VARIANCE-COVARIANCE AND CORRELATION", "MATRIX"},
      {" ESTIMATES FROM LEAST SQUARES FIT", "ESTIMATES"},
      {"95 PERCENT CONFIDENCE LIMITS", "limits"},
      {" APPROXIMATE CONDITION NUMBER", "cond"},
      {" THE RESIDUAL SUM OF SQUARES AFTER", "average"},
      {" THE DEGREES OF FREEDOM FOR THIS PROBLEM IS ZERO", "dfzero"},
      {" THE LEAST SQUARES FIT OF THE DATA TO THE MODEL IS", "exact"},
      {" *  NC  -  VALUE NOT COMPUTED BECAUSE THE WEIGHT", "note-weight"},
      {" *  NC  -  VALUE NOT COMPUTED BECAUSE EITHER", "note-either"},
      {" *  NC  -  VALUE NOT COMPUTED BECAUSE THE STANDARD", "note-sd"},
      {" *  NC  -  VALUE NOT COMPUTED BECAUSE CONVERGENCE", "note-conv"},
  };
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    for (const auto& m : marks)
      if (line.find(m.key) != std::string::npos) out += std::string(out.empty() ? "" : " ") + m.tag;
  return out;
}

TEST(FinalReport, SectionsFollowTheOutcome) {
  struct Case {
    int code, flag, p3, p4, p5, ndf, exact, nnzw;
    double rss;
    const char* outline;
    const char* why;
  } cases[] = {
      {0, 0, 0, 0, 0, 2, 0, 4, 0.05, "", "converged, p3 = p4 = p5 = 0: no final report"},
      {0, 0, 0, 0, 1, 2, 0, 4, 0.05, "H ESTIMATES limits cond", "p5 = 1: estimates only"},
      {0, 0, 0, 0, 2, 2, 0, 4, 0.05, "H MATRIX ESTIMATES limits cond",
       "p5 = 2: matrices before the estimates on the same page"},
      {0, 0, 1, 1, 1, 2, 0, 4, 0.05, "H TABLE note-weight H PLOTS H ESTIMATES limits cond",
       "zero weight noted under the table"},
      {0, 0, 1, 0, 1, 2, 0, 5, 0.05, "H TABLE H ESTIMATES limits cond", "no zero weight: no note"},
      {0, 0, 0, 0, 1, 2, 0, 4, 20.0, "H ESTIMATES limits cond average", "RSS above YSS"},
      {0, 0, 1, 1, 2, 0, 0, 4, 0.05, "H ESTIMATES cond dfzero",
       "no degrees of freedom: short estimates, no table or plots"},
      {0, 0, 1, 1, 2, 2, 1, 4, 0.0, "H ESTIMATES cond exact", "exact fit"},
      {3, 3, 0, 0, 0, 2, 0, 4, 0.05, "H SUMMARY singflag H FOLLOWING ESTIMATES TABLE note-conv",
       "singular convergence: no condition number, table with NC"},
      {6, 6, 0, 0, 0, 2, 0, 4, 0.05,
       "H SUMMARY limitflag H FOLLOWING ESTIMATES cond TABLE note-conv", "iteration limit"},
      {5, 5, 0, 0, 0, 2, 0, 4, 0.05,
       "H SUMMARY falseflag H FOLLOWING ESTIMATES cond TABLE note-conv", "false convergence"},
      {7, 7, 0, 0, 0, 2, 0, 4, 0.05,
       "H SUMMARY covflag H FOLLOWING ESTIMATES cond TABLE note-conv", "no covariance"},
      {4, 4, 0, 0, 0, 2, 0, 4, 0.05,
       "H SUMMARY sdresflag H TABLE note-either H MATRIX ESTIMATES limits cond",
       "code 4: full report with table and matrices whatever the print flags"},
      {4, 4, 0, 0, 0, 2, 0, 5, 0.05,
       "H SUMMARY sdresflag H TABLE note-sd H MATRIX ESTIMATES limits cond",
       "code 4 without zero weights"},
      {1, 0, 1, 1, 2, 2, 0, 4, 0.05, "H SUMMARY", "code 1: the summary alone"},
      {2, 2, 1, 1, 2, 2, 0, 4, 0.05, "H SUMMARY startflag", "code 2: the summary alone"},
  };
  for (const auto& c : cases) {
    Fit fit;
    fit.f.code = c.code;
    if (c.flag) fit.f.flags[c.flag - 1] = 1;
    if (c.code == leastsq::ERRCHK_SDRES || c.code == leastsq::ERRCHK_NO_COVARIANCE)
      fit.f.flags[leastsq::COND_SET] = 1;
    fit.f.p3 = c.p3;
    fit.f.p4 = c.p4;
    fit.f.p5 = c.p5;
    fit.f.ndf = c.ndf;
    fit.f.exact = c.exact;
    fit.f.rss = c.rss;
    if (c.nnzw == 5) fit.wt[3] = 1.0;
    fit.f.nnzw = c.nnzw;
    Stream s;
    leastsq::NLOUT(s.out, fit.f);
    EXPECT_EQ(outline(s.os.str()), c.outline) << c.why;
  }
}

TEST(FinalReport, ShortReportAfterAnErrorMarksEveryStatisticNotComputed) {
  // Code 6 (iteration limit): the table follows the short estimates with "NC *" in both
  // standard-deviation columns of every row (first row format).
  Fit fit;
  fit.f.code = leastsq::ERRCHK_LIMIT;
  fit.f.flags[leastsq::COND_LIMIT] = 1;
  Stream s;
  leastsq::NLOUT(s.out, fit.f);
  const Lines got = s.lines();
  int nc_rows = 0;
  for (const auto& l : got)
    if (l.size() > 100 && l.find("NC *") != std::string::npos &&
        l.find("NC *") != l.rfind("NC *"))
      ++nc_rows;
  EXPECT_EQ(nc_rows, 5) << bracketed(got);
  const Lines want_short = {
      " INDEX  FIXED   PARAMETER",
      "   1      NO   0.50000000E-01",
      "   2     YES    1.0000000    ",
      "   3      NO    2.0000000    ",
  };
  bool found = false;
  for (size_t i = 0; i + 4 <= got.size(); ++i)
    found = found || Lines(got.begin() + i, got.begin() + i + 4) == want_short;
  EXPECT_TRUE(found) << bracketed(got);
}

TEST(ObservationTable, PredictorColumnsAndElidedRows) {
  struct Case {
    int m;
    bool ones;     // first predictor column all 1.0
    int n, detail;
    int rows;      // data rows listed
    int dots;      // elision lines (dots and two overprint lines each)
    const char* row1;   // first data row up to the dependent variable
    const char* why;
  } cases[] = {
      {1, false, 5, 1, 5, 0, "    1                 1.0000000                      1.0000000", "one column"},
      {3, true, 5, 1, 5, 0, "    1         2.0000000      3.0000000               1.0000000",
       "constant first column: columns 2 and 3"},
      {5, true, 5, 1, 5, 0, "    1  2.0000000      3.0000000      4.0000000       1.0000000",
       "constant first column, M = 5: columns 2 to 4"},
      {3, false, 5, 1, 5, 0, "    1  1.0000000      2.0000000      3.0000000       1.0000000",
       "columns 1 to 3"},
      {1, false, 60, 1, 41, 3, nullptr, "N = 60 at detail 1: rows 1-40, elision, row 60"},
      {1, false, 60, 2, 60, 0, nullptr, "detail 2: every row"},
      {1, false, 44, 1, 44, 0, nullptr, "N = 44: every row"},
  };
  for (const auto& c : cases) {
    Fit fit;
    fit.rows(c.n);
    fit.f.m = c.m;
    for (int j = 1; j < c.m; ++j)
      for (int i = 0; i < c.n; ++i) fit.xm[i + j * c.n] = j + 1.0;
    if (c.ones)
      for (int i = 0; i < c.n; ++i) fit.xm[i] = 1.0;
    Stream s;
    leastsq::FITPT1(s.unit, fit.f, c.detail);
    const Lines got = s.lines();
    int rows = 0, dots = 0, overprints = 0;
    for (size_t i = 8; i < got.size(); ++i) {
      if (got[i].size() > 120 && got[i][0] == ' ') ++rows;
      if (got[i].rfind("    .", 0) == 0) ++dots;
      if (got[i].rfind("+", 0) == 0) ++overprints;
    }
    EXPECT_EQ(overprints, 2 * dots) << c.why;
    EXPECT_EQ(rows, c.rows) << c.why << "\n" << bracketed(got);
    EXPECT_EQ(dots, c.dots) << c.why;
    if (c.row1) {
      EXPECT_EQ(got[8].substr(0, std::string(c.row1).size()), c.row1) << c.why;
    }
    if (c.dots) {
      EXPECT_EQ(got[48], "    .                         .") << "dots under row and predictor";
      EXPECT_EQ(got[49], "+" + std::string(60, ' ') + "." + std::string(15, ' ') + "." +
                             std::string(15, ' ') + "." + std::string(15, ' ') + "." +
                             std::string(11, ' ') + ".");
      EXPECT_EQ(got[50], "+" + std::string(130, ' ') + ".");
      EXPECT_EQ(got.back().substr(0, 5), "   60") << "last row after the elision";
    }
  }
}

TEST(ResidualPlots, BandsOfTheStandardizedResiduals) {
  // Line r holds 4.05 - 0.3 r < SDRES <= 4.05 - 0.3 (r - 1): 3.75 on line 2, 3.76 on line 1,
  // -3.5 on line 26 (the last band is open below).
  struct Case { double sdres; int line; } cases[] = {{3.76, 1}, {3.75, 2}, {0.0, 14}, {-3.5, 26}, {-40.0, 26}, {40.0, 1}};
  for (const auto& c : cases) {
    Fit fit;
    fit.rows(5);
    for (int i = 0; i < 5; ++i) fit.sdres[i] = NC;
    fit.sdres[2] = c.sdres;   // row 3: left half column (3 - 1)/0.08 + 1.5 -> 26
    Stream s;
    leastsq::FITPT2(s.unit, fit.f);
    const Lines got = s.lines();
    int found = 0;
    for (int r = 1; r <= 26; ++r) {
      const std::string& l = got[1 + r];
      if (l[7 + 25] == '*') found = r;
    }
    EXPECT_EQ(found, c.line) << "SDRES " << c.sdres << "\n" << bracketed(got);
  }
}

TEST(ResidualPlots, NormalProbabilityPlotUsesOneThirdForTheLowestPoint) {
  // NNZW = 2 <= 10: the first point has A = pi/8, R = 2: p = (2 - pi/8)/(3 - pi/4) = 0.7257,
  // z = 4.91(p^0.14 - (1-p)^0.14) = 0.599 -> column 26 + 5 = 31; the second has R = 1 and
  // A = 1/3: p = (2/3)/(3 - pi/4) = 0.3010, z = -0.521 -> column 26 - 5 = 21 (hand
  // calculation; with pi/8 it would be p = 0.2742, z = -0.602, column 20).
  Fit fit;
  fit.rows(2);
  fit.f.npare = 1;
  fit.f.ndf = 1;
  fit.sdres[0] = 1.0;    // line 11 (0.75 < 1.0 <= 1.05)
  fit.sdres[1] = -1.0;   // line 17 (-1.05 < -1.0 <= -0.75)
  Stream s;
  leastsq::FITPT2(s.unit, fit.f);
  const Lines got = s.lines();
  const int panel2 = 2 + 26 + 3;   // title, blank, 26 lines, axis, blank, title
  auto right_star = [&](int r) {
    const std::string& l = got[panel2 + r - 1];
    return static_cast<int>(l.find('*', 68)) - 67;   // right half column
  };
  EXPECT_EQ(right_star(11), 31) << bracketed(got);
  EXPECT_EQ(right_star(17), 21) << bracketed(got);
}

TEST(ResidualPlots, WarningWhenNoStandardizedResidualExists) {
  Fit fit;
  fit.f.code = 4;
  for (double& v : fit.sdres) v = NC;
  Stream s;
  leastsq::FITPT2(s.unit, fit.f);
  const Lines want = {"", "", " *************", " *  WARNING  *", " *************", "",
                      " THE STANDARDIZED RESIDUAL PLOTS HAVE BEEN SUPPRESSED.  NONE OF THE STANDARDIZED RESIDUALS COULD BE COMPUTED,",
                      " BECAUSE FOR EACH OBSERVATION EITHER THE WEIGHT OR THE STANDARD DEVIATION OF THE RESIDUAL IS ZERO."};
  EXPECT_EQ(s.lines(), want) << bracketed(s.lines());
}

TEST(MatrixSection, BlocksOfSevenLabelledWithTheFreeParameters) {
  // Nine free parameters out of ten, parameter 1 fixed: blocks of 7 and 2 columns labelled
  // 2..8 and 9, 10; all nine rows in each block of the full square.  Diagonal-only
  // covariance: every correlation is 0.
  Stream s;
  int ifixed[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  double vcv[45] = {};
  for (int k = 1; k <= 9; ++k) vcv[k * (k + 1) / 2 - 1] = k;
  leastsq::VCVOTF(s.unit, 9, vcv, 10, ifixed, 2);
  const Lines got = s.lines();
  ASSERT_EQ(got.size(), 10u + 2 * 12) << bracketed(got);
  EXPECT_EQ(got[6], "    - APPROXIMATION BASED ON ASYMPTOTIC MAXIMUM LIKELIHOOD THEORY");
  EXPECT_EQ(got[11], " COLUMN         2                3                4                5                6                7                8");
  EXPECT_EQ(got[23], " COLUMN         9               10");
  // G14.7 writes 0 in the E form.
  EXPECT_EQ(got[13], "      2      1.000000        0.0000000E+00    0.0000000E+00    0.0000000E+00    0.0000000E+00    0.0000000E+00    0.0000000E+00");
  EXPECT_EQ(got[33], "     10     0.0000000E+00     9.000000    ");
}

TEST(MatrixSection, NonpositiveVarianceGivesTheLowerTriangleAlone) {
  Stream s;
  int ifixed[3] = {0, 0, 0};
  double vcv[6] = {4.0, 1.0, -1.0, 0.5, 0.25, 2.0};
  leastsq::VCVOTF(s.unit, 3, vcv, 3, ifixed, 3);
  const Lines want = {
      "", "", "",
      " VARIANCE-COVARIANCE AND CORRELATION MATRICES OF THE ESTIMATED (UNFIXED) PARAMETERS",
      " " + std::string(82, '-'),
      "",
      "    - APPROXIMATION BASED ON ASSUMPTION THAT CONDITIONS NECESSARY",
      "      FOR ASYMPTOTIC MAXIMUM LIKELIHOOD THEORY MIGHT BE VIOLATED",
      "",
      "     NONPOSITIVE VARIANCES ENCOUNTERED.",
      "     CORRELATION COEFFICIENTS CANNOT BE COMPUTED.",
      "",
      " COLUMN         1                2                3",
      " ",
      "      1      4.000000    ",
      "      2      1.000000        -1.000000    ",
      "      3     0.5000000        0.2500000         2.000000    ",
  };
  EXPECT_EQ(s.lines(), want) << bracketed(s.lines());
}

TEST(MatrixSection, ShortMaskStopsThePrinting) {
  Stream s;
  int ifixed[3] = {0, 1, 1};
  double vcv[3] = {1.0, 0.0, 1.0};
  leastsq::MATPRF(s.unit, vcv, 2, 1, ifixed, 3);
  const Lines want = {"", " ERROR IN NLSQFIT.  MATPRF TRIES TO ACCESS MORE ELEMENTS THAN EXIST IN MASK."};
  EXPECT_EQ(s.lines(), want);
}

}  // namespace

namespace {

TEST(FinalReport, NotComputedRatioAndConditionNumberShowTheLargestDouble) {
  // A zero variance gives SD 0 and a ratio "not computed" (the largest double, 0.1798+309 under
  // G10.4; the limits collapse onto the estimate); a condition number not computed likewise
  // under G15.7.
  Fit fit;
  fit.vcv[0] = 0.0;   // variance of parameter 1
  fit.f.cond = DBL_MAX;
  fit.f.p3 = 0;
  fit.f.p4 = 0;
  fit.f.p5 = 1;
  Stream s;
  leastsq::NLOUT(s.out, fit.f);
  const Lines got = s.lines();
  bool ratio = false, cond = false;
  for (const auto& l : got) {
    if (l.rfind("   1      NO", 0) == 0) {
      ratio = true;
      EXPECT_EQ(l, "   1      NO   0.50000000E-01   0.00000000E+00  0.1798+309   0.50000000E-01   0.50000000E-01")
          << bracketed(got);
    }
    if (l.rfind(" APPROXIMATE CONDITION NUMBER", 0) == 0) {
      cond = true;
      EXPECT_EQ(l, " APPROXIMATE CONDITION NUMBER            0.1797693+309");
    }
  }
  EXPECT_TRUE(ratio && cond) << bracketed(got);
}

}  // namespace
