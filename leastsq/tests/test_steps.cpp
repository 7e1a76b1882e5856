// The step routines deliver a step inside the acceptance band of the radius or the
// unconstrained minimiser of their model, with consistent predicted reductions; the kernels
// they rest on agree with independent computations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "leastsq/iteration.hpp"
#include "leastsq/linalg.hpp"
#include "leastsq/slots.hpp"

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

namespace {

// Least value of q(u) = b^T u + 1/2 u^T A u over ||u|| <= r for a 2 x 2 symmetric A, by brute
// force: the boundary on a fine angle grid refined by golden-section search, and the interior
// minimiser when A is positive definite and it lies inside.
double tr_min_2d(const double a[3], const double b[2], double r) {
  auto q = [&](double u0, double u1) {
    return b[0] * u0 + b[1] * u1 + 0.5 * (a[0] * u0 * u0 + 2 * a[1] * u0 * u1 + a[2] * u1 * u1);
  };
  const double pi = 3.14159265358979323846;
  const int m = 20000;
  double best = 1e300, bt = 0.0;
  for (int k = 0; k < m; ++k) {
    double t = 2 * pi * k / m;
    double v = q(r * std::cos(t), r * std::sin(t));
    if (v < best) { best = v; bt = t; }
  }
  double lo = bt - 2 * pi / m, hi = bt + 2 * pi / m;
  for (int it = 0; it < 100; ++it) {
    double m1 = lo + 0.382 * (hi - lo), m2 = lo + 0.618 * (hi - lo);
    if (q(r * std::cos(m1), r * std::sin(m1)) < q(r * std::cos(m2), r * std::sin(m2))) hi = m2;
    else lo = m1;
  }
  double t = 0.5 * (lo + hi);
  double vb = q(r * std::cos(t), r * std::sin(t));
  if (vb < best) best = vb;
  double det = a[0] * a[2] - a[1] * a[1];
  if (a[0] > 0 && det > 0) {
    double u0 = -(a[2] * b[0] - a[1] * b[1]) / det, u1 = -(-a[1] * b[0] + a[0] * b[1]) / det;
    if (std::hypot(u0, u1) <= r && q(u0, u1) < best) best = q(u0, u1);
  }
  return best;
}

}  // namespace

// The steps are optimal for their own length: for LMSTEP (Gauss-Newton model) the model value
// equals the least value over the ball of that radius; GQTSTP, whose move along an
// approximate eigenvector is accepted at (1 - EPSLON)^2 = 0.81 of the optimal reduction,
// reaches at least that, in the hard case too.
TEST(Steps, StepsAreOptimalForTheirLength) {
  Lcg g{23};
  for (int trial = 0; trial < 90; ++trial) {
    const int p = 2;
    double d[2] = {0.3 + std::fabs(g.next()), 0.3 + std::fabs(g.next())};
    double gr[2] = {g.next(), g.next()};
    double h[3] = {g.next(), g.next(), g.next()};   // packed (0,0), (1,0), (1,1)
    bool hard = trial % 3 == 2;
    if (hard) {   // smallest eigenvalue -1 along the first scaled axis, gradient orthogonal
      h[0] = -1.0 * d[0] * d[0];
      h[1] = 0.0;
      h[2] = 2.0 * d[1] * d[1];
      gr[0] = 0.0;
    }
    double a[3] = {h[0] / (d[0] * d[0]), h[1] / (d[0] * d[1]), h[2] / (d[1] * d[1])};
    double b[2] = {gr[0] / d[0], gr[1] / d[1]};
    std::vector<double> v(V_FIXED_LEN, 0.0), l(3), step(2), hw(h, h + 3);
    std::vector<int> iv(nl_liv(p), 0);
    DFAULT(iv.data(), v.data());
    v[V_RADIUS] = 0.1 + 0.05 * (trial % 30);
    std::vector<double> w0(p), w1(p), w2(p), w3(p), w4(p);
    double* const w[5] = {w0.data(), w1.data(), w2.data(), w3.data(), w4.data()};
    GQTSTP(d, gr, hw.data(), p, l.data(), step.data(), v.data(), w);
    double u0 = d[0] * step[0], u1 = d[1] * step[1];
    double qv = b[0] * u0 + b[1] * u1 + 0.5 * (a[0] * u0 * u0 + 2 * a[1] * u0 * u1 + a[2] * u1 * u1);
    double qs = tr_min_2d(a, b, std::hypot(u0, u1));
    EXPECT_LE(qv, 0.81 * qs + 1e-12) << (hard ? "hard case, " : "") << "trial " << trial;
  }
  // Gauss-Newton model from a 5 x 2 J: A = D^-1 J^T J D^-1.
  for (int trial = 0; trial < 30; ++trial) {
    const int n = 5, p = 2;
    std::vector<double> jm(n * p), r(n), d = {0.4 + std::fabs(g.next()), 0.4 + std::fabs(g.next())};
    for (double& x : jm) x = g.next();
    for (double& x : r) x = g.next();
    double jtj[3] = {0, 0, 0}, gr[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
      jtj[0] += jm[i] * jm[i];
      jtj[1] += jm[i] * jm[i + n];
      jtj[2] += jm[i + n] * jm[i + n];
      gr[0] += jm[i] * r[i];
      gr[1] += jm[i + n] * r[i];
    }
    std::vector<int> iv(nl_liv(p), 0);
    std::vector<double> rd(p), qraux(p), w(p), qtr = r, step(p), v(V_FIXED_LEN, 0.0);
    iv[IV_RANK] = QRFACT(n, n, p, jm.data(), rd.data(), qraux.data(), iv.data() + IV_IPIVOT, w.data());
    QAPPLY(n, n, p, jm.data(), qraux.data(), p, qtr.data());
    DFAULT(iv.data(), v.data());
    v[V_RADIUS] = 0.05 + 0.05 * trial;
    std::vector<double> tri(3), w1(p), w2(p), w3(p), w4(p);
    LMSTEP(d.data(), gr, iv.data(), jm.data(), n, p, qtr.data(), step.data(), v.data(), tri.data(),
           w1.data(), w2.data(), w3.data(), w4.data());
    double a[3] = {jtj[0] / (d[0] * d[0]), jtj[1] / (d[0] * d[1]), jtj[2] / (d[1] * d[1])};
    double b[2] = {gr[0] / d[0], gr[1] / d[1]};
    double u0 = d[0] * step[0], u1 = d[1] * step[1];
    double qv = b[0] * u0 + b[1] * u1 + 0.5 * (a[0] * u0 * u0 + 2 * a[1] * u0 * u1 + a[2] * u1 * u1);
    double qs = tr_min_2d(a, b, std::hypot(u0, u1));
    EXPECT_LE(qv, qs + 1e-9 * std::fabs(qs)) << "trial " << trial;
    EXPECT_NEAR(v[V_PREDUC], -qv, 1e-12 * (1 + std::fabs(qv)));
  }
}
