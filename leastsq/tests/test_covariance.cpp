// COVCLC driven by hand: the Hessian from function values of a known quadratic, the retry of
// an unusable difference point with a step of -1/2 of itself, and the failures that leave the
// covariance uncomputed (IV(26) = -1 indefinite, -2 unusable points).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "leastsq/iteration.hpp"
#include "leastsq/linalg.hpp"
#include "leastsq/slots.hpp"

namespace {

using namespace leastsq;

struct CovRun {
  int covmat;
  int evals;
  std::vector<double> cov;   // packed
  std::vector<double> x;     // x after the computation
};

// f(x) = f0 + 1/2 (x - x*)^T M (x - x*) around the converged point x* = (1.5, -2.0), so that
// the gradient vanishes there; `bad(k, x)` marks evaluation k (1-based) unusable.
template <class Bad>
CovRun drive(int req, const double m[3], Bad bad) {
  const int n = 3, p = 2;
  std::vector<int> iv(nl_liv(p), 0);
  std::vector<double> v(nl_lv(p, n), 0.0), x = {1.5, -2.0}, r(n, 0.0);
  VLayout L = nl_layout(p, n);
  DFAULT(iv.data(), v.data());
  double* d = v.data() + L.d;
  d[0] = 1.0;
  d[1] = 0.5;
  // J (3 x 2) with J^T J = [[2, 1], [1, 3]]: its factorisation is used by the -1 variant.
  std::vector<double> j = {1, 1, 0, 0, 1, std::sqrt(2.0)};
  iv[IV_RANK] = QRFACT(n, n, p, j.data(), v.data() + L.rd, v.data() + L.qraux,
                       iv.data() + IV_IPIVOT, v.data() + L.w1);
  const double f0 = 0.75;
  v[V_F] = f0;
  for (int k = 0; k < p; ++k) v[L.x0 + k] = x[k];
  CovRun out{0, 0, {}, {}};
  iv[IV_MODE] = 0;
  COVCLC(req, d, iv.data(), j.data(), n, n, p, r.data(), v.data(), x.data());
  while (iv[IV_REQ] == 1 && out.evals < 50) {
    ++out.evals;
    double e0 = x[0] - 1.5, e1 = x[1] + 2.0;
    if (bad(out.evals, x)) {
      iv[IV_TOOBIG] = 1;
    } else {
      iv[IV_TOOBIG] = 0;
      v[V_F] = f0 + 0.5 * (m[0] * e0 * e0 + 2 * m[1] * e0 * e1 + m[2] * e1 * e1);
    }
    COVCLC(req, d, iv.data(), j.data(), n, n, p, r.data(), v.data(), x.data());
  }
  out.covmat = iv[IV_COVMAT];
  if (out.covmat > 0) out.cov.assign(v.begin() + out.covmat - 1, v.begin() + out.covmat - 1 + 3);
  out.x = x;
  return out;
}

TEST(CovarianceByHand, HessianFromFunctionValuesAndItsFailures) {
  const double m[3] = {4.0, 1.0, 2.0};      // positive definite
  const double mi[3] = {2.0 / 7, -1.0 / 7, 4.0 / 7};   // M^-1 by hand (det 7)
  const double sig2 = 2 * 0.75 / 1;         // 2 f / max(1, n - p)
  auto none = [](int, const std::vector<double>&) { return false; };

  // H^-1: p(p+3)/2 = 5 evaluations, sigma^2 M^-1 (a quadratic is differenced exactly up to
  // rounding of the O(eps^(1/3)) steps).
  CovRun a = drive(-2, m, none);
  ASSERT_GT(a.covmat, 0);
  EXPECT_EQ(a.evals, 5);
  for (int t = 0; t < 3; ++t) EXPECT_NEAR(a.cov[t], sig2 * mi[t], 1e-6) << t;
  EXPECT_EQ(a.x[0], 1.5);
  EXPECT_EQ(a.x[1], -2.0);

  // H^-1 (J^T J) H^-1 with J^T J = [[2,1],[1,3]], by hand: (J^T J) M^-1 = (1/7)[[3,2],[-1,11]],
  // M^-1 (J^T J) M^-1 = (1/49)[[7,-7],[-7,42]] = (1/7, -1/7, 6/7) packed.
  CovRun b = drive(-1, m, none);
  ASSERT_GT(b.covmat, 0);
  const double want_b[3] = {1.0 / 7, -1.0 / 7, 6.0 / 7};
  for (int t = 0; t < 3; ++t) EXPECT_NEAR(b.cov[t], sig2 * want_b[t], 1e-6) << t;

  // The first plus point unusable once: retried at -1/2 of its step, the second difference is
  // formed for the unequal spacing and H is still exact; one evaluation more.
  CovRun c = drive(-2, m, [](int k, const std::vector<double>&) { return k == 1; });
  ASSERT_GT(c.covmat, 0);
  EXPECT_EQ(c.evals, 6);
  for (int t = 0; t < 3; ++t) EXPECT_NEAR(c.cov[t], sig2 * mi[t], 1e-6) << t;

  struct Fail {
    const char* why;
    int req;
    bool indefinite;
    int bad1, bad2;
    int covmat;
  };
  const Fail fails[] = {
      {"a diagonal point unusable twice", -2, false, 3, 4, -2},
      {"a pair point unusable", -2, false, 5, 5, -2},
      {"an indefinite Hessian", -2, true, 0, 0, -1},
      {"an indefinite Hessian, sandwich form", -1, true, 0, 0, -1},
  };
  const double mind[3] = {1.0, 3.0, 1.0};   // eigenvalues 4 and -2
  for (const Fail& k : fails) {
    CovRun f = drive(k.req, k.indefinite ? mind : m, [&](int e, const std::vector<double>&) {
      return e == k.bad1 || e == k.bad2;
    });
    EXPECT_EQ(f.covmat, k.covmat) << k.why;
    EXPECT_EQ(f.x[0], 1.5) << k.why << ": x restored";
    EXPECT_EQ(f.x[1], -2.0) << k.why << ": x restored";
  }
}

}  // namespace
