// Covariance of the estimates after convergence (reverse communication, like the iteration).
//
// With sigma^2 = 2 f / max(1, n - p):
//   request -3 (and any |request| >= 3):  sigma^2 (J^T J)^-1 from J P = Q R:
//       (J^T J)^-1 = P R^-1 R^-T P^T, no evaluation needed;
//   request -2:  sigma^2 H^-1,
//   request -1:  sigma^2 H^-1 (J^T J) H^-1,
// where H is the finite-difference Hessian of f from function values,
//   H_ii = [f(x + h_i e_i) - 2 f(x) + f(x - h_i e_i)] / h_i^2,
//   H_ij = [f(x + h_i e_i + h_j e_j) - f(x + h_i e_i) - f(x + h_j e_j) + f(x)] / (h_i h_j),
// h_i = DLTFDC max(1/D_i, |x_i|) with the sign of x_i: DLTFDC = eps^(1/3) balances the
// truncation error O(h^2) of the differences against their rounding error O(eps f / h^2).
// p(p+3)/2 evaluations are requested.  A difference point whose residuals cannot be used is
// tried once more with its step replaced by -1/2 of itself (for a diagonal point; the second
// difference is then formed for the unequal spacing); if that fails, or a pair point fails,
// the covariance is abandoned with IV(26) = -2.  A Hessian that is not positive definite, or
// a J too singular for (J^T J)^-1, gives IV(26) = -1.
//
// A positive request (Hessian from gradient differences) is served by the function-value
// form of the same variant, since this engine never has gradients of its own.
#include <cmath>

#include "leastsq/iteration.hpp"
#include "leastsq/linalg.hpp"
#include "leastsq/machine.hpp"
#include "leastsq/slots.hpp"

