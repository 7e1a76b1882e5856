// Updates between iterations: the scale vector D from the columns of J (DUPDAT) and the
// sized secant approximation S of the second-order term of the Hessian (SLUPDT).
#include <cmath>

#include "leastsq/iteration.hpp"
#include "leastsq/linalg.hpp"
#include "leastsq/slots.hpp"

namespace leastsq {

namespace {
inline int pk(int i, int k) { return i * (i + 1) / 2 + k; }
}

// DUPDAT: D(i) = max(DFAC D(i), t_i), t_i = sqrt(||J_i||^2 + S_ii) (S_ii > 0) or ||J_i||,
// raised to max(D0(i), JTOL(i)) when below JTOL(i).
void DUPDAT(double* d, const int* iv, const double* j, int nn, int n, int p, const double* s,
            double* v, const VLayout& lay) {
  (void)iv;
  const double dfac = v[V_DFAC];
  const double* jtol = v + lay.jtol;
  const double* d0 = v + lay.d0;
  for (int i = 0; i < p; ++i) {
    double t = V2NORM(n, j + (long)i * nn);
    double sii = s[pk(i, i)];
    if (sii > 0.0) t = std::sqrt(t * t + sii);
    if (t < jtol[i]) t = (d0[i] > jtol[i]) ? d0[i] : jtol[i];
    double keep = dfac * d[i];
    d[i] = (keep > t) ? keep : t;
  }
}

// SLUPDT: sized secant update of the packed S with step s, y = g+ - J-^T r+ and
// z = g+ - g- (wchmtd):
//   size = min(1, |s^T y| / |s^T S s|)  (1 when |s^T S s| <= |s^T y|),
//   w = wscale z / s^T z,  wscale = min(1, |s^T z| / (cosmin ||s|| ||z||)),
//   u = t w + y - size S s,  t = 1/2 (size s^T S s - s^T y),
//   S <- size S + u w^T + w u^T.
// u and w are scratch (p entries); *wscale receives the factor used.
void SLUPDT(double* s, double cosmin, int p, const double* step, double* u, double* w,
            const double* wchmtd, double* wscale, const double* y) {
  SLVMUL(p, u, s, step);
  double sdot = DOTPRD(p, step, u);   // s^T S s
  double sty = DOTPRD(p, step, y);
  double sz = DOTPRD(p, step, wchmtd);
  double sized = 1.0;
  if (std::fabs(sdot) > std::fabs(sty)) sized = std::fabs(sty / sdot);
  double denom = cosmin * V2NORM(p, step) * V2NORM(p, wchmtd);
  double ws = 1.0;
  if (denom > 0.0) {
    ws = std::fabs(sz) / denom;
    if (ws > 1.0) ws = 1.0;
  }
  *wscale = ws;
  double t = 0.5 * (sized * sdot - sty);
  for (int i = 0; i < p; ++i) {
    w[i] = (sz != 0.0) ? (ws / sz) * wchmtd[i] : 0.0;
  }
  for (int i = 0; i < p; ++i) u[i] = t * w[i] + y[i] - sized * u[i];
  for (int i = 0; i < p; ++i)
    for (int k = 0; k <= i; ++k)
      s[pk(i, k)] = sized * s[pk(i, k)] + u[i] * w[k] + w[i] * u[k];
}

}  // namespace leastsq
