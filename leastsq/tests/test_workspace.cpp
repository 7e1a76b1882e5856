// Workspace stack DSTAK: allocation indices and alignment, limits, release and its damage
// checks, least lengths, and that a fit leaves nothing allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "leastsq/checks.hpp"
#include "leastsq/nlswc.hpp"
#include "leastsq/reports.hpp"
#include "leastsq/workspace.hpp"

namespace {

using namespace leastsq;

struct Report {
  std::ostringstream os;
  Report() { g_report = records::ostream_unit(os, 16); }
};

TEST(Workspace, AllocationIndicesTopAndAlignment) {
  Report r;
  g_errchk.code = 0;
  STKSET(3266, 4);
  EXPECT_EQ(STKST(4), 6532) << "limit in integer words";
  EXPECT_EQ(STKST(2), 10);
  // One double: double words 1..5 hold the bookkeeping, so index 6; items at integer words
  // 11..12, type and back pointer at 13 and 14.
  EXPECT_EQ(STKGET(1, 4), 6);
  EXPECT_EQ(STKST(2), 14);
  EXPECT_EQ(*dstak_int(13), 4);
  EXPECT_EQ(*dstak_int(14), 10);
  // Three integers: index 15 (top*1 - 1)/1 + 2, new top 19 (odd).
  EXPECT_EQ(STKGET(3, 2), 15);
  EXPECT_EQ(STKST(2), 19);
  // A double after an odd top skips integer word 20: index (19 - 1)/2 + 2 = 11, i.e. integer
  // words 21..22.
  EXPECT_EQ(STKGET(1, 4), 11);
  EXPECT_EQ(STKST(2), 24);
  EXPECT_EQ(STKST(1), 3);
  EXPECT_EQ(STKST(3), 24);
  STKCLR(1);
  EXPECT_EQ(STKST(1), 1);
  EXPECT_EQ(STKST(2), 14);
  EXPECT_EQ(STKST(3), 24) << "the high-water mark stays";
  EXPECT_EQ(g_errchk.code, 0);
  EXPECT_EQ(r.os.str(), "");
}

TEST(Workspace, RequestBeyondTheLimitFailsWithoutChangingAnything) {
  Report r;
  g_errchk.code = 0;
  STKSET(3266, 4);
  // Doubles from index 6 up to double word 3265 end with the pointer at integer word 6532:
  // 3260 items fit, 3261 would end at 6534.
  int ok = STKGET(3260, 4);
  EXPECT_EQ(ok, 6);
  EXPECT_EQ(STKST(2), 6532);
  EXPECT_EQ(g_errchk.code, 0);
  STKREL(1);
  STKGET(3261, 4);
  EXPECT_EQ(g_errchk.code, 1);
  EXPECT_EQ(r.os.str(), " DSTAK IS TOO SHORT.\n");
  EXPECT_EQ(STKST(1), 0);
  EXPECT_EQ(STKST(2), 10);
  // Integers: a request whose pointer would land on 6533 fails too.
  g_errchk.code = 0;
  STKGET(6532 - 10 - 2 + 1, 2);
  EXPECT_EQ(g_errchk.code, 1);
}

TEST(Workspace, ReleaseChecksAndMessages) {
  struct Case {
    const char* why;
    void (*damage)();
    int release;
    std::string text;
    int outstanding_after;
  };
  const std::string ERR = "\n\n\n ***** ERROR *****\n\n";
  const Case cases[] = {
      {"releasing more than outstanding releases all, then reports", [] {}, 3,
       ERR + " ATTEMPT HAS BEEN MADE TO DE-ALLOCATE A NON-EXISTANT ALLOCATION IN DSTAK.\n", 0},
      {"overwritten back pointer", [] { *dstak_int(STKST(2)) = 3; }, 1,
       ERR + " THE POINTER FOR ALLOCATION NUMBER   2 HAS BEEN OVERWRITTEN.\n", 2},
      {"overwritten bookkeeping", [] { *dstak_int(2) = 5; }, 1,
       ERR + " DSTAK BOOKKEEPING ELEMENTS HAVE BEEN OVERWRITTEN.\n", 2},
  };
  for (const Case& k : cases) {
    Report r;
    g_errchk.code = 0;
    STKSET(100, 4);
    STKGET(4, 4);
    STKGET(7, 2);
    k.damage();
    STKREL(k.release);
    EXPECT_EQ(r.os.str(), k.text) << k.why;
    EXPECT_EQ(g_errchk.code, 1) << k.why;
    EXPECT_EQ(*dstak_int(1), k.outstanding_after) << k.why;
  }
  Report r;
  g_errchk.code = 0;
  EXPECT_EQ(STKST(6), 0);
  EXPECT_EQ(r.os.str(), "\n\n\n ***** ERROR *****\n\n ILLEGAL STACK STATISTIC    6 REQUESTED.\n");
  EXPECT_EQ(g_errchk.code, 0) << "a bad statistic number does not set ERRCHK";
}

TEST(Workspace, LeastLengthsAndCounts) {
  // (l + i + r + 3a + 11)/2 + d + z + e by hand.
  EXPECT_EQ(LDSCMP(14, 0, 420, 0, 0, 0, 'D', 3029), 3265);
  EXPECT_EQ(LDSCMP(0, 0, 0, 0, 0, 0, 'S', 3) - LDSCMP(0, 0, 0, 0, 0, 0, 'S', 0), 2);
  EXPECT_EQ(LDSCMP(0, 0, 0, 0, 0, 0, 'D', 3) - LDSCMP(0, 0, 0, 0, 0, 0, 'D', 0), 3);
  int v[4] = {0, 1, 0, 0};
  EXPECT_EQ(ICNTI(v, 0, 0), 0);
  EXPECT_EQ(ICNTI(v, 4, 0), 3);
  EXPECT_EQ(ICNTI(v, -2, 0), 0);
  SETIV(v, 2, 9);
  EXPECT_EQ(v[0], 9);
  EXPECT_EQ(v[1], 9);
  EXPECT_EQ(v[2], 0);
}

// The least length of a fit with 10 free parameters and 200 observations with automatic
// steps is (420 + 53)/2 + 3029 = 3265: one word less is refused, exactly that is enough, and
// the fit leaves no allocation outstanding; an absurdly large LDSTAK takes no more memory.
TEST(Workspace, FitWithTheLeastLengthRunsAndReleasesEverything) {
  const int n = 200, p = 10;
  std::vector<double> x(n), y(n), w(n, 1.0), res(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 0.01 * i;
    double t = x[i], s = 0;
    for (int k = p - 1; k >= 0; --k) s = s * t + (k + 1) * 0.1;
    y[i] = s + 0.001 * ((i * 7919) % 13 - 6);
  }
  leastsq::ModelFunction f = [](double* b, int np, const double* xm, int nn, int, int,
                                double* pv, double*) {
    for (int i = 0; i < nn; ++i) {
      double s = 0;
      for (int k = np - 1; k >= 0; --k) s = s * xm[i] + b[k];
      pv[i] = s;
    }
  };
  int ifixed[1] = {-1};
  double stp[1] = {0.0}, scale[1] = {0.0};
  for (int ld : {3264, 3265, 2147483647}) {
    std::vector<double> par(p, 1.0);
    std::ostringstream os;
    NLSWC(y.data(), w.data(), x.data(), n, 1, n, f, par.data(), p, res.data(), ld, ifixed, stp,
          0, 0.0, -1.0, scale, 0.0, 1, 0, os);
    if (ld == 3264) {
      EXPECT_EQ(errchk_code(), 1);
      EXPECT_NE(os.str().find(" LDSTAK, MUST BE GREATER THAN OR EQUAL TO   3265."),
                std::string::npos);
    } else {
      EXPECT_NE(errchk_code(), 1) << os.str();
      EXPECT_EQ(os.str().find("DSTAK IS TOO SHORT"), std::string::npos);
      EXPECT_EQ(STKST(1), 0);
      EXPECT_LE(STKST(3), STKST(4));
      EXPECT_LE(dstak_length(), 3265 + 16) << "storage beyond the least length is not taken";
    }
  }
}

// The least length is enough for every shape: with LDSTAK equal to it no allocation fails,
// with automatic steps (e = 1) and with given steps (e = 0), free and partly fixed.
TEST(Workspace, LeastLengthSufficesForEveryShape) {
  struct Shape { int npar, nfixed, n, auto_steps; };
  const Shape shapes[] = {
      {1, 0, 1, 1},   {1, 0, 1, 0},   {1, 0, 200, 1}, {1, 0, 200, 0}, {2, 0, 3, 1},
      {10, 0, 10, 1}, {10, 0, 10, 0}, {10, 9, 12, 1}, {10, 9, 12, 0}, {6, 3, 40, 1},
      {3, 0, 1000, 1}, {3, 0, 1000, 0}, {10, 0, 200, 1}, {10, 5, 200, 0},
  };
  for (const Shape& sh : shapes) {
    std::vector<double> x(sh.n), y(sh.n), w(sh.n, 1.0), res(sh.n), par(sh.npar, 0.5);
    for (int i = 0; i < sh.n; ++i) {
      x[i] = 0.1 * (i + 1);
      y[i] = 1.0 + x[i] + 0.01 * ((i * 37) % 7);
    }
    std::vector<int> ifixed(sh.npar, 0);
    for (int k = 0; k < sh.nfixed; ++k) ifixed[sh.npar - 1 - k] = 1;
    std::vector<double> stp(sh.npar, sh.auto_steps ? 0.0 : 1e-6), scale(sh.npar, 0.0);
    ModelFunction f = [](double* b, int np, const double* xm, int nn, int, int, double* pv,
                         double*) {
      for (int i = 0; i < nn; ++i) {
        double s = 0;
        for (int k = np - 1; k >= 0; --k) s = s * xm[i] + b[k];
        pv[i] = s;
      }
    };
    int q = sh.npar - sh.nfixed;
    int e = sh.auto_steps;
    int is1 = std::max(sh.npar + 60 + q, 2 * e * (sh.npar + sh.n));
    int is2 = std::max(q * (3 * q + 37) / 2 + (sh.npar + 3) * sh.n + 94,
                       e * (std::max(sh.npar, sh.n) + 9 * sh.n));
    int least = LDSCMP(14, 0, is1, 0, 0, 0, 'D', is2);
    std::ostringstream os;
    NLSWC(y.data(), w.data(), x.data(), sh.n, 1, sh.n, f, par.data(), sh.npar, res.data(), least,
          ifixed.data(), stp.data(), 3, 0.0, -1.0, scale.data(), 0.0, 1, 0, os);
    EXPECT_EQ(os.str().find("DSTAK IS TOO SHORT"), std::string::npos)
        << sh.npar << " parameters, " << sh.nfixed << " fixed, " << sh.n << " observations, "
        << (e ? "automatic" : "given") << " steps";
    EXPECT_NE(errchk_code(), 1) << os.str();
  }
}

}  // namespace
