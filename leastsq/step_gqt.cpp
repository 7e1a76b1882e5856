// Trust-region step of the augmented model (GQTSTP).
//
// Quantities: g = J^T r the gradient of f = 1/2 ||r||^2, D the scale vector, Delta the trust
// radius V(8).  A step s is acceptable when
//     (1 + PHMNFC) Delta <= ||D s|| <= (1 + PHMXFC) Delta,
// or when it is the unconstrained minimiser of the model and lies inside (1 + PHMXFC) Delta
// (then V(5) = 0).  GQTSTP, like LMSTEP for the Gauss-Newton model, leaves V(2) = ||D s||, V(3)
// = ||D s|| of the full (Gauss-Newton or Newton) step (< 0 when not known), V(4) = g^T s, V(5)
// = the multiplier, V(6) = the predicted reduction of the full step, V(7) = the predicted
// reduction of s.
//
// GQTSTP: augmented model q(s) = f + g^T s + 1/2 s^T H s, H = J^T J + S possibly indefinite.
//   In scaled variables u = D s, A = D^-1 H D^-1, b = D^-1 g, the optimal locally constrained
//   step solves (A + alpha I) u = -b with A + alpha I positive semidefinite and alpha (||u|| -
//   Delta) = 0.  alpha is searched with Cholesky factorisations of A + alpha I: Newton steps on
//   1/||u(alpha)|| - 1/Delta inside a bracket from Gershgorin bounds, raising the lower bound
//   whenever a factorisation fails, and the hard case handled by a move along an approximate
//   eigenvector of the smallest eigenvalue.
#include <cmath>

#include "leastsq/iteration.hpp"
#include "leastsq/linalg.hpp"
#include "leastsq/machine.hpp"
#include "leastsq/slots.hpp"

