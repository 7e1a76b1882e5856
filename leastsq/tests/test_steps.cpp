// The step routines deliver a step inside the acceptance band of the radius or the
// unconstrained minimiser of their model, with consistent predicted reductions; the kernels
// they rest on agree with independent computations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "leastsq/nl_internal.hpp"

extern "C" double dnrm2_(const int* n, const double* x, const int* incx);

namespace {

using namespace leastsq;

inline int pk(int i, int k) { return i * (i + 1) / 2 + k; }

// Deterministic pseudo-random numbers in [-1, 1).
struct Lcg {
  unsigned long s;
  double next() {
    s = s * 6364136223846793005UL + 1442695040888963407UL;
    return ((s >> 11) * (1.0 / 9007199254740992.0)) * 2.0 - 1.0;
  }
};

TEST(Kernels, NormQrAndTriangles) {
  // Scaled norm against the reference BLAS routine, including magnitudes whose squares
  // overflow or underflow.
  const double cases[][3] = {{3, 4, 0}, {1e200, 1e200, 0}, {1e-200, -1e-200, 3e-200},
                             {0, 0, 0}, {-2, 0, 1e-300}};
  for (const auto& c : cases) {
    int n = 3, inc = 1;
    EXPECT_DOUBLE_EQ(V2NORM(3, c), dnrm2_(&n, c, &inc));
  }
  // QR with pivoting: J P = Q R, checked through J^T y = P R^T (Q^T y) for random y and
  // through |R_11| >= |R_22| >= ... (pivoting on the largest remaining column).
  Lcg g{7};
  const int n = 9, p = 4;
  std::vector<double> a(n * p), a0, rd(p), qraux(p), w(p), y(n), qty(n);
  std::vector<int> piv(p);
  for (double& v : a) v = g.next();
  for (int i = 0; i < n; ++i) a[i + 3 * n] = 10.0 * a[i + 1 * n];   // a dependent column
  a0 = a;
  int rank = QRFACT(n, n, p, a.data(), rd.data(), qraux.data(), piv.data(), w.data());
  EXPECT_EQ(rank, 3);
  for (int i = 0; i < n; ++i) y[i] = qty[i] = g.next();
  QAPPLY(n, n, p, a.data(), qraux.data(), rank, qty.data());
  for (int k = 0; k < p; ++k) {
    double direct = 0.0, viaqr = 0.0;
    for (int i = 0; i < n; ++i) direct += a0[i + (piv[k] - 1) * n] * y[i];
    for (int i = 0; i <= k; ++i) viaqr += a[i + k * n] * qty[i];
    EXPECT_NEAR(viaqr, direct, 1e-12) << "column " << k;
  }
  for (int k = 1; k < p; ++k) EXPECT_GE(std::fabs(rd[k - 1]), std::fabs(rd[k]));
  // Packed triangles: L L^T = A from LSQRT, then A^-1 = L^-T L^-1 from LINVRT and LTSQAR.
  const double amat[6] = {4, 2, 5, -2, 1, 6};   // rows (4), (2 5), (-2 1 6)
  double l[6], inv[6];
  ASSERT_EQ(LSQRT(3, l, amat), 0);
  LINVRT(3, inv, l);
  LTSQAR(3, inv, inv);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      double s = 0.0;
      for (int m = 0; m < 3; ++m) {
        double aim = m <= i ? amat[pk(i, m)] : amat[pk(m, i)];
        double imk = k <= m ? inv[pk(m, k)] : inv[pk(k, m)];
        s += aim * imk;
      }
      EXPECT_NEAR(s, i == k ? 1.0 : 0.0, 1e-14);
    }
  const double indef[3] = {1, 2, 1};   // [[1,2],[2,1]] has eigenvalue -1
  double li[3];
  EXPECT_EQ(LSQRT(2, li, indef), 2);
  const double d[2] = {1, 2}, x[2] = {1, 3}, x0[2] = {1, 1};
  EXPECT_DOUBLE_EQ(RELDST(2, d, x, x0), 4.0 / 8.0);
}

