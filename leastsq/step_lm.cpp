// Trust-region step of the Gauss-Newton model (LMSTEP).
//
// Quantities: g = J^T r the gradient of f = 1/2 ||r||^2, D the scale vector, Delta the trust
// radius V(8).  A step s is acceptable when
//     (1 + PHMNFC) Delta <= ||D s|| <= (1 + PHMXFC) Delta,
// or when it is the unconstrained minimiser of the model and lies inside (1 + PHMXFC) Delta
// (then V(5) = 0).  LMSTEP, like GQTSTP for the augmented model, leaves V(2) = ||D s||, V(3) =
// ||D s|| of the full (Gauss-Newton or Newton) step (< 0 when not known), V(4) = g^T s, V(5) =
// the multiplier, V(6) = the predicted reduction of the full step, V(7) = the predicted
// reduction of s.
//
// LMSTEP: Gauss-Newton model q(s) = f + g^T s + 1/2 ||J s||^2.  The Levenberg-Marquardt step
//   s(mu) = -(J^T J + mu D^T D)^-1 g is computed from J P = Q R as the least-squares solution
//   of [R; sqrt(mu) D P] z = -[Q^T r; 0], z = P^T s, by Givens rotations; mu is found by
//   safeguarded Newton steps on the secular equation phi(mu) = ||D s(mu)|| - Delta, with
//   the bracket [mu_lo, mu_hi] kept from the Newton lower bound and ||D^-1 g|| / Delta.
#include <cmath>

#include "leastsq/iteration.hpp"
#include "leastsq/linalg.hpp"
#include "leastsq/machine.hpp"
#include "leastsq/slots.hpp"

