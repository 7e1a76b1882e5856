// Report pieces of the engine: print-control decoding, the page heading, the step-size table
// of the derivative step selection, and the fatal error package of the machine constants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "leastsq/checks.hpp"
#include "leastsq/machine.hpp"
#include "leastsq/nlswc.hpp"
#include "leastsq/reports.hpp"
#include "testing/file_text.hpp"

namespace {

using namespace leastsq;

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream is(s);
  std::string l;
  while (std::getline(is, l)) out.push_back(l);
  return out;
}
std::string sp(int n) { return std::string(n, ' '); }

TEST(Reports, PrintControlDigits) {
  struct Case { int nprt; int want[5]; };
  const Case cases[] = {
      {-1, {1, 1, 1, 1, 2}}, {11000, {1, 1, 0, 0, 0}}, {123456, {2, 3, 4, 5, 6}},
      {0, {0, 0, 0, 0, 0}},  {2, {0, 0, 0, 0, 2}},     {10203, {1, 0, 2, 0, 3}},
  };
  for (const Case& c : cases) {
    int f[5];
    PRTCNT(c.nprt, 5, f);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(f[k], c.want[k]) << c.nprt << " flag " << k + 1;
  }
}

TEST(Reports, PageHeadingBoxedFirstThenContinued) {
  std::ostringstream os;
  g_report = records::ostream_unit(os, 16);
  int page = 0;
  NLHDRN(&page, 1, 0);
  NLHDRN(&page, 1, 1);
  const std::string version = sp(105) + "NLSQFIT 1.00D (12/21/26)";
  const std::vector<std::string> want = {
      version,
      "+" + std::string(82, '*'),
      " *  NONLINEAR LEAST SQUARES ESTIMATION WITH NUMERICALLY APPROXIMATED DERIVATIVES  *",
      " " + std::string(82, '*'),
      "1",
      version,
      "+NONLINEAR LEAST SQUARES ESTIMATION WITH NUMERICALLY APPROXIMATED DERIVATIVES, CONTINUED",
      "",
      "",
      " SUMMARY OF INITIAL CONDITIONS",
      " " + std::string(30, '-'),
  };
  EXPECT_EQ(lines_of(os.str()), want);
  EXPECT_EQ(page, 1);
}

