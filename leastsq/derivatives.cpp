// Forward-difference derivatives of the model (NLDRVN).
//
// Derivative matrix (NLDRVN): for unfixed parameter j (column k),
//     h = sign(PAR_j) STP_j max(1/|D_k|, |PAR_j|)   (rounded so that PAR_j + h - PAR_j = h),
//     J(i,k) = (r_i(PAR + h e_j) - r_i(PAR)) / h,   r_i = sqrt(WT_i) (y_i - f_i),
// the derivative of the weighted residuals that the fit minimises.  Each evaluation carries its
// own weights: a model function may revise WT in every call (relative weights 1/f^2), and then
// r(PAR + h e_j) uses the weights of the shifted evaluation and r(PAR) those of the base point.
// Where the shifted evaluation leaves WT_i as it was, the row is the fixed-weight quotient
//     J(i,k) = sqrt(WT_i) (f_i(PAR) - f_i(PAR + h e_j)) / h,
// the same value computed the same way, so fits with fixed weights are unchanged to the bit.
// With the done flag the matrix is the plain derivative of -f (w_i = 1).  Before every shifted
// evaluation WT is reset to the weights of the base point, and on return it holds them again,
// so the weights always belong to PAR.
#include <cmath>

#include "leastsq/derivatives.hpp"

namespace leastsq {

namespace {
inline double sgn(double x) { return x >= 0.0 ? 1.0 : -1.0; }
}  // namespace

int NLDRVN(const ModelFunction& mdl, int done, const int* ifixd, double* par, int npar,
           const double* xm, int n, int m, int ixm, const double* y, const double* pv,
           const double* r0, double* d, int weight, double* wt, double* w0, const double* stp,
           const double* scl, int npare) {
  // Column k receives the model at the shifted parameters first and is then turned into the
  // difference quotient in place.
  for (int i = 0; i < n; ++i) w0[i] = wt[i];
  const bool weighted = weight && !done;
  int k = 0;
  int ok = 1;
  for (int j = 0; j < npar; ++j) {
    if (ifixd[j] != 0) continue;
    double pj = par[j];
    double s = sgn(pj);
    double dk = scl[k];
    double h;
    if (dk != 0.0) {
      double t = 1.0 / std::fabs(dk);
      if (std::fabs(pj) > t) t = std::fabs(pj);
      h = s * stp[j] * t;
    } else if (pj != 0.0) {
      h = s * stp[j] * std::fabs(pj);
    } else {
      h = stp[j];
    }
    h = (pj + h) - pj;
    double* col = d + (long)k * n;
    par[j] = pj + h;
    mdl(par, npar, xm, n, m, ixm, col, wt);
    par[j] = pj;
    for (int i = 0; i < n; ++i) {
      if (!weighted)
        col[i] = (pv[i] - col[i]) / h;
      else if (wt[i] == w0[i])
        col[i] = std::sqrt(wt[i]) * (pv[i] - col[i]) / h;
      else
        col[i] = (std::sqrt(wt[i]) * (y[i] - col[i]) - r0[i]) / h;
      if (!std::isfinite(col[i])) ok = 0;
      wt[i] = w0[i];
    }
    ++k;
  }
  (void)npare;   // the columns follow the unfixed parameters; npare of them are filled
  return ok;
}

}  // namespace leastsq