namespace leastsq {

namespace {

inline int pk(int i, int k) { return i * (i + 1) / 2 + k; }

// Indices (i, j), i < j, of pair number `idx` (0-based) in the order (0,1), (0,2), ...
void pair_of(int p, int idx, int* pi, int* pj) {
  for (int i = 0; i < p; ++i) {
    int cnt = p - 1 - i;
    if (idx < cnt) {
      *pi = i;
      *pj = i + 1 + idx;
      return;
    }
    idx -= cnt;
  }
  *pi = *pj = 0;
}

// y = A t with A = J^T J = P R^T R P^T, R in the upper triangle of j.
void jtj_times(const double* j, int nn, int n, int p, const int* ipiv, const double* t,
               double* y, double* w) {
  int kmax = n < p ? n : p;
  for (int a = 0; a < p; ++a) w[a] = 0.0;
  for (int i = 0; i < kmax; ++i) {   // w = R P^T t
    double s = 0.0;
    for (int a = i; a < p; ++a) s += j[i + (long)a * nn] * t[ipiv[a] - 1];
    w[i] = s;
  }
  for (int a = 0; a < p; ++a) {      // y = P R^T w
    double s = 0.0;
    for (int i = 0; i <= a && i < kmax; ++i) s += j[i + (long)a * nn] * w[i];
    y[ipiv[a] - 1] = s;
  }
}

void finish(int* iv, double* v, double* x, const VLayout& L, int p) {
  const double* x0 = v + L.x0;
  for (int k = 0; k < p; ++k) x[k] = x0[k];
  iv[IV_MODE] = 0;
  iv[IV_REQ] = REQ_DONE;
}

void scale_cov(double* c, int p, double f, int n) {
  int dof = n - p;
  if (dof < 1) dof = 1;
  double sig2 = 2.0 * f / dof;
  for (int k = 0; k < p * (p + 1) / 2; ++k) c[k] *= sig2;
}

// Puts x at the current difference point (IV(28) = point number) with the steps of V(47),
// V(48), and asks for f there.
void request_point(int* iv, double* v, double* x, const VLayout& L, int p) {
  const double* x0 = v + L.x0;
  for (int k = 0; k < p; ++k) x[k] = x0[k];
  int k = iv[IV_MODE];
  if (k <= 2 * p) {
    x[(k - 1) / 2] += v[V_COVH1];
  } else {
    int i, jj;
    pair_of(p, k - 2 * p - 1, &i, &jj);
    x[i] += v[V_COVH1];
    x[jj] += v[V_COVH2];
  }
  iv[IV_NFCALL] += 1;
  iv[IV_NFCOV] += 1;
  iv[IV_REQ] = REQ_R;
}

// Default steps of point k.
void point_steps(int* iv, double* v, const VLayout& L, int p) {
  int k = iv[IV_MODE];
  const double* h = v + L.w1;   // plus steps as finally used
  const double* hs = v + L.w4;  // nominal steps
  if (k <= 2 * p) {
    int i = (k - 1) / 2;
    v[V_COVH1] = ((k - 1) % 2 == 0) ? hs[i] : -hs[i];
  } else {
    int i, jj;
    pair_of(p, k - 2 * p - 1, &i, &jj);
    v[V_COVH1] = h[i];
    v[V_COVH2] = h[jj];
  }
}

}  // namespace

void COVCLC(int covirc, const double* d, int* iv, double* j, int nn, int n, int p, double* r,
            double* v, double* x) {
  (void)r;
  const VLayout L = nl_layout(p, n);
  int req = covirc > 0 ? -covirc : covirc;
  double* c = v + L.cmat;
  double* lm = v + L.lmat;
  const int* ipiv = iv + IV_IPIVOT;

  if (req <= -3 || req == 0) {
    iv[IV_REQ] = REQ_DONE;
    if (iv[IV_QRFAIL] != 0) {
      iv[IV_COVMAT] = -1;
      return;
    }
    // lm = R^T (packed lower), then R^-T, then (R^T R)^-1 = R^-1 R^-T.
    for (int i = 0; i < p; ++i)
      for (int k = 0; k <= i; ++k) lm[pk(i, k)] = j[k + (long)i * nn];
    LINVRT(p, lm, lm);
    LTSQAR(p, lm, lm);
    for (int a = 0; a < p; ++a)
      for (int b = 0; b <= a; ++b) {
        int ia = ipiv[a] - 1, ib = ipiv[b] - 1;
        int hi = ia > ib ? ia : ib, lo = ia > ib ? ib : ia;
        c[pk(hi, lo)] = lm[pk(a, b)];
      }
    scale_cov(c, p, v[V_F], n);
    iv[IV_COVMAT] = L.cmat + 1;
    return;
  }

  double* h = v + L.w1;    // plus steps as used
  double* fp = v + L.w2;   // f at the plus points
  double* hs = v + L.w4;   // nominal steps
  double* x0 = v + L.x0;
  int npts = p * (p + 3) / 2;

  if (iv[IV_MODE] <= 0) {
    v[V_COVF] = v[V_F];
    for (int k = 0; k < p; ++k) {
      x0[k] = x[k];
      double t = 1.0 / d[k];
      if (std::fabs(x[k]) > t) t = std::fabs(x[k]);
      t *= v[V_DLTFDC];
      hs[k] = (x[k] < 0.0) ? -t : t;
      h[k] = hs[k];
    }
    iv[IV_COVTRY] = 0;
    iv[IV_MODE] = 1;
    point_steps(iv, v, L, p);
    request_point(iv, v, x, L, p);
    return;
  }

  int k = iv[IV_MODE];
  if (iv[IV_TOOBIG] != 0) {
    if (iv[IV_COVTRY] == 0 && k <= 2 * p) {
      iv[IV_COVTRY] = 1;
      v[V_COVH1] = -0.5 * v[V_COVH1];
      request_point(iv, v, x, L, p);
      return;
    }
    iv[IV_COVMAT] = -2;
    finish(iv, v, x, L, p);
    return;
  }
  double f0 = v[V_COVF];
  double f = v[V_F];
  if (k <= 2 * p) {
    int i = (k - 1) / 2;
    if ((k - 1) % 2 == 0) {
      h[i] = v[V_COVH1];
      fp[i] = f;
    } else {
      double a = h[i], b = v[V_COVH1];
      c[pk(i, i)] = 2.0 * ((fp[i] - f0) / a - (f - f0) / b) / (a - b);
    }
  } else {
    int i, jj;
    pair_of(p, k - 2 * p - 1, &i, &jj);
    c[pk(jj, i)] = (f - fp[i] - fp[jj] + f0) / (h[i] * h[jj]);
  }
  iv[IV_COVTRY] = 0;
  iv[IV_MODE] = k + 1;
  v[V_F] = f0;
  if (k + 1 <= npts) {
    point_steps(iv, v, L, p);
    request_point(iv, v, x, L, p);
    return;
  }

  // All points done: H is in c.
  if (LSQRT(p, lm, c) != 0) {
    iv[IV_COVMAT] = -1;
    finish(iv, v, x, L, p);
    return;
  }
  LINVRT(p, lm, lm);
  LTSQAR(p, lm, lm);   // lm = H^-1
  if (req == -2) {
    for (int t = 0; t < p * (p + 1) / 2; ++t) c[t] = lm[t];
  } else {
    double* col = v + L.w1;
    double* u = v + L.w2;
    double* w = v + L.w3;
    double* out = v + L.w4;
    for (int jc = 0; jc < p; ++jc) {
      for (int a = 0; a < p; ++a) col[a] = (a >= jc) ? lm[pk(a, jc)] : lm[pk(jc, a)];
      jtj_times(j, nn, n, p, ipiv, col, u, w);
      SLVMUL(p, out, lm, u);
      for (int a = jc; a < p; ++a) c[pk(a, jc)] = out[a];
    }
  }
  scale_cov(c, p, f0, n);
  iv[IV_COVMAT] = L.cmat + 1;
  finish(iv, v, x, L, p);
}

}  // namespace leastsq