// A parameter whose forward differences disagree with the central differences at seven
// observations (rows 2..8 carry a term oscillating 1e9 times faster than the parameter
// changes), with the step report requested: the row numbers fill one overprint line and an
// empty line follows; a fixed parameter shows dashes.
TEST(Reports, StepSizeTableForAParameterFailingAtSevenObservations) {
  const int n = 20;
  std::vector<double> x(n), y(n), w(n, 1.0), res(n);
  for (int i = 0; i < n; ++i) {
    x[i] = i + 1;
    y[i] = 2.0 * x[i];
  }
  std::vector<double> par = {1.5, 3.0};
  ModelFunction f = [](double* b, int, const double* xm, int nn, int, int, double* pv, double*) {
    for (int i = 0; i < nn; ++i) {
      pv[i] = b[0] * xm[i];
      if (i >= 1 && i <= 7) pv[i] += std::sin(1e9 * b[0]);
    }
  };
  int ifixed[2] = {0, 1};
  double stp[1] = {0.0}, scale[1] = {0.0};
  std::ostringstream os;
  NLSWC(y.data(), w.data(), x.data(), n, 1, n, f, par.data(), 2, res.data(), 5000, ifixed, stp,
        2, 0.0, -1.0, scale, 0.0, 1, 10000, os);
  std::vector<std::string> got = lines_of(os.str());
  // The step table is the first 32 lines; the summary of initial conditions (without a
  // heading of its own) and the rest of the report follow.
  ASSERT_GT(got.size(), 34u) << os.str();
  EXPECT_EQ(got[33], " NUMBER OF NON ZERO WEIGHTED OBSERVATIONS" + sp(27) + "(NNZW)    20");
  const std::vector<std::string> head = {
      sp(105) + "NLSQFIT 1.00D (12/21/26)",
      "+" + std::string(82, '*'),
      " *  NONLINEAR LEAST SQUARES ESTIMATION WITH NUMERICALLY APPROXIMATED DERIVATIVES  *",
      " " + std::string(82, '*'),
      "",
      "",
      sp(50) + "STEP SIZE FOR" + sp(4) + "OBSERVATIONS FAILING STEP SIZE SELECTION CRITERIA",
      sp(50) + "APPROXIMATING" + sp(21) + "*",
      sp(7) + "PARAMETER STARTING VALUE" + sp(6) + "SCALE" + sp(10) + "DERIVATIVE" + sp(7) +
          "COUNT" + sp(5) + "NOTES" + sp(5) + "ROW NUMBER",
      " INDEX" + sp(2) + "FIXED" + sp(6) + "(PAR)" + sp(12) + "(SCALE)" + sp(11) + "(STP)" +
          sp(21) + "F C",
      "",
  };
  for (size_t k = 0; k < head.size(); ++k) EXPECT_EQ(got[k], head[k]) << "line " << k + 1;
  // Parameter 1: I3, " NO", G17.8 of 1.5 (F form in 13 columns and 4 blanks), DEFAULT, the
  // step in G17.8, count 7 in I5, F = "+", C blank.
  const std::string& p1 = got[11];
  EXPECT_EQ(p1.substr(0, 29), "   1      NO    1.5000000    ");
  EXPECT_EQ(p1.substr(29, 17), sp(7) + "DEFAULT" + sp(3));
  EXPECT_EQ(p1.size(), 29u + 17u + 17u + 5u + 5u + 7u + 1u + 1u + 1u);
  EXPECT_EQ(p1.substr(p1.size() - 15), "    7       +  ");
  EXPECT_EQ(got[12], "+" + sp(86) + "    2    3    4    5    6    7    8");
  EXPECT_EQ(got[13], "");
  EXPECT_EQ(got[14], "   2     YES    3.0000000    " + sp(9) + "---" + sp(14) + "---" + sp(14) + "-");
  const std::vector<std::string> tail = {
      "",
      "",
      " *  NOTES.  A PLUS (+) IN THE COLUMNS HEADED F OR C HAS THE FOLLOWING MEANING.",
      "",
      "    F - NUMBER OF OBSERVATIONS FAILING STEP SIZE SELECTION CRITERIA EXCEEDS",
      "        NUMBER OF EXEMPTIONS ALLOWED.",
      "",
      "    C - HIGH CURVATURE IN THE MODEL IS SUSPECTED AS THE CAUSE OF",
      "        ALL FAILURES NOTED.",
      "",
      " NUMBER OF RELIABLE DIGITS IN MODEL RESULTS" + sp(25) + "(NETA)    15",
      "",
      " PROPORTION OF OBSERVATIONS EXEMPTED FROM SELECTION CRITERIA" + sp(7) + "(EXMPT)  0.1000",
      "",
      " NUMBER OF OBSERVATIONS EXEMPTED FROM SELECTION CRITERIA" + sp(19) + "    2",
      "",
      " NUMBER OF OBSERVATIONS" + sp(48) + "(N)    20",
  };
  for (size_t k = 0; k < tail.size(); ++k) EXPECT_EQ(got[15 + k], tail[k]) << "line " << 16 + k;
}

// The fatal error package prints on standard output and stops with a nonzero status.
TEST(ReportsDeathTest, MachineConstantOutOfRangeStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The "threadsafe" style runs the statement in a fresh start of this program, so parent and
  // child share a fixed file name (removed at the end) rather than a directory made per process.
  const std::string path = testing::TempDir() + "seterr_stdout.txt";
  EXPECT_EXIT(
      {
        if (std::freopen(path.c_str(), "w", stdout) == nullptr) std::_Exit(99);
        D1MACH(6);
      },
      testing::ExitedWithCode(2), "");
  EXPECT_EQ(testsupport::file_text(path), " ERROR    1 IN \n+" + sp(14) + "D1MACH - I OUT OF BOUNDS\n");
  EXPECT_EXIT(
      {
        if (std::freopen(path.c_str(), "w", stdout) == nullptr) std::_Exit(99);
        SETERR("X", 0, 1, 2);
      },
      testing::ExitedWithCode(2), "");
  EXPECT_EQ(testsupport::file_text(path), "1ERROR    1 IN SETERR - MESSAGE LENGTH NOT POSITIVE.\n");
  std::remove(path.c_str());
  EXPECT_DOUBLE_EQ(D1MACH(4), std::ldexp(1.0, -52));
}

}  // namespace
