// Argument checks of NLSWC, the workspace-length check and the call-form text: the exact
// report, and that nothing is estimated.  Expected lines are built by hand from the format
// texts of the messages.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "leastsq/nlswc.hpp"

namespace {

// The reports are compared as whole strings, so every blank, the 54 leading spaces and the "+" in
// column one count. The heading is expected once per report, however many messages follow it.
const std::string HEAD = std::string(54, ' ') + "NLSQFIT 1.00D (12/21/26)\n"
                         "+******************\n"
                         " * ERROR MESSAGES *\n"
                         " ******************\n"
                         "\n"
                         " ERROR CHECKING FOR SUBROUTINE NLSWC \n"
                         " -------------------------------------\n";
// Expected once, after the last message. Its argument order is also the order in which run()
// passes its values to NLSWC.
const std::string CALLFORM =
    "\n"
    " THE CORRECT FORM OF THE CALL STATEMENT IS\n"
    "\n"
    "       CALL NLSWC (Y, WT, XM, N, M, IXM, NLSMDL,\n"
    "      +            PAR, NPAR, RES, LDSTAK,\n"
    "      +            IFIXED, STP, MIT, STOPSS, STOPP, SCALE,\n"
    "      +            DELTA, IVAPRX, NPRT)\n";

// Arguments of one call; the defaults describe a valid straight-line fit of 6 observations.
struct Call {
  // IXM equals N, its smallest accepted value, and LDSTAK lies well above the 225 words this
  // problem needs, so a case fails only through the fields it changes.
  int n = 6, m = 1, ixm = 6, npar = 2, ldstak = 2000;
  std::vector<double> wt = std::vector<double>(6, 1.0);
  // A single negative element means that no parameter is fixed, so the vector may be shorter than
  // NPAR.
  std::vector<int> ifixed = {-1};
  // A first value of zero asks for automatic steps, so no entry for the second parameter is
  // needed. SCALE below follows the same pattern.
  std::vector<double> stp = {0.0};
  std::vector<double> scale = {0.0};
};

struct Result {
  std::string report;
  int errchk;
  int calls;
  std::vector<double> par;
};

// Makes one NLSWC call with the given arguments and gathers what can be observed from outside. The
// Call is taken by value because its weights are resized here.
Result run(Call c) {
  std::vector<double> x = {1, 2, 3, 4, 5, 6}, y = {3.1, 4.9, 7.2, 8.8, 11.1, 13.0};
  // The arrays never shrink below 6 elements, so cases with N = 0, N = 1 or IXM = 5 still pass
  // valid storage and only the integer argument is wrong.
  x.resize(c.ixm > 6 ? c.ixm : 6, 1.0);
  y.resize(c.n > 6 ? c.n : 6, 1.0);
  c.wt.resize(c.n > 6 ? c.n : 6, 1.0);
  std::vector<double> par = {1.0, 1.0, 0.0}, res(y.size(), -7.0);
  int calls = 0;
  // The straight line b0 + b1 x, counting its calls so that a test can tell whether fitting began.
  // The unnamed last argument is the weight vector, which this model leaves alone.
  leastsq::ModelFunction f = [&](double* b, int, const double* xm, int n, int, int, double* pv,
                                 double*) {
    ++calls;
    for (int i = 0; i < n; ++i) pv[i] = b[0] + b[1] * xm[i];
  };
  std::ostringstream os;
  // The literals are MIT = 0, STOPSS = 0.0, STOPP = -1.0, DELTA = 0.0, IVAPRX = 1 and NPRT = 0;
  // the first four select the built-in defaults.
  leastsq::NLSWC(y.data(), c.wt.data(), x.data(), c.n, c.m, c.ixm, f, par.data(), c.npar,
                 res.data(), c.ldstak, c.ifixed.data(), c.stp.data(), 0, 0.0, -1.0,
                 c.scale.data(), 0.0, 1, 0, os);
  // The error code is not returned by NLSWC but read from shared state, so it must be fetched
  // before another call replaces it.
  return {os.str(), leastsq::errchk_code(), calls, par};
}

TEST(ArgumentChecks, MessagesOfEachFailedCheck) {
  struct Case {
    const char* why;
    Call call;
    std::string body;   // lines between the heading and the call form
  };
  std::vector<Case> cases;
  {
    Call c; c.npar = 0;
    cases.push_back({"NPAR = 0: only the NPAR message", c,
                     "\n THE INPUT VALUE OF NPAR   IS     0.\n"
                     " THE VALUE OF THE ARGUMENT NPAR   MUST BE GREATER THAN OR EQUAL TO ONE     .\n"});
  }
  {
    // Only the first N weights are counted: WT holds six ones, yet the message reports 1, which is
    // below NPAR = 2.
    Call c; c.n = 1; c.ixm = 6;
    cases.push_back({"fewer observations than parameters", c,
                     "\n THE INPUT VALUE OF N      IS     1.\n"
                     " THE VALUE OF THE ARGUMENT N      MUST BE GREATER THAN OR EQUAL TO NPAR    .\n"
                     "\n THE NUMBER OF NONZERO WEIGHTS FOUND IS      1.\n"
                     " THE NUMBER OF NONZERO WEIGHTS IN WT     MUST BE GREATER THAN OR EQUAL TO NPAR    .\n"});
  }
  {
    Call c; c.n = 0;
    cases.push_back({"N = 0: no weight, IXM or workspace messages", c,
                     "\n THE INPUT VALUE OF N      IS     0.\n"
                     " THE VALUE OF THE ARGUMENT N      MUST BE GREATER THAN OR EQUAL TO NPAR    .\n"});
  }
  {
    Call c; c.m = 0;
    cases.push_back({"M = 0", c,
                     "\n THE INPUT VALUE OF M      IS     0.\n"
                     " THE VALUE OF THE ARGUMENT M      MUST BE GREATER THAN OR EQUAL TO ONE     .\n"});
  }
  {
    Call c; c.ixm = 5;
    cases.push_back({"IXM below N", c,
                     "\n THE INPUT VALUE OF IXM    IS     5.\n"
                     " THE FIRST DIMENSION OF XM    , AS INDICATED BY THE ARGUMENT\n"
                     " IXM   , MUST BE GREATER THAN OR EQUAL TO N       .\n"});
  }
  {
    // Both entries are nonzero, so the count of parameters left to estimate is 0. Unlike the other
    // messages, this one has no blank line before it.
    Call c; c.ifixed = {1, 1};
    cases.push_back({"every parameter fixed: no observation-count or workspace checks", c,
                     " THE NUMBER OF ELEMENTS IN IFIXED   EQUAL TO ZERO     IS      0.\n"
                     " THE NUMBER OF ELEMENTS EQUAL TO ZERO     MUST BE GREATER THAN OR EQUAL TO ONE     .\n"});
  }
  {
    Call c; c.wt = {1, 1, -1, 0, 0, 0};
    cases.push_back({"a negative weight reports only the negative values", c,
                     "\n NEGATIVE VALUES WERE FOUND IN THE VECTOR WT    .\n"
                     " ALL WEIGHTS MUST BE GREATER THAN OR EQUAL TO ZERO.\n"});
  }
  {
    Call c; c.wt = {0, 0, 0, 0, 0, 1};
    cases.push_back({"too few nonzero weights", c,
                     "\n THE NUMBER OF NONZERO WEIGHTS FOUND IS      1.\n"
                     " THE NUMBER OF NONZERO WEIGHTS IN WT     MUST BE GREATER THAN OR EQUAL TO NPAR    .\n"});
  }
  {
    // A positive first step makes the user's steps apply, so each must be positive; the 0.0 is the
    // one value counted.
    Call c; c.stp = {1e-6, 0.0};
    cases.push_back({"STP(1) > 0 with a later 0", c,
                     "\n THE NUMBER OF VALUES IN VECTOR STP    LESS THAN OR EQUAL TO ZERO     IS      1.\n"
                     " SINCE THE FIRST VALUE OF THE VECTOR STP    IS GREATER THAN ZERO    \n"
                     " ALL OF THE VALUES MUST BE GREATER THAN ZERO    .\n"});
  }
  {
    Call c; c.scale = {2.0, -1.0};
    cases.push_back({"SCALE(1) > 0 with a later negative entry", c,
                     "\n THE NUMBER OF VALUES IN VECTOR SCALE  LESS THAN OR EQUAL TO ZERO     IS      1.\n"
                     " SINCE THE FIRST VALUE OF THE VECTOR SCALE  IS GREATER THAN ZERO    \n"
                     " ALL OF THE VALUES MUST BE GREATER THAN ZERO    .\n"});
  }
  {
    // Least length with p = q = 2, n = 6, automatic steps: IS1 = max(64, 16) = 64,
    // IS2 = max(2*43/2 + 5*6 + 94, 6 + 54) = 167, (53 + 64)/2 + 167 = 225.
    Call c; c.ldstak = 224;
    // The halving is an integer division: (53 + 64)/2 = 58, and 58 + 167 = 225, so 224 is the
    // largest length that must be refused.
    cases.push_back({"workspace one word too short", c,
                     "\n THE INPUT VALUE OF LDSTAK IS   224.\n"
                     " THE LENGTH OF DSTAK , AS INDICATED BY THE ARGUMENT\n"
                     " LDSTAK, MUST BE GREATER THAN OR EQUAL TO    225.\n"});
  }
  {
    // The messages follow the order of the checks, M before LDSTAK. The required length is still
    // 225 although M is invalid.
    Call c; c.ldstak = -5; c.m = 0;
    cases.push_back({"two failures in one pass share one heading", c,
                     "\n THE INPUT VALUE OF M      IS     0.\n"
                     " THE VALUE OF THE ARGUMENT M      MUST BE GREATER THAN OR EQUAL TO ONE     .\n"
                     "\n THE INPUT VALUE OF LDSTAK IS    -5.\n"
                     " THE LENGTH OF DSTAK , AS INDICATED BY THE ARGUMENT\n"
                     " LDSTAK, MUST BE GREATER THAN OR EQUAL TO    225.\n"});
  }
  for (const Case& k : cases) {
    Result r = run(k.call);
    // Equality of the full text also catches an extra message, a missing one or a repeated
    // heading.
    EXPECT_EQ(r.report, HEAD + k.body + CALLFORM) << k.why;
    EXPECT_EQ(r.errchk, 1) << k.why;
    EXPECT_EQ(r.calls, 0) << k.why << ": nothing may be evaluated";
    // The starting value 1.0 must come back untouched when the arguments are refused.
    EXPECT_EQ(r.par[0], 1.0) << k.why;
  }
}

// The accepting side of the limits: each case sits on or near a boundary that the previous test
// crosses, and the fit must actually start.
TEST(ArgumentChecks, ValidBoundaryValuesPass) {
  struct Case {
    const char* why;
    Call call;
  };
  std::vector<Case> cases;
  { Call c; c.ldstak = 225; cases.push_back({"workspace of exactly the least length", c}); }
  { Call c; c.stp = {0.0, -3.0}; cases.push_back({"STP(1) = 0 selects steps, later entries unused", c}); }
  { Call c; c.n = 2; c.ixm = 6; cases.push_back({"N = NPARE", c}); }
  { Call c; c.wt = {1, 0, 1, 0, 1, 0}; cases.push_back({"zero weights drop observations", c}); }
  for (const Case& k : cases) {
    Result r = run(k.call);
    // The word "ERROR" occurs in the heading of every argument report, so its absence shows that
    // no check failed.
    EXPECT_EQ(r.report.find("ERROR"), std::string::npos) << k.why << "\n" << r.report;
    // Only code 1, the argument failure, is excluded, because a fit that starts may still end with
    // another condition code.
    EXPECT_NE(r.errchk, 1) << k.why;
    EXPECT_GT(r.calls, 0) << k.why;
  }
}

}  // namespace