namespace leastsq {

namespace {

inline int pk(int i, int k) { return i * (i + 1) / 2 + k; }

}  // namespace

// GQTSTP: locally constrained step for the augmented model.
//   d        on input: scale vector D (p)
//   g        on input: gradient (p)
//   h        on input: H = J^T J + S, packed symmetric (p(p+1)/2)
//   l        scratch: packed triangle, holds the last Cholesky factor
//   step     on output: the step s
//   v        on input: V(8) radius, V(5) previous multiplier, V(19) EPSLON, V(20), V(21);
//            on output: V(2)..V(7)
//   h        on input: H = J^T J + S, packed symmetric (p(p+1)/2); on output: the scaled
//            matrix A = D^-1 H D^-1
//   w        scratch: five p-vectors
void GQTSTP(const double* d, const double* g, double* h, int p, double* l, double* step,
            double* v, double* const w[5]) {
  const double delta = v[V_RADIUS];
  const double lo = (1.0 + v[V_PHMNFC]) * delta;
  const double hi = (1.0 + v[V_PHMXFC]) * delta;
  // The move along z is accepted when it gives at least (1 - EPSLON)^2 of the optimal
  // reduction; otherwise the search for alpha goes on (in the hard case z^T (A + alpha I) z
  // tends to 0 as alpha approaches minus the smallest eigenvalue, so the test is met).
  // Demanding more makes single steps better but the whole iteration worse on the certified
  // problems.
  const double hard_sigma = v[V_EPSLON];
  double* a = h;            // scaled in place
  double* b = w[0];         // scaled gradient
  double* u = w[1];         // scaled step
  double* q = w[2];         // L^-1 u, direction of negative curvature
  double* zz = w[3];        // approximate eigenvector
  double* t4 = w[4];        // scratch

  for (int i = 0; i < p; ++i) {
    b[i] = g[i] / d[i];
    for (int k = 0; k <= i; ++k) a[pk(i, k)] /= (d[i] * d[k]);
  }
  double bnorm = V2NORM(p, b);
  // Gershgorin bounds of the eigenvalues of A.
  double gl = HUGE_VAL, gu = -HUGE_VAL, mindiag = HUGE_VAL;
  for (int i = 0; i < p; ++i) {
    double off = 0.0;
    for (int k = 0; k < p; ++k)
      if (k != i) off += std::fabs(k < i ? a[pk(i, k)] : a[pk(k, i)]);
    double di = a[pk(i, i)];
    if (di - off < gl) gl = di - off;
    if (di + off > gu) gu = di + off;
    if (di < mindiag) mindiag = di;
  }
  double alphas = -mindiag;   // A + alpha I is not positive definite for alpha <= alphas
  double alo = 0.0;
  if (alo < alphas) alo = alphas;
  if (alo < bnorm / delta - gu) alo = bnorm / delta - gu;
  double ahi = bnorm / delta - gl;
  if (ahi < 0.0) ahi = 0.0;
  if (ahi < alo) ahi = alo;

  auto model = [&](const double* x) {   // b^T x + 1/2 x^T A x
    SLVMUL(p, t4, a, x);
    return DOTPRD(p, b, x) + 0.5 * DOTPRD(p, x, t4);
  };
  // Factor A + alpha I into l; returns 0 or the failing column; on failure raises alphas.
  auto factor = [&](double alpha) {
    for (int i = 0; i < p; ++i)
      for (int k = 0; k <= i; ++k) l[pk(i, k)] = a[pk(i, k)] + (i == k ? alpha : 0.0);
    int kf = LSQRT(p, l, l);
    if (kf != 0) {
      // v = [-L11^-T l_k; 1] gives v^T (A + alpha I) v = pivot residual <= 0.
      int k = kf - 1;
      double resid = l[pk(k, k)];
      for (int i = 0; i < k; ++i) t4[i] = l[pk(k, i)];
      for (int i = k - 1; i >= 0; --i) {
        double t = t4[i];
        for (int m = i + 1; m < k; ++m) t -= l[pk(m, i)] * q[m];
        q[i] = t / l[pk(i, i)];
      }
      double vn2 = 1.0;
      for (int i = 0; i < k; ++i) { q[i] = -q[i]; vn2 += q[i] * q[i]; }
      q[k] = 1.0;
      for (int i = k + 1; i < p; ++i) q[i] = 0.0;
      double bound = alpha - resid / vn2;
      if (bound > alphas) alphas = bound;
      if (alo < alphas) alo = alphas;
      if (ahi < alo) ahi = alo;
    }
    return kf;
  };
  auto solve_u = [&]() {   // u = -(L L^T)^-1 b
    LIVMUL(p, t4, l, b);
    LITVMU(p, u, l, t4);
    for (int i = 0; i < p; ++i) u[i] = -u[i];
  };

  double alpha = 0.0;
  bool have = false;        // u holds a step from a successful factorisation
  bool done = false;
  double un = 0.0;
  v[V_DST0] = -1.0;
  v[V_NREDUC] = 0.0;
  if (factor(0.0) == 0) {
    solve_u();
    un = V2NORM(p, u);
    v[V_DST0] = un;
    v[V_NREDUC] = -0.5 * DOTPRD(p, b, u);
    have = true;
    if (un <= hi) done = true;
    else if (alo < 0.0) alo = 0.0;
  }
  if (!done && bnorm == 0.0) {
    // No gradient: move to the boundary along the direction of negative curvature found by
    // the failed factorisation (q), or stay when A is positive definite.
    if (!have) {
      double qn = V2NORM(p, q);
      for (int i = 0; i < p; ++i) u[i] = q[i] * (delta / qn);
      un = delta;
      alpha = alphas > 0.0 ? alphas : 0.0;
    }
    done = true;
  }
  if (!done) {
    alpha = v[V_STPPAR];
    if (!(alpha > alo) || !(alpha < ahi)) alpha = alo;
    for (int it = 0; it < 50 && !done; ++it) {
      if (!(alpha > alphas) || alpha <= alo || alpha >= ahi) {
        double gm = std::sqrt(alo * ahi);
        alpha = (gm > 0.001 * ahi) ? gm : 0.001 * ahi;
        if (!(alpha > alphas)) alpha = alphas + 0.5 * (ahi - alphas);
      }
      if (factor(alpha) != 0) {
        if (ahi - alo <= 1e-14 * ahi) break;
        continue;
      }
      solve_u();
      have = true;
      un = V2NORM(p, u);
      if (un >= lo && un <= hi) { done = true; break; }
      LIVMUL(p, q, l, u);
      double qn = V2NORM(p, q);
      double anew = alpha + (un / qn) * (un / qn) * ((un - delta) / delta);
      if (un > hi) {
        if (alo < alpha) alo = alpha;
      } else {
        if (ahi > alpha) ahi = alpha;
        // Hard case: an approximate eigenvector z of the smallest eigenvalue of A + alpha I by
        // inverse iteration; if moving along it to the boundary changes the model little
        // compared with the curvature it carries, the step u + tau z is optimal enough.
        for (int i = 0; i < p; ++i) zz[i] = (i % 2 == 0) ? 1.0 : -1.0;
        for (int rep = 0; rep < 3; ++rep) {
          LIVMUL(p, t4, l, zz);
          LITVMU(p, zz, l, t4);
          double zn = V2NORM(p, zz);
          if (!(zn > 0.0) || !std::isfinite(zn)) break;
          for (int i = 0; i < p; ++i) zz[i] /= zn;
        }
        // ||L^T z||^2 = z^T (A + alpha I) z
        double zaz = 0.0;
        for (int k = 0; k < p; ++k) {
          double t = 0.0;
          for (int i = k; i < p; ++i) t += l[pk(i, k)] * zz[i];
          zaz += t * t;
        }
        if (alpha - zaz > alphas) alphas = alpha - zaz;
        if (alo < alphas) alo = alphas;
        double utz = DOTPRD(p, u, zz);
        double disc = std::sqrt(utz * utz + (delta - un) * (delta + un));
        double tau1 = -utz + disc, tau2 = -utz - disc;
        for (int i = 0; i < p; ++i) q[i] = u[i] + tau1 * zz[i];
        double m1 = model(q);
        for (int i = 0; i < p; ++i) q[i] = u[i] + tau2 * zz[i];
        double m2 = model(q);
        double tau = (m1 <= m2) ? tau1 : tau2;
        double lu2 = 0.0;   // ||L^T u||^2
        for (int k = 0; k < p; ++k) {
          double t = 0.0;
          for (int i = k; i < p; ++i) t += l[pk(i, k)] * u[i];
          lu2 += t * t;
        }
        if (tau * tau * zaz <= hard_sigma * (2.0 - hard_sigma) * (lu2 + alpha * delta * delta)) {
          for (int i = 0; i < p; ++i) u[i] += tau * zz[i];
          un = V2NORM(p, u);
          done = true;
          break;
        }
      }
      alpha = anew;
      if (ahi - alo <= 1e-14 * ahi) break;
    }
    if (!done) {
      // The search stopped on its bracket or its iteration count: put the last step on the
      // radius (shorten it, or extend it along the approximate eigenvector).
      if (have && un > hi) {
        for (int i = 0; i < p; ++i) u[i] *= delta / un;
      } else if (have) {
        double utz = DOTPRD(p, u, zz);
        double tau = -utz + std::sqrt(utz * utz + (delta - un) * (delta + un));
        for (int i = 0; i < p; ++i) u[i] += tau * zz[i];
      } else {
        for (int i = 0; i < p; ++i) u[i] = -b[i] * (delta / bnorm);
      }
      un = V2NORM(p, u);
    }
  }
  for (int i = 0; i < p; ++i) step[i] = u[i] / d[i];
  v[V_DSTNRM] = un;
  v[V_GTSTEP] = DOTPRD(p, b, u);
  v[V_PREDUC] = -model(u);
  v[V_STPPAR] = (done && alpha == 0.0 && un <= hi && v[V_DST0] >= 0.0 && un == v[V_DST0])
                    ? 0.0
                    : alpha;
}

}  // namespace leastsq