// LMSTEP on random full-rank problems over radii from tiny to beyond the Gauss-Newton step.
TEST(Steps, LevenbergMarquardtStepLandsInTheBand) {
  Lcg g{11};
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 8, p = 3;
    std::vector<double> a(n * p), r(n), d(p), gr(p), rd(p), qraux(p), w(p), qtr(n), step(p);
    std::vector<int> iv(nl_liv(p), 0);
    for (double& v : a) v = g.next();
    for (double& v : r) v = g.next();
    for (double& v : d) v = 0.5 + std::fabs(g.next());
    for (int k = 0; k < p; ++k) {
      gr[k] = 0;
      for (int i = 0; i < n; ++i) gr[k] += a[i + k * n] * r[i];
    }
    iv[IV_RANK] = QRFACT(n, n, p, a.data(), rd.data(), qraux.data(), iv.data() + IV_IPIVOT,
                         w.data());
    qtr = r;
    QAPPLY(n, n, p, a.data(), qraux.data(), p, qtr.data());
    std::vector<double> v(V_FIXED_LEN, 0.0), tri(p * (p + 1) / 2), w1(p), w2(p), w3(p), w4(p);
    DFAULT(iv.data(), v.data());
    double radius = std::pow(10.0, -3.0 + 0.15 * trial);
    v[V_RADIUS] = radius;
    LMSTEP(d.data(), gr.data(), iv.data(), a.data(), n, p, qtr.data(), step.data(), v.data(),
           tri.data(), w1.data(), w2.data(), w3.data(), w4.data());
    double ds = 0.0, gts = 0.0;
    for (int k = 0; k < p; ++k) {
      ds += d[k] * step[k] * d[k] * step[k];
      gts += gr[k] * step[k];
    }
    ds = std::sqrt(ds);
    EXPECT_NEAR(v[V_DSTNRM], ds, 1e-12 * (1 + ds));
    EXPECT_NEAR(v[V_GTSTEP], gts, 1e-12 * (1 + std::fabs(gts)));
    if (v[V_STPPAR] == 0.0) {
      EXPECT_LE(ds, 1.1 * radius * (1 + 1e-12)) << "unconstrained step outside the band";
      EXPECT_NEAR(v[V_DST0], ds, 1e-12 * (1 + ds));
    } else {
      EXPECT_GE(ds, 0.9 * radius * (1 - 1e-12)) << trial;
      EXPECT_LE(ds, 1.1 * radius * (1 + 1e-12)) << trial;
      EXPECT_GT(v[V_DST0], 1.1 * radius);
    }
    // The predicted reduction is -(g^T s + 1/2 ||J s||^2) and never exceeds that of the full
    // Gauss-Newton step.
    EXPECT_GT(v[V_PREDUC], 0.0);
    EXPECT_LE(v[V_PREDUC], v[V_NREDUC] * (1 + 1e-12));
  }
}

// GQTSTP on random symmetric matrices, definite and indefinite, including the hard case
// (gradient orthogonal to the eigenvector of the smallest eigenvalue).
TEST(Steps, LocallyConstrainedStepForIndefiniteModels) {
  Lcg g{5};
  for (int trial = 0; trial < 60; ++trial) {
    const int p = 4;
    std::vector<double> h(p * (p + 1) / 2), hcopy, l(p * (p + 1) / 2), d(p), gr(p), step(p);
    for (int i = 0; i < p; ++i)
      for (int k = 0; k <= i; ++k) h[pk(i, k)] = g.next();
    bool hard = trial % 3 == 2;
    if (hard) {
      // Diagonal H with a negative first entry and a gradient without a first component.
      for (int i = 0; i < p; ++i)
        for (int k = 0; k < i; ++k) h[pk(i, k)] = 0.0;
      h[pk(0, 0)] = -1.0;
      for (int i = 1; i < p; ++i) h[pk(i, i)] = 1.0 + i;
    }
    if (trial % 3 == 1)
      for (int i = 0; i < p; ++i) h[pk(i, i)] += 4.0;   // positive definite
    for (double& v : d) v = 0.5 + std::fabs(g.next());
    for (double& v : gr) v = g.next();
    if (hard) gr[0] = 0.0;
    hcopy = h;
    std::vector<double> v(V_FIXED_LEN, 0.0);
    std::vector<int> iv(nl_liv(p), 0);
    DFAULT(iv.data(), v.data());
    double radius = 0.05 + 0.1 * (trial % 20);
    v[V_RADIUS] = radius;
    std::vector<double> w0(p), w1(p), w2(p), w3(p), w4(p);
    double* const w[5] = {w0.data(), w1.data(), w2.data(), w3.data(), w4.data()};
    GQTSTP(d.data(), gr.data(), h.data(), p, l.data(), step.data(), v.data(), w);
    double ds = 0.0, gts = 0.0, shs = 0.0;
    for (int i = 0; i < p; ++i) {
      ds += d[i] * step[i] * d[i] * step[i];
      gts += gr[i] * step[i];
      for (int k = 0; k < p; ++k) shs += step[i] * (k <= i ? hcopy[pk(i, k)] : hcopy[pk(k, i)]) * step[k];
    }
    ds = std::sqrt(ds);
    EXPECT_NEAR(v[V_PREDUC], -(gts + 0.5 * shs), 1e-10 * (1 + std::fabs(gts)));
    EXPECT_GT(v[V_PREDUC], 0.0) << trial;
    if (v[V_STPPAR] == 0.0 && v[V_DST0] >= 0.0) {
      EXPECT_LE(ds, 1.1 * radius * (1 + 1e-12)) << trial;
    } else {
      EXPECT_GE(ds, 0.9 * radius * (1 - 1e-9)) << trial;
      EXPECT_LE(ds, 1.1 * radius * (1 + 1e-9)) << trial;
    }
  }
}

}  // namespace
