// NLSWC and its controller chain NLCNTN -> NLCNT -> NLMN -> NLINIT / NL2ITR / NLFIN.
//
// NLSWC fixes the variant (weighted fit, forward-difference derivatives, nothing of the
// statistics returned to the caller); NLCNTN counts the estimated parameters, checks the
// arguments and the workspace, decodes the print controls and selects the derivative steps;
// NLCNT takes the arrays of the fit from the workspace; NLMN runs the evaluation loop that
// answers the requests of the iteration; NLFIN (statistics.cpp) computes the final statistics.
#include <climits>
#include <cmath>
#include <ostream>

#include "leastsq/checks.hpp"
#include "leastsq/controller.hpp"
#include "leastsq/derivatives.hpp"
#include "leastsq/iteration.hpp"
#include "leastsq/machine.hpp"
#include "leastsq/reports.hpp"
#include "leastsq/slots.hpp"
#include "leastsq/workspace.hpp"

namespace leastsq {

namespace {

constexpr char NMSUB[6] = {'N', 'L', 'S', 'W', 'C', ' '};

// Largest STOPSS taken as the relative function convergence tolerance: 0.1 as a
// single-precision number, float(0.1) widened to double (0.10000000149011612, a little above
// the double 0.1).  The tolerance argument was single precision once, and its bound was the
// single-precision 0.1; with that bound a STOPSS of 0.1 is taken whether the caller holds it
// in single or in double precision, and every value taken before is taken still.
constexpr double STOPSS_MAX = static_cast<double>(0.1f);
static_assert(STOPSS_MAX == 0.10000000149011612);

// Settings of the variant (NLSWC is one form of a general controller).
struct Variant {
  int weight;   // weighted fit
  int aprxdv;   // derivatives approximated
  int save;     // statistics returned to the caller
  int lwt, lstp, lscale;
};

long clamp_int(long x) { return x > INT_MAX ? INT_MAX : (x < INT_MIN ? INT_MIN : x); }

void NLSPK(const double* par, int npar, const int* ifixd, double* x) {
  int k = 0;
  for (int j = 0; j < npar; ++j)
    if (ifixd[j] == 0) x[k++] = par[j];
}

void NLSUPK(const double* x, int npar, const int* ifixd, double* par) {
  int k = 0;
  for (int j = 0; j < npar; ++j)
    if (ifixd[j] == 0) par[j] = x[k++];
}

void NLINIT(Fit& f) {
  const int p = f.npare;
  int* iv = f.iv;
  double* v = f.v;
  NLSPK(f.par, f.npar, f.ifixd, f.x);
  DFAULT(iv, v);
  iv[IV_COVPRT] = 0;
  int cov;
  if (f.ivaprx == 2 || f.ivaprx == 5) {
    cov = 2;
    f.covtype = 2;
  } else if (f.ivaprx == 3 || f.ivaprx == 6) {
    cov = 1;
    f.covtype = 3;
  } else {
    cov = 3;
    f.covtype = 1;
  }
  if (f.ivaprx >= 4 && f.ivaprx <= 6) cov = -cov;
  // The derivatives are always approximated: the function-value forms.
  iv[IV_COVREQ] = -std::abs(cov);
  if (f.scale[0] > 0.0) iv[IV_DTYPE] = 0;
  iv[IV_MXITER] = (f.mit <= 0) ? 21 : f.mit;
  iv[IV_MXFCAL] = 2 * iv[IV_MXITER];
  iv[IV_OUTLEV] = 0;
  iv[IV_SOLPRT] = 0;
  iv[IV_STATPR] = 0;
  iv[IV_X0PRT] = 0;
  iv[IV_PRUNIT] = 0;
  iv[IV_DSTART] = p * (3 * p + 31) / 2 + 2 * f.n + 94;
  iv[IV_NITER] = 0;
  iv[IV_CNVCOD] = 0;
  v[V_AFCTOL] = mach_tiny();
  const double eps = mach_eps();
  if (f.stopss >= eps && f.stopss <= STOPSS_MAX) v[V_RFCTOL] = f.stopss;
  if (f.stopp >= 0.0 && f.stopp <= 1.0) v[V_XCTOL] = f.stopp;
  v[V_LMAX0] = (f.delta > 0.0) ? f.delta : 100.0;
  if (f.scale[0] > 0.0) v[V_DINIT] = -1.0;
  double* d = v + iv[IV_DSTART] - 1;
  int k = 0;
  for (int i = 0; i < f.npar; ++i) {
    if (f.ifixd[i] != 0) continue;
    if (f.scale[0] > 0.0) {
      double t = std::fabs(f.scale[i]) > std::fabs(f.par[i]) ? std::fabs(f.scale[i])
                                                             : std::fabs(f.par[i]);
      d[k] = 1.0 / t;
    } else {
      d[k] = (f.par[i] == 0.0) ? 1.0 : 1.0 / std::fabs(f.par[i]);
    }
    ++k;
  }
}

void evaluate(Fit& f) {
  (*f.mdl)(f.par, f.npar, f.xm, f.n, f.m, f.ixm, f.pv, f.wt);
}

void residuals(Fit& f) {
  for (int i = 0; i < f.n; ++i) f.res[i] = (f.y[i] - f.pv[i]) * std::sqrt(f.wt[i]);
}

// r at the current PAR: the model and the weighted residuals.  Returns the number of the
// evaluation.
int evaluate_r(Fit& f) {
  evaluate(f);
  residuals(f);
  return f.iv[IV_NFCALL];
}

// Derivative matrix at PAR (done: of -f at the estimates, for the final statistics).  f.res
// holds the weighted residuals at PAR (the iteration brings them there before it asks for J);
// the n-vector Q^T r of V is free while J is formed (the iteration writes it when it factors
// the new J) and holds the weights at PAR meanwhile.  Returns the flag of an unusable J.
int derivatives_at_par(Fit& f, bool done) {
  double* d = f.v + f.iv[IV_DSTART] - 1;
  double* w0 = f.v + nl_layout(f.npare, f.n).qtr;
  int ok = NLDRVN(*f.mdl, done ? 1 : 0, f.ifixd, f.par, f.npar, f.xm, f.n, f.m, f.ixm, f.y,
                  f.pv, f.res, f.j, 1, f.wt, w0, f.stp, d, f.npare);
  return ok ? 0 : 1;
}

// NLMN: the evaluation loop.  The iteration is started with r and J at the starting values;
// then each call of NL2ITR asks for r at a new PAR or for J at the current PAR, until it
// returns a stop code.
void NLMN(Fit& f) {
  NLINIT(f);
  int* iv = f.iv;
  double* v = f.v;
  double* d = v + iv[IV_DSTART] - 1;
  int last_eval = evaluate_r(f);
  if (g_rpt.flags[PRINT_SUMMARY] != 0)
    NLISM(report_out(), g_rpt.printed, f.par, f.npar, f.ifixd, f.scale, f.stp, f.n, f.nnzw,
          f.m, f.npare, iv, v, f.res);
  int jbad = derivatives_at_par(f, false);
  for (;;) {
    iv[IV_JBAD] = jbad;
    NL2ITR(d, iv, f.j, f.n, f.n, f.npare, f.res, v, f.x);
    NLSUPK(f.x, f.npar, f.ifixd, f.par);
    if (iv[IV_REQ] == REQ_R) {
      last_eval = evaluate_r(f);
      continue;
    }
    const bool done = iv[IV_REQ] != REQ_J;
    // Iteration report after a completed iteration or the stop, not while the covariance is
    // computed.
    if (g_rpt.flags[PRINT_ITERATIONS] != 0 && iv[IV_CNVCOD] == 0)
      NLITRP(report_out(), g_rpt.flags[PRINT_ITERATIONS], iv, v, f.x, f.npar, f.ifixd, f.nnzw,
             f.npare, &g_rpt.iterpage);
    if (done) {
      // The predicted values and the derivative matrix are made to belong to the estimates.
      evaluate(f);
      derivatives_at_par(f, true);
      break;
    }
    // J at a point restored from an earlier evaluation: the model values are brought back
    // to that point first.
    if (iv[IV_NFGCAL] != last_eval) {
      evaluate(f);
      last_eval = iv[IV_NFGCAL];
    }
    jbad = derivatives_at_par(f, false);
  }
  NLERR(iv[IV_REQ], f.iskull);
  // A fit that ended well but without its covariance says so.
  if (iv[IV_COVMAT] <= 0 && g_errchk.code == ERRCHK_NONE) {
    g_errchk.code = ERRCHK_NO_COVARIANCE;
    f.iskull[COND_SET] = 1;
    f.iskull[COND_NO_COVARIANCE] = 1;
  }
  NLFIN(f);
  for (int k = 0; k < COND_COUNT; ++k) g_errchk.flags[k] = f.iskull[k];
}

// NLCNT: the arrays of the fit, in their fixed order.
void NLCNT(Fit& f, const int* ifixed) {
  g_errchk.code = ERRCHK_NONE;
  int nall0 = STKST(1);
  int n = f.n, npar = f.npar, p = f.npare;
  int ifx = STKGET(npar, STK_INTEGER);
  if (g_errchk.code != ERRCHK_NONE) return;
  int ivb = STKGET(nl_liv(p), STK_INTEGER);
  if (g_errchk.code != ERRCHK_NONE) { STKCLR(nall0); return; }
  long jlen = (long)n * npar;
  int jb = STKGET(jlen > INT_MAX ? -1 : (int)jlen, STK_DOUBLE);
  if (g_errchk.code != ERRCHK_NONE) { STKCLR(nall0); return; }
  int xb = STKGET(p, STK_DOUBLE);
  if (g_errchk.code != ERRCHK_NONE) { STKCLR(nall0); return; }
  int pvb = STKGET(n, STK_DOUBLE);
  if (g_errchk.code != ERRCHK_NONE) { STKCLR(nall0); return; }
  int lv = nl_lv(p, n);
  int vb = STKGET(lv, STK_DOUBLE);
  if (g_errchk.code != ERRCHK_NONE) { STKCLR(nall0); return; }
  int* ifixd = dstak_int(ifx);
  if (ifixed[0] < 0)
    SETIV(ifixd, npar, 0);
  else
    for (int k = 0; k < npar; ++k) ifixd[k] = ifixed[k];
  f.ifixd = ifixd;
  f.iv = dstak_int(ivb);
  for (int k = 0; k < nl_liv(p); ++k) f.iv[k] = 0;
  f.j = dstak_double(jb);
  f.x = dstak_double(xb);
  f.pv = dstak_double(pvb);
  f.v = dstak_double(vb);
  for (int k = 0; k < lv; ++k) f.v[k] = 0.0;
  NLMN(f);
  STKCLR(nall0);
}

void NLCNTN(const double* y, double* wt, const double* xm, int n, int m, int ixm,
            const ModelFunction& nlsmdl, double* par, int npar, double* res, int ldstak,
            const int* ifixed, const double* stp, int mit, double stopss, double stopp,
            const double* scale, double delta, int ivaprx, int nprt, const Variant& var) {
  g_errchk.code = ERRCHK_NONE;
  for (int k = 0; k < COND_COUNT; ++k) g_errchk.flags[k] = 0;
  g_stpcnt_neta = -1;
  int npare = npar;
  if (npar > 0 && ifixed[0] >= 0) npare = ICNTI(ifixed, npar, 0);
  int e = (npar > 0 && stp[0] <= 0.0) ? 1 : 0;
  long is1a = (long)npar + 60 + npare;
  long is1b = 2L * e * ((long)npar + n);
  long is1 = is1a > is1b ? is1a : is1b;
  long is2a = (long)npare * (3L * npare + 37) / 2 + ((long)npar + 3) * n + 94;
  long mx = npar > n ? npar : n;
  long is2b = e * (mx + 9L * n);
  long is2 = is2a > is2b ? is2a : is2b;
  // LDSCMP(14, 0, IS1, 0, 0, 0, 'D', IS2), in long arithmetic so absurd sizes cannot overflow.
  int ldsmin = (int)clamp_int((is1 + 3 * 14 + 11) / 2 + is2);
  int nnzw = n;
  NLER(NMSUB, var.weight, wt, var.lwt, n, m, ixm, ifixed, npar, npare, ldstak, ldsmin, stp,
       var.lstp, scale, var.lscale, 0, var.save, &nnzw);
  if (g_errchk.code != ERRCHK_NONE) return;

  // Every allocation of the fit fits in the least length (plus the bookkeeping slack of its
  // formula), so no more storage than that is taken, whatever LDSTAK says.
  dstak_bound_storage(ldsmin + 16);
  STKSET(ldstak, STK_DOUBLE);
  g_rpt.page = 0;
  g_rpt.wide = 1;
  g_rpt.printed = 0;
  g_rpt.iterpage = 1;
  PRTCNT(nprt, 5, g_rpt.flags);
  int sb = STKGET(npar, STK_DOUBLE);
  if (g_errchk.code == ERRCHK_NONE) {
    double* stpw = dstak_double(sb);
    // With STP(1) <= 0 the selection below fills every entry; the caller's later entries are
    // not read then.
    for (int k = 0; k < npar; ++k) stpw[k] = (stp[0] > 0.0) ? stp[k] : 0.0;
    if (stp[0] <= 0.0) {
      STPCNT(xm, n, m, ixm, nlsmdl, par, npar, wt, ifixed, scale, stpw, g_rpt.flags[PRINT_SUMMARY],
             &g_rpt.printed);
    }
    // Without its workspace the selection leaves no usable steps: nothing is estimated.
    if (g_errchk.code == ERRCHK_NONE) {
      Fit f{};
      f.y = y;
      f.wt = wt;
      f.xm = xm;
      f.n = n;
      f.m = m;
      f.ixm = ixm;
      f.mdl = &nlsmdl;
      f.par = par;
      f.npar = npar;
      f.res = res;
      f.stp = stpw;
      f.mit = mit;
      f.stopss = stopss;
      f.stopp = stopp;
      f.scale = scale;
      f.delta = delta;
      f.ivaprx = ivaprx;
      f.npare = npare;
      f.nnzw = nnzw;
      NLCNT(f, ifixed);
    }
  }
  STKCLR(0);
}

}  // namespace

void NLSWC(const double* y, double* wt, const double* xm, int n, int m, int ixm,
           const ModelFunction& nlsmdl, double* par, int npar, double* res, int ldstak,
           const int* ifixed, const double* stp, int mit, double stopss, double stopp,
           const double* scale, double delta, int ivaprx, int nprt, std::ostream& report) {
  g_report = records::ostream_unit(report, 16);
  Variant var{1, 1, 0, n, npar, npar};
  NLCNTN(y, wt, xm, n, m, ixm, nlsmdl, par, npar, res, ldstak, ifixed, stp, mit, stopss, stopp,
         scale, delta, ivaprx, nprt, var);
  if (g_errchk.code == ERRCHK_FATAL)
    records::write(g_report,
                   "(/,' THE CORRECT FORM OF THE CALL STATEMENT IS',/,/,"
                   "'       CALL NLSWC (Y, WT, XM, N, M, IXM, NLSMDL,',/,"
                   "'      +            PAR, NPAR, RES, LDSTAK,',/,"
                   "'      +            IFIXED, STP, MIT, STOPSS, STOPP, SCALE,',/,"
                   "'      +            DELTA, IVAPRX, NPRT)')",
                   {});
}

}  // namespace leastsq