namespace leastsq {

namespace {

inline int pk(int i, int k) { return i * (i + 1) / 2 + k; }

// Solves [T; diag(sd0)] z = -[c; 0] in the least-squares sense where T is the p x p upper
// triangle of R (column-major, leading dimension nn) and sd0[k] the diagonal entries of the
// extra rows (0 allowed).  On return z holds the solution, tri (packed lower triangle of the
// transposed factor: element (col, row) of the upper factor at pk(col,row)) the triangular
// factor S of the augmented system (S^T S = R^T R + diag(sd0)^2), used for the Newton
// correction.  c and sd are scratch (p entries each); rank limits the solve when the
// augmented factor is singular.
void augmented_solve(int p, const double* r, int nn, const double* sd0, const double* qtr,
                     double* tri, double* z, double* c, double* sd) {
  for (int k = 0; k < p; ++k) {
    for (int i = 0; i <= k; ++i) tri[pk(k, i)] = r[i + (long)k * nn];   // S(i,k) upper
    c[k] = qtr[k];
  }
  auto S = [&](int i, int k) -> double& { return tri[pk(k, i)]; };     // i <= k
  for (int k = 0; k < p; ++k) {
    if (sd0[k] == 0.0) continue;
    for (int i = k; i < p; ++i) sd[i] = 0.0;
    sd[k] = sd0[k];
    double qtbpj = 0.0;
    for (int l = k; l < p; ++l) {
      if (sd[l] == 0.0) continue;
      double cs, sn;
      if (std::fabs(S(l, l)) < std::fabs(sd[l])) {
        double cotan = S(l, l) / sd[l];
        sn = 0.5 / std::sqrt(0.25 + 0.25 * cotan * cotan);
        cs = sn * cotan;
      } else {
        double tn = sd[l] / S(l, l);
        cs = 0.5 / std::sqrt(0.25 + 0.25 * tn * tn);
        sn = cs * tn;
      }
      S(l, l) = cs * S(l, l) + sn * sd[l];
      double t = cs * c[l] + sn * qtbpj;
      qtbpj = -sn * c[l] + cs * qtbpj;
      c[l] = t;
      for (int i = l + 1; i < p; ++i) {
        double t2 = cs * S(l, i) + sn * sd[i];
        sd[i] = -sn * S(l, i) + cs * sd[i];
        S(l, i) = t2;
      }
    }
  }
  // Back substitution S z = -c; a zero diagonal ends the usable part (z = 0 beyond it).
  int nsing = p;
  for (int k = 0; k < p; ++k)
    if (S(k, k) == 0.0 && nsing == p) nsing = k;
  for (int k = nsing; k < p; ++k) z[k] = 0.0;
  for (int k = nsing - 1; k >= 0; --k) {
    double t = -c[k];
    for (int i = k + 1; i < nsing; ++i) t -= S(k, i) * z[i];
    z[k] = t / S(k, k);
  }
}

// Solves S^T w = y for the upper factor stored as in augmented_solve (forward substitution).
void upper_t_solve(int p, const double* tri, double* w) {
  for (int k = 0; k < p; ++k) {
    double t = w[k];
    for (int i = 0; i < k; ++i) t -= tri[pk(k, i)] * w[i];
    w[k] = tri[pk(k, k)] != 0.0 ? t / tri[pk(k, k)] : 0.0;
  }
}

}  // namespace

// LMSTEP: Levenberg-Marquardt step for the Gauss-Newton model.
//   d        on input: scale vector D (p)
//   g        on input: gradient J^T r (p)
//   iv       on input: IV(61..) column pivots and IV(32) the rank of the factorisation
//   r, nn    on input: R of J P = Q R in the upper triangle of the n x p array r
//   qtr      on input: the first p entries of Q^T r
//   step     on output: the step s (p)
//   v        on input: V(8) radius, V(5) previous multiplier, V(20), V(21) the band;
//            on output: V(2)..V(7)
//   tri, w1..w4  scratch (packed triangle, four p-vectors)
void LMSTEP(const double* d, const double* g, const int* iv, const double* r, int nn, int p,
            const double* qtr, double* step, double* v, double* tri, double* w1, double* w2,
            double* w3, double* w4) {
  const int* ipiv = iv + IV_IPIVOT;
  const int rank = iv[IV_RANK];
  const double delta = v[V_RADIUS];
  const double lo = (1.0 + v[V_PHMNFC]) * delta;
  const double hi = (1.0 + v[V_PHMXFC]) * delta;
  const double dwarf = mach_tiny();
  double* z = w1;    // z = P^T s
  double* dp = w2;   // D in pivoted order
  double* c = w3;
  double* sd = w4;
  for (int k = 0; k < p; ++k) dp[k] = d[ipiv[k] - 1];

  // Gauss-Newton (basic) step: R11 z1 = -qtr(1..rank), z2 = 0.
  for (int k = 0; k < p; ++k) z[k] = 0.0;
  for (int k = rank - 1; k >= 0; --k) {
    double t = -qtr[k];
    for (int i = k + 1; i < rank; ++i) t -= r[k + (long)i * nn] * z[i];
    z[k] = t / r[k + (long)k * nn];
  }
  double dxn = 0.0;
  for (int k = 0; k < p; ++k) c[k] = dp[k] * z[k];
  dxn = V2NORM(p, c);
  double nred = 0.5 * DOTPRD(rank, qtr, qtr);
  v[V_NREDUC] = nred;
  v[V_DST0] = (rank == p) ? dxn : -1.0;

  double mu = 0.0;
  bool done = !(dxn > hi) && std::isfinite(dxn);
  if (!done) {
    // Bracket for mu.
    double mulo = 0.0;
    if (rank == p && dxn > 0.0) {
      for (int k = 0; k < p; ++k) c[k] = dp[k] * (dp[k] * z[k] / dxn);
      // R^T c' = c  (R upper: forward substitution)
      for (int k = 0; k < p; ++k) {
        double t = c[k];
        for (int i = 0; i < k; ++i) t -= r[i + (long)k * nn] * c[i];
        c[k] = t / r[k + (long)k * nn];
      }
      double t = V2NORM(p, c);
      mulo = ((dxn - delta) / delta) / t / t;
      if (!(mulo > 0.0) || !std::isfinite(mulo)) mulo = 0.0;
    }
    for (int k = 0; k < p; ++k) c[k] = g[ipiv[k] - 1] / dp[k];
    double gnorm = V2NORM(p, c);
    v[V_DGNORM] = gnorm;
    double muhi = gnorm / delta;
    if (muhi == 0.0) muhi = dwarf / (delta < 0.1 ? delta : 0.1);
    mu = v[V_STPPAR];
    if (mu < mulo) mu = mulo;
    if (mu > muhi) mu = muhi;
    if (mu == 0.0 && dxn > 0.0 && std::isfinite(dxn)) mu = gnorm / dxn;
    for (int it = 0; it < 40; ++it) {
      if (!(mu > 0.0) || !std::isfinite(mu)) mu = (0.001 * muhi > dwarf) ? 0.001 * muhi : dwarf;
      double sq = std::sqrt(mu);
      for (int k = 0; k < p; ++k) sd[k] = sq * dp[k];
      // sd is consumed as the diagonal; augmented_solve needs a second scratch for the
      // rotated row, so the rotated row reuses c after copying the diagonal into step.
      for (int k = 0; k < p; ++k) step[k] = sd[k];
      augmented_solve(p, r, nn, step, qtr, tri, z, c, sd);
      for (int k = 0; k < p; ++k) c[k] = dp[k] * z[k];
      dxn = V2NORM(p, c);
      double fp = dxn - delta;
      if ((dxn >= lo && dxn <= hi) || !std::isfinite(dxn)) break;
      for (int k = 0; k < p; ++k) c[k] = dp[k] * (dp[k] * z[k] / dxn);
      upper_t_solve(p, tri, c);
      double t = V2NORM(p, c);
      double corr = ((fp / delta) / t) / t;
      if (fp > 0.0 && mu > mulo) mulo = mu;
      if (fp < 0.0 && mu < muhi) muhi = mu;
      double next = mu + corr;
      if (next < mulo) next = mulo;
      if (!(next < muhi) && fp < 0.0) next = 0.5 * (mulo + muhi);
      if (muhi - mulo <= 4.0 * mach_eps() * muhi && it > 0) {
        mu = next;
        break;
      }
      mu = next;
    }
    // A search that did not land in the band (only under extreme scaling) keeps the direction
    // of the last step and puts it on the radius.
    if (std::isfinite(dxn) && dxn > 0.0 && !(dxn >= lo && dxn <= hi)) {
      double f = delta / dxn;
      for (int k = 0; k < p; ++k) z[k] *= f;
      dxn = delta;
    }
  }
  // s = P z; w = R z gives J s up to Q, so g^T s = qtr^T w and ||J s|| = ||w||.
  for (int k = 0; k < p; ++k) step[ipiv[k] - 1] = z[k];
  for (int k = 0; k < p; ++k) {
    double t = 0.0;
    for (int i = k; i < p; ++i) t += r[k + (long)i * nn] * z[i];
    c[k] = t;
  }
  double gts = DOTPRD(p, qtr, c);
  double jsn2 = DOTPRD(p, c, c);
  v[V_DSTNRM] = dxn;
  v[V_GTSTEP] = gts;
  v[V_STPPAR] = done ? 0.0 : mu;
  v[V_PREDUC] = -(gts + 0.5 * jsn2);
}

}  // namespace leastsq
