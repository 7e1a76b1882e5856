// Relative steps of the forward-difference derivatives, chosen from the noise and the curvature
// of the model (STPCNT and its helpers).
//
// Step selection (STPCNT): the model's noise eta = 10^-NETA is estimated from five evaluations
// along PAR (1 + k sqrt(eps)), k = -2..2 (ETAMDL).  For each unfixed parameter a step h of the
// order 2 sqrt(eta F / K) (F the size of the function, K its curvature) is taken and tested:
// the forward difference at h must agree with the central difference at the curvature step to
// a relative tolerance tau = min(eta^(1/4), 0.01) at all but trunc(0.1 N) observations
// (RELCOM).  A failing step is searched by factors of 10 (STPSEL) and a passing step outside
// [eta^(2/3), eta^(1/3)] T is moved towards that band (STPADJ).
#include <cmath>

#include "leastsq/checks.hpp"
#include "leastsq/derivatives.hpp"
#include "leastsq/machine.hpp"
#include "leastsq/reports.hpp"
#include "leastsq/workspace.hpp"

namespace leastsq {

int g_stpcnt_neta = -1;

namespace {
inline double sgn(double x) { return x >= 0.0 ? 1.0 : -1.0; }
// Truncation of a finite double to int, saturating; NaN gives 0.
int trunc_int(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return (int)x;
}
}  // namespace

void CMPFD(int n, double stp, const double* pvstp, const double* pv, double* fd) {
  const double eps = mach_eps();
  for (int i = 0; i < n; ++i) {
    double diff = pvstp[i] - pv[i];
    double a = std::fabs(pvstp[i]), b = std::fabs(pv[i]);
    double mn = a < b ? a : b;
    fd[i] = (std::fabs(diff) < 5.0 * eps * mn) ? 0.0 : diff / stp;
  }
}

void RELCOM(int n, const double* fd, const double* fdlast, double tau, double tolabs,
            int* nfail, int* ifail) {
  *nfail = 0;
  for (int i = 0; i < n; ++i) {
    double a = fd[i], b = fdlast[i];
    double diff = std::fabs(a - b);
    double mx = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    int fail = (diff > tau * mx) && ((a != 0.0 && b != 0.0) || diff > tolabs);
    ifail[i] = fail;
    *nfail += fail;
  }
}

double GMEAN(const double* x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += std::log(x[i]);
  return std::exp(s / n);
}

// SETROW: the requested row when 1 <= nrow <= n; otherwise the first observation whose m
// independent variables are all nonzero, or observation 1.  Returns a 1-based row.
int SETROW(int nrow, const double* xm, int n, int m, int ixm) {
  if (nrow >= 1 && nrow <= n) return nrow;
  if (m <= 0) return 1;
  for (int i = 0; i < n; ++i) {
    bool allnz = true;
    for (int j = 0; j < m; ++j)
      if (xm[i + (long)j * ixm] == 0.0) { allnz = false; break; }
    if (allnz) return i + 1;
  }
  return 1;
}

void ETAMDL(const ModelFunction& mdl, double* par, int npar, const double* xm, int n, int m,
            int ixm, double* wt, double* eta, int* neta, double* partmp, double* pv) {
  const double eps = mach_eps();
  const double se = std::sqrt(eps);
  int row = SETROW(0, xm, n, m, ixm) - 1;
  double f[5];
  for (int k = -2; k <= 2; ++k) {
    for (int j = 0; j < npar; ++j) partmp[j] = par[j] * (1.0 + k * se);
    mdl(partmp, npar, xm, n, m, ixm, pv, wt);
    f[k + 2] = pv[row];
  }
  double a = 0.0, b = 0.0;
  for (int k = -2; k <= 2; ++k) {
    a += f[k + 2];
    b += k * f[k + 2];
  }
  a /= 5.0;
  b /= 10.0;
  double mul = (f[2] != 0.0) ? 1.0 / f[2] : 1.0;
  double eta0 = eps;
  for (int k = -2; k <= 2; ++k) {
    double e = std::fabs(mul * (f[k + 2] - (a + k * b)));
    if (e > eta0 || !(e == e)) eta0 = e;
  }
  if (!std::isfinite(eta0)) eta0 = 1.0;
  *neta = trunc_int(-std::log10(eta0));
  *eta = std::pow(10.0, -*neta);
}

namespace {

// Shared quantities of the selection for one parameter.
struct StepCtx {
  const ModelFunction* mdl;
  double* par;
  int npar;
  const double* xm;
  int n, m, ixm;
  double* wt;
  int j;            // parameter index (0-based)
  int exm;          // exemptions
  double tau, tolabs;
  double low, mid, up, q;
  const double* pv; // model at PAR
  double* pvx;      // scratch: model at shifted parameter
  double* fd;       // current forward difference
  double* fdlast;
  double* fdsave;
  int* ifail;
  int* itemp;
};

// Model at PAR_j + x into pvx, then fd = forward difference with step x.
void shifted_fd(StepCtx& c, double x) {
  double pj = c.par[c.j];
  c.par[c.j] = pj + x;
  (*c.mdl)(c.par, c.npar, c.xm, c.n, c.m, c.ixm, c.pvx, c.wt);
  c.par[c.j] = pj;
  CMPFD(c.n, x, c.pvx, c.pv, c.fd);
}

double repr(double pj, double x) { return (pj + x) - pj; }

// One trial of the step x: the forward differences at x are compared with those of the
// previous trial (kept in fdlast).  Returns the number of rows where the two disagree; itemp
// lists those rows.
int trial_failures(StepCtx& c, double x) {
  for (int i = 0; i < c.n; ++i) c.fdlast[i] = c.fd[i];
  shifted_fd(c, x);
  int cnt = 0;
  RELCOM(c.n, c.fd, c.fdlast, c.tau, c.tolabs, &cnt, c.itemp);
  return cnt;
}

// STPADJ: move a passing step that lies outside [low, up] towards that band.
void STPADJ(StepCtx& c, double* h, int* nfail) {
  double ah = std::fabs(*h);
  if (ah >= c.low && ah <= c.up) return;
  double pj = c.par[c.j];
  double s = sgn(pj);
  double phi, x;
  if (ah <= c.mid) {
    x = s * c.low;
    phi = 0.1;
  } else {
    x = s * c.up;
    phi = 10.0;
  }
  x = repr(pj, x);
  for (int trial = 1; trial <= 60; ++trial) {
    if (x == 0.0 || !std::isfinite(x)) return;
    const int cnt = trial_failures(c, x);
    if (cnt <= c.exm) {
      *nfail = cnt;
      for (int i = 0; i < c.n; ++i) c.ifail[i] = c.itemp[i];
      *h = (trial == 1) ? x : x / phi;
      return;
    }
    x = repr(pj, phi * x);
    if (phi > 1.0 ? std::fabs(x) > std::fabs(*h) : std::fabs(x) < std::fabs(*h)) return;
  }
}

// STPSEL: search for a step passing the agreement test, by factors of 10 away from h and,
// once the bound in that direction is passed, the other way.  Returns 1 when STPADJ should
// follow (success without a reversal).
int STPSEL(StepCtx& c, double* h, int* nfail) {
  double pj = c.par[c.j];
  for (int i = 0; i < c.n; ++i) c.fdsave[i] = c.fd[i];
  double h0 = *h;
  double phi = (std::fabs(h0) > c.mid) ? 0.1 : 10.0;
  double x = repr(pj, phi * h0);
  int best = c.n + 1;
  double beststep = phi * h0, bestprev = phi * h0;
  bool reversal = true;
  double low = c.low, up = c.up;
  for (int guard = 0; guard < 200; ++guard) {
    if (x == 0.0 || !std::isfinite(x)) break;
    const int cnt = trial_failures(c, x);
    if (cnt <= c.exm) {
      *nfail = cnt;
      for (int i = 0; i < c.n; ++i) c.ifail[i] = c.itemp[i];
      *h = (std::fabs(std::fabs(x) - c.mid) <= std::fabs(std::fabs(x / phi) - c.mid)) ? x
                                                                                    : x / phi;
      return reversal ? 1 : 0;
    }
    if (cnt < best) {
      best = cnt;
      for (int i = 0; i < c.n; ++i) c.ifail[i] = c.itemp[i];
      beststep = x;
      bestprev = x / phi;
    }
    x = repr(pj, phi * x);
    if ((phi > 1.0 && std::fabs(x) > up) || (phi < 1.0 && std::fabs(x) < low)) {
      if (!reversal) break;
      reversal = false;
      phi = 1.0 / phi;
      x = repr(pj, phi * h0);
      for (int i = 0; i < c.n; ++i) c.fd[i] = c.fdsave[i];
      low = c.q * low;
      up = up / c.q;
    }
  }
  // Limit: the smaller of the best trial and its predecessor, with the best trial's count.
  *h = (std::fabs(bestprev) < std::fabs(beststep)) ? bestprev : beststep;
  if (best <= c.n) *nfail = best;
  return 0;
}

// STPMN: the relative step of parameter j with typical size `typ`.
double STPMN(StepCtx& c, double typ, double eta, int* nfail, double* pvp, double* pvm,
             double* cd, double* gwork) {
  const double eps = mach_eps();
  double pj = c.par[c.j];
  double tp = std::fabs(pj) > std::fabs(typ) ? std::fabs(pj) : std::fabs(typ);
  if (tp == 0.0) tp = 1.0;
  double s = sgn(pj);
  c.q = std::cbrt(eta);
  double delta = (pj + std::cbrt(3.0 * eta) * tp * s) - pj;
  c.par[c.j] = pj + delta;
  (*c.mdl)(c.par, c.npar, c.xm, c.n, c.m, c.ixm, pvp, c.wt);
  c.par[c.j] = pj - delta;
  (*c.mdl)(c.par, c.npar, c.xm, c.n, c.m, c.ixm, pvm, c.wt);
  c.par[c.j] = pj;
  for (int i = 0; i < c.n; ++i) {
    double g = std::fabs(pvp[i] + pvm[i] - 2.0 * c.pv[i]);
    if (g == 0.0) g = (c.pv[i] != 0.0) ? eps * std::fabs(c.pv[i]) : eps;
    gwork[i] = g;
  }
  double curv = std::fabs(GMEAN(gwork, c.n) / (delta * delta));
  for (int i = 0; i < c.n; ++i) {
    double g = std::fabs(c.pv[i] + pvp[i] + pvm[i]);
    if (g == 0.0) g = (c.pv[i] != 0.0) ? eps * std::fabs(c.pv[i]) : eps;
    gwork[i] = g;
  }
  double fsize = std::fabs(GMEAN(gwork, c.n) * (1.0 / 3.0));
  c.low = c.q * c.q * tp;
  c.mid = std::sqrt(eta) * tp;
  c.up = c.q * tp;
  double h = (curv == 0.0) ? s * tp
                           : s * 2.0 * std::sqrt(eta) * std::sqrt(fsize) / std::sqrt(curv);
  if (!(std::fabs(h) <= tp)) h = s * tp;
  h = repr(pj, h);
  if (h == 0.0) {
    // The step vanished against a large parameter: start from one unit in the last place of
    // it (or eps) and double until PAR_j + h differs from PAR_j.
    double hh = (pj != 0.0) ? pj * eps : eps;
    h = repr(pj, hh);
    for (int guard = 0; h == 0.0 && guard < 2100; ++guard) {
      hh *= 2.0;
      h = repr(pj, hh);
    }
  }
  c.tolabs = 10.0 * eta * fsize;
  shifted_fd(c, h);
  CMPFD(c.n, 2.0 * delta, pvp, pvm, cd);
  RELCOM(c.n, c.fd, cd, c.tau, c.tolabs, nfail, c.ifail);
  if (*nfail > c.exm) {
    if (STPSEL(c, &h, nfail)) STPADJ(c, &h, nfail);
  } else {
    STPADJ(c, &h, nfail);
  }
  return std::fabs(h) / tp;
}

}  // namespace

void STPCNT(const double* xm, int n, int m, int ixm, const ModelFunction& mdl, double* par,
            int npar, double* wt, const int* ifixed, const double* scale, double* stp,
            int nprt1, int* printed) {
  *printed = 0;
  int nall0 = STKST(1);
  // Integer arrays: fixed flags (npar), counts (npar), failing rows twice (n each); real
  // arrays: one of max(npar, n) and nine of n.  Each kind is taken as one block.
  int ibase = STKGET(2 * (npar + n), STK_INTEGER);
  if (g_errchk.code != ERRCHK_NONE) return;
  int dn = npar > n ? npar : n;
  int dbase = STKGET(dn + 9 * n, STK_DOUBLE);
  if (g_errchk.code != ERRCHK_NONE) {
    STKCLR(nall0);
    return;
  }
  int* ifixd = dstak_int(ibase);
  int* nfail = ifixd + npar;
  int* ifail = nfail + npar;
  int* itemp = ifail + n;
  double* partmp = dstak_double(dbase);
  double* pv = partmp + dn;
  double* pvp = pv + n;
  double* pvm = pvp + n;
  double* pvx = pvm + n;
  double* fd = pvx + n;
  double* fdlast = fd + n;
  double* fdsave = fdlast + n;
  double* cd = fdsave + n;
  double* gwork = cd + n;

  if (ifixed[0] < 0)
    SETIV(ifixd, npar, 0);
  else
    for (int j = 0; j < npar; ++j) ifixd[j] = ifixed[j];

  // The noise of the model is always estimated: NLSWC asks for no particular NETA (a requested
  // NETA between 2 and the trunc(-log10 eps) = 15 machine digits would be used directly).
  double eta = 0.0;
  int neta = 0;
  ETAMDL(mdl, par, npar, xm, n, m, ixm, wt, &eta, &neta, partmp, pv);
  double tau = std::pow(eta, 0.25);
  if (tau > 0.01) tau = 0.01;
  double exmpt = -1.0;   // NLSWC passes an out-of-range value: the default proportion
  if (exmpt < 0.0 || exmpt > 1.0) exmpt = 0.1;
  int exm = trunc_int(n * exmpt);
  if (exmpt != 0.0 && exm < 1) exm = 1;

  mdl(par, npar, xm, n, m, ixm, pv, wt);

  StepCtx c;
  c.mdl = &mdl;
  c.par = par;
  c.npar = npar;
  c.xm = xm;
  c.n = n;
  c.m = m;
  c.ixm = ixm;
  c.wt = wt;
  c.exm = exm;
  c.tau = tau;
  c.pv = pv;
  c.pvx = pvx;
  c.fd = fd;
  c.fdlast = fdlast;
  c.fdsave = fdsave;
  c.ifail = ifail;
  c.itemp = itemp;

  int maxfail = 0;
  int first_printed = 0;
  for (int j = 0; j < npar; ++j) {
    nfail[j] = 0;
    if (ifixd[j] != 0) {
      stp[j] = 0.0;
    } else {
      double typ = (scale[0] > 0.0) ? scale[j] : ((par[j] != 0.0) ? std::fabs(par[j]) : 1.0);
      c.j = j;
      for (int i = 0; i < n; ++i) ifail[i] = 0;
      int cnt = 0;
      stp[j] = STPMN(c, typ, eta, &cnt, pvp, pvm, cd, gwork);
      nfail[j] = cnt;
      if (cnt > maxfail) maxfail = cnt;
    }
    if (nprt1 != 0 || maxfail > exm) {
      STPOUT(!first_printed, npar, j, par, ifixd, scale, stp, nfail, ifail, n, exm, neta,
             exmpt, nprt1);
      first_printed = 1;
    }
  }
  *printed = first_printed;
  g_stpcnt_neta = neta;
  STKCLR(nall0);
}

}  // namespace leastsq
