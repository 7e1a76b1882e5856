// The final statistics of a fit (NLCMP, FITEXT) and the end of the fit (NLFIN): the final
// report and the record of the fit for its observer.
#include <cmath>

#include "leastsq/checks.hpp"
#include "leastsq/controller.hpp"
#include "leastsq/derivatives.hpp"
#include "leastsq/linalg.hpp"
#include "leastsq/machine.hpp"
#include "leastsq/reports.hpp"
#include "leastsq/slots.hpp"

namespace leastsq {

namespace {

FinalObserver g_observer = nullptr;

// FITEXT: the fit is exact when 10 eps > sqrt(RSS / YSS) (sqrt(RSS) when YSS = 0).
int FITEXT(double rss, double yss) {
  double ratio = (yss > 0.0) ? rss / yss : rss;
  return (10.0 * mach_eps() > std::sqrt(ratio)) ? 1 : 0;
}

// NLCMP: the final statistics into st, with SDPV and SDRES in the two n-vectors of V that
// the iteration no longer needs (filled with the not-computed value first).
void NLCMP(Fit& f, FinalState& st) {
  const int n = f.n, p = f.npare;
  const double huge = mach_huge();
  int* iv = f.iv;
  double* v = f.v;
  VLayout L = nl_layout(p, n);
  double* sdpv = v + L.rlstgd;
  double* sdres = v + L.qtr;
  for (int i = 0; i < n; ++i) {
    sdpv[i] = huge;
    sdres[i] = huge;
  }
  st.sdpv = sdpv;
  st.sdres = sdres;
  // Residuals at the estimates, unweighted.
  for (int i = 0; i < n; ++i) f.res[i] = f.y[i] - f.pv[i];
  // Degrees of freedom, residual sum of squares and residual standard deviation.
  st.ndf = f.nnzw - p;
  st.rss = 2.0 * v[V_F];
  st.rsd = (st.ndf > 0) ? std::sqrt(st.rss / st.ndf) : 0.0;
  // Weighted sum of squares of y about its weighted mean.
  double sw = 0.0, swy = 0.0, swy2 = 0.0;
  for (int i = 0; i < n; ++i) {
    sw += f.wt[i];
    swy += f.wt[i] * f.y[i];
    swy2 += f.wt[i] * f.y[i] * f.y[i];
  }
  st.yss = (sw > 0.0) ? swy2 - swy * swy / sw : 0.0;
  if (st.yss < 0.0) st.yss = 0.0;
  // Exact fit.
  st.exact = FITEXT(st.rss, st.yss);
  // Condition number from the diagonal of the last triangular factor.
  const double* rd = v + L.rd;
  st.cond = (rd[p - 1] != 0.0) ? std::fabs(rd[0] / rd[p - 1]) : huge;
  double* vcv = (iv[IV_COVMAT] > 0) ? v + iv[IV_COVMAT] - 1 : nullptr;
  st.vcv = vcv;
  // Nothing more after an error or warning.
  if (g_errchk.code != ERRCHK_NONE) return;
  // Rescale to the nonzero-weight observations.
  if (n != f.nnzw && vcv != nullptr) {
    double fac = (st.ndf > 0) ? (double)(n - p) / st.ndf : (double)(n - p);
    for (int k = 0; k < p * (p + 1) / 2; ++k) vcv[k] *= fac;
  }
  // Standard deviations of the predicted values (rows of the final, unweighted derivative
  // matrix) and standardized residuals.
  if (st.ndf >= 1 && !st.exact && vcv != nullptr) {
    double* row = v + L.w1;
    double* tmp = v + L.w2;
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < p; ++k) row[k] = f.j[i + (long)k * n];
      SLVMUL(p, tmp, vcv, row);
      double q = DOTPRD(p, row, tmp);
      sdpv[i] = std::sqrt(q > 0.0 ? q : 0.0);
      double w = f.wt[i];
      if (w == 0.0) continue;
      double dd = st.rsd * st.rsd / w - sdpv[i] * sdpv[i];
      if (dd > 0.0) {
        sdres[i] = f.res[i] / std::sqrt(dd);
      } else {
        sdres[i] = huge;
        g_errchk.code = ERRCHK_SDRES;
        f.iskull[COND_SET] = 1;
        f.iskull[COND_SDRES] = 1;
      }
    }
  }
}

}  // namespace

// NLFIN: the statistics, then the record of the fit for the final report.
void NLFIN(Fit& f) {
  FinalState st{};
  NLCMP(f, st);
  // The final report, when an error is pending or any of print flags 3 to 5 is set.
  if (g_errchk.code != ERRCHK_NONE || g_rpt.flags[PRINT_FIT_TABLE] != 0 ||
      g_rpt.flags[PRINT_RESIDUAL_PLOTS] != 0 || g_rpt.flags[PRINT_ESTIMATES] != 0) {
    // SDPV and SDRES live in V (NLCMP); the short report marks them not computed.
    const VLayout L = nl_layout(f.npare, f.n);
    FinalReport fr{};
    fr.y = f.y;
    fr.wt = f.wt;
    fr.xm = f.xm;
    fr.n = f.n;
    fr.m = f.m;
    fr.ixm = f.ixm;
    fr.nnzw = f.nnzw;
    fr.par = f.par;
    fr.npar = f.npar;
    fr.ifixed = f.ifixd;
    fr.npare = f.npare;
    fr.res = f.res;
    fr.pv = f.pv;
    fr.sdpv = f.v + L.rlstgd;
    fr.sdres = f.v + L.qtr;
    fr.vcv = st.vcv;
    fr.covtype = f.covtype;
    fr.ndf = st.ndf;
    fr.rss = st.rss;
    fr.rsd = st.rsd;
    fr.yss = st.yss;
    fr.cond = st.cond;
    fr.exact = st.exact;
    fr.code = g_errchk.code;
    for (int k = 0; k < COND_COUNT; ++k) fr.flags[k] = f.iskull[k];
    fr.p3 = g_rpt.flags[PRINT_FIT_TABLE];
    fr.p4 = g_rpt.flags[PRINT_RESIDUAL_PLOTS];
    fr.p5 = g_rpt.flags[PRINT_ESTIMATES];
    NLOUT(report_out(), fr);
  }
  if (g_observer == nullptr) return;
  const int n = f.n, p = f.npare;
  int* iv = f.iv;
  double* v = f.v;
  st.stop = iv[IV_REQ];
  st.niter = iv[IV_NITER];
  st.nfcall = iv[IV_NFCALL];
  st.nfcov = iv[IV_NFCOV];
  st.covmat = iv[IV_COVMAT];
  st.covtype = f.covtype;
  st.n = n;
  st.npare = p;
  st.nnzw = f.nnzw;
  st.pv = f.pv;
  st.stp = f.stp;
  st.d = v + iv[IV_DSTART] - 1;
  st.neta = g_stpcnt_neta;
  st.mxiter = iv[IV_MXITER];
  st.mxfcal = iv[IV_MXFCAL];
  st.covreq = iv[IV_COVREQ];
  st.dtype = iv[IV_DTYPE];
  st.rfctol = v[V_RFCTOL];
  st.xctol = v[V_XCTOL];
  st.lmax0 = v[V_LMAX0];
  st.afctol = v[V_AFCTOL];
  g_observer(st);
}

void set_final_observer(FinalObserver obs) { g_observer = obs; }

}  // namespace leastsq
