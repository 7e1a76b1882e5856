// Transport solver of kavo.
//
// Grid: N segments of lengths dx_i, centres x_i, face i+1/2 between segments i and i+1.
// Per step (r = 1/(DT*3600), rates per second) the main channel row of segment i reads
//   DIAG_i C'_i + LOWC_i C'_{i-1} + UPC_i C'_{i+1} = RHS_i,
// DIAG_i = CIMPL_i + r + (1 - EXDT_i/SZDEN_i) alpha_i/2, where CIMPL_i holds half of the
// advection, dispersion, lateral inflow, decay and sorption terms at the new level; RHS_i holds
// r C_i minus the other half at the old level, the old storage zone level, the lateral sources
// and the boundary terms.  The storage zone balance, weighted the same way and multiplied
// through by 2/r, gives S' = (C' EXDT + (2 - EXDTold) S + EXDTold C)/SZDEN, which is
// substituted into the channel row.  The factorisation (FACL, FACD) is computed when the
// coefficients change; a step is two sweeps per solute, down the stream (right-hand side and
// forward elimination) and up (back-substitution and the storage and sorbed updates).
//
// The steady-state solution solves the same balances at full weight without the time
// derivative, with the storage zone in equilibrium.
//
// The arithmetic of every coefficient is written in the order of the model's equations: the
// last printed digits depend on it, so expressions are not rearranged.
#include "model/solver.hpp"

#include <climits>
#include <cmath>
#include <cstring>

#include "model/input.hpp"
#include "model/input_warnings.hpp"
#include "model/state.hpp"
#include "records/records.hpp"

namespace kavo {

namespace {

constexpr double NEVER = 9.99e101;      // a time never reached [hour]
constexpr double STOP_TOL = 1e-7;       // tolerance of a stop time [hour]
constexpr double ALIGN_TOL = 1e-5;      // tolerance of the alignment warning [hour]

const char* const kWarnAlign =
    "(/,10X,'WARNING:',/,10X,'Your request to change the boundary condition or ',/,10X,'the flow "
    "variables at ',1P,E11.5,' hours can not',/,10X,'be met because it is not aligned with the "
    "time ',/,10X,'step.  The requested change is effective at ',1P,E11.5,' hours.')";

// Work vectors of one step and of the steady-state solve (no allocation during a run).
double g_rhs[MAXSEG + 1];
double g_cond[MAXSEG + 1];   // face conductances G_i = AFACE_i DFACE_i
double g_tdiag[MAXSEG + 1];  // advection-dispersion part T_i of the diagonal
double g_diag[MAXSEG + 1];
double g_l[MAXSEG + 1];
double g_m[MAXSEG + 1];
double g_u[MAXSEG + 1];
double g_r[MAXSEG + 1];

// Per-step factors of the time step that change only with the coefficients: computed by
// `stepcoef` whenever preproc3 or saven has changed what they are made of, so that a step does
// no division whose operands are fixed between coefficient changes.  Each one is the value of
// the leading subexpression of its step expression, so the step rounds exactly as before.
//   g_bkgrate[j][i] = BKGSRC alpha / SZDEN        storage sorption source of the channel row
//   g_bkg2[j][i]    = 2 BKGSRC                     storage sorption source of the storage update
//   g_szkeep[j][i]  = ((2 - EXDTold) - DECSZDT) - SORSZDT   weight of the old storage level
//   g_szkeep0[i]    = 2 - EXDTold                 the same without reactions
//   g_sedkeep[j][i] = 2 - SORCHDT,  g_sedgain[j][i] = SORCHDT KD,  g_sedden[j][i] = 2 + SORCHDT
//                                                  sorbed-concentration update
double g_bkgrate[MAXSOLUTE + 1][MAXSEG + 1];
double g_bkg2[MAXSOLUTE + 1][MAXSEG + 1];
double g_szkeep[MAXSOLUTE + 1][MAXSEG + 1];
double g_szkeep0[MAXSEG + 1];
double g_sedkeep[MAXSOLUTE + 1][MAXSEG + 1];
double g_sedgain[MAXSOLUTE + 1][MAXSEG + 1];
double g_sedden[MAXSOLUTE + 1][MAXSEG + 1];

// 1 while preproc3 has changed coefficients that saven has not yet carried to the previous
// level; saven is then due after the next step of an unsteady-flow run.  Between flow changes
// a further saven would compute the same values again.
int g_level_pending = 0;

void stepcoef(int nseg) {
  Kavo1& k = kavo1;
  for (int i = 1; i <= nseg; ++i) g_szkeep0[i] = 2.0 - k.EXDTOLD[i];
  for (int j = 1; j <= k.NSOL; ++j) {
    for (int i = 1; i <= nseg; ++i) {
      g_bkgrate[j][i] = k.BKGSRC[j][i] * k.ALPHA[i] / k.SZDEN[j][i];
      g_bkg2[j][i] = 2.0 * k.BKGSRC[j][i];
      g_szkeep[j][i] = ((2.0 - k.EXDTOLD[i]) - k.DECSZDT[j][i]) - k.SORSZDT[j][i];
      const double ks = k.SORCHDT[j][i];
      g_sedkeep[j][i] = 2.0 - ks;
      g_sedgain[j][i] = ks * k.KD[i][j];
      g_sedden[j][i] = 2.0 + ks;
    }
  }
}

int runtype_is(const char* text12) { return std::memcmp(kavo2.RUNTYPE, text12, 12) == 0; }
int changekind_is(const char* text12) { return std::memcmp(kavo2.CHANGEKIND, text12, 12) == 0; }

void set_changekind(const char* text12) {
  std::memcpy(kavo2.CHANGEKIND, text12, 12);
  kavo2.CHANGEKIND[12] = '\0';
}

// Tridiagonal factorisation of solute j: FACD_1 = DIAG_1, FACL_i = LOWC_i/FACD_{i-1},
// FACD_i = DIAG_i - FACL_i UPC_{i-1}.  No pivoting.
void decomp(int nseg, const double* diag, int j) {
  Kavo1& k = kavo1;
  k.FACD[j][1] = diag[1];
  for (int i = 2; i <= nseg; ++i) {
    k.FACL[j][i] = k.LOWC[i] / k.FACD[j][i - 1];
    k.FACD[j][i] = diag[i] - k.FACL[j][i] * k.UPC[i - 1];
  }
}

}  // namespace

// ---- segment grid and coefficients ------------------------------------------------------------

void distance(int nseg, const double* seglen, double xstart, double* xseg) {
  if (nseg < 1) return;
  xseg[1] = seglen[1] * 0.5 + xstart;
  for (int i = 2; i <= nseg; ++i) xseg[i] = (seglen[i] + seglen[i - 1]) * 0.5 + xseg[i - 1];
}

void preproc() {
  Kavo1& k = kavo1;
  const int n = kavod.NSEGTOT;
  if (!runtype_is("Steady-State")) k.RDTSEC = 1.0 / (k.DT * 3600.0);
  if (k.NBOUND >= 0 && k.NBOUND <= MAXBOUND) k.USTIME[k.NBOUND + 1] = NEVER;
  k.KBC = 1;
  if (k.IBOUND == 3)
    k.TNEXTBC = k.TIME;
  else
    k.TNEXTBC = k.USTIME[2];
  k.TNEXTQ = (k.QINT != 0.0) ? k.TIME + k.QINT : NEVER;
  preproc1(n);
  if (!runtype_is("Steady-State")) {
    preproc2(n);
    preproc3(n, 0);
  }
  setstop();
}

void preproc1(int nseg) {
  Kavo1& k = kavo1;
  const double* dx = k.SEGLEN;
  const double* d = kavod.DCOEF;
  const int n = nseg;
  if (n < 1) return;
  for (int i = 1; i <= n - 1; ++i) {
    const double s = dx[i] + dx[i + 1];
    k.DFACE[i] = (dx[i] / s) * d[i + 1] + (dx[i + 1] / s) * d[i];
  }
  k.DFACE[n] = d[n];
  if (n < 2) return;

  k.SDXN[1] = dx[1] + dx[2];
  k.PDXN[1] = dx[1] * k.SDXN[1];
  k.WNEXT[1] = dx[1] / k.SDXN[1];
  k.WOWN[1] = dx[2] / k.SDXN[1];
  for (int i = 2; i <= n - 1; ++i) {
    k.SDXN[i] = dx[i] + dx[i + 1];
    k.SDXP[i] = dx[i] + dx[i - 1];
    k.PDXN[i] = dx[i] * k.SDXN[i];
    k.PDXP[i] = dx[i] * k.SDXP[i];
    k.WNEXT[i] = dx[i] / k.SDXN[i];
    k.WOWN[i] = dx[i + 1] / k.SDXN[i];
    k.ADVD[i] = (dx[i + 1] / k.SDXN[i] - dx[i - 1] / k.SDXP[i]) * 0.5 / dx[i];
  }
  k.SDXP[n] = dx[n] + dx[n - 1];
  k.PDXP[n] = dx[n] * k.SDXP[n];
}

void preproc2(int nseg) {
  Kavo1& k = kavo1;
  const double r = k.RDTSEC;
  for (int i = 1; i <= nseg; ++i) {
    for (int j = 1; j <= k.NSOL; ++j) {
      k.DECSZDT[j][i] = k.DECAYSZ[i][j] / r;
      k.SORCHDT[j][i] = k.SORBCH[i][j] / r;
      k.SORSZDT[j][i] = k.SORBSZ[i][j] / r;
      k.SORBFAC[j][i] = k.RHOSORB[i][j] / (k.SORCHDT[j][i] + 2.0);
      k.BKGSRC[j][i] = k.SORSZDT[j][i] * k.CSZBKG[i][j];
    }
  }
}

void preproc3(int nseg, int use_saved_previous) {
  Kavo1& k = kavo1;
  const int n = nseg;
  if (n < 2) return;
  const double r = k.RDTSEC;
  const double* dx = k.SEGLEN;
  const double* a = k.ACHAN;
  const double* q = k.QSEG;
  const double* ql = k.LATQIN;
  double* g = g_cond;
  double* t = g_tdiag;

  // Step 1: face areas, conductances, exchange factors, off-diagonals (independent of solute).
  for (int i = 1; i <= n - 1; ++i) k.AFACE[i] = a[i + 1] * k.WNEXT[i] + a[i] * k.WOWN[i];
  k.AFACE[n] = a[n];
  for (int i = 1; i <= n - 1; ++i) g[i] = k.AFACE[i] * k.DFACE[i];
  for (int i = 1; i <= n; ++i) k.EXDT[i] = a[i] * k.ALPHA[i] / (r * k.ASTOR[i]);

  t[1] = ql[1] / (a[1] + a[1]) + k.WOWN[1] * q[1] * 0.5 / (dx[1] * a[1]) +
         (g[1] / k.SDXN[1] + g[1] / dx[1]) / (dx[1] * a[1]);
  for (int i = 2; i <= n - 1; ++i) {
    t[i] = ql[i] / (a[i] + a[i]) + q[i] * k.ADVD[i] / a[i] +
           (g[i] / k.SDXN[i] + g[i - 1] / k.SDXP[i]) / (a[i] * dx[i]);
  }
  t[n] = ql[n] / (a[n] + a[n]) + 0.5 * q[n] / (a[n] * k.SDXP[n]) + g[n - 1] / (a[n] * k.PDXP[n]);

  k.LOWC[1] = 0.0;
  for (int i = 2; i <= n; ++i)
    k.LOWC[i] = -g[i - 1] / (a[i] * k.PDXP[i]) - 0.5 * q[i] / (k.SDXP[i] * a[i]);
  for (int i = 1; i <= n - 1; ++i)
    k.UPC[i] = 0.5 * q[i] / (a[i] * k.SDXN[i]) - g[i] / (a[i] * k.PDXN[i]);
  k.UPC[n] = 0.0;

  // Step 2: per solute, diagonal, right-hand-side coefficients, factorisation.  The previous
  // level is either the current arrays (start of a run: CIMPL of row i is computed before
  // CEXPL of row i, so CEXPL sees the new value) or the saved previous-level arrays.
  for (int j = 1; j <= k.NSOL; ++j) {
    for (int i = 1; i <= n; ++i) {
      const double al = k.ALPHA[i];
      k.SZDEN[j][i] = k.EXDT[i] + 2.0 + k.DECSZDT[j][i] + k.SORSZDT[j][i];
      k.CIMPL[j][i] = k.KD[i][j] * k.SORBFAC[j][i] + t[i] + 0.5 * k.DECAYCH[i][j];
      g_diag[i] = k.CIMPL[j][i] + r + (1.0 - k.EXDT[i] / k.SZDEN[j][i]) * 0.5 * al;

      const double cimplold = use_saved_previous ? k.CIMPLOLD[j][i] : k.CIMPL[j][i];
      const double exdtold = use_saved_previous ? k.EXDTOLD[i] : k.EXDT[i];
      const double latqinold = use_saved_previous ? k.LATQINOLD[i] : k.LATQIN[i];
      const double latcinold = use_saved_previous ? k.LATCINOLD[j][i] : k.LATCIN[i][j];
      const double achanold = use_saved_previous ? k.ACHANOLD[i] : k.ACHAN[i];

      k.CEXPL[j][i] = (r - cimplold) - (1.0 - exdtold / k.SZDEN[j][i]) * 0.5 * al;
      k.CSEXPL[j][i] = 0.5 * al * ((k.EXDT[i] + 4.0) - exdtold) / k.SZDEN[j][i];
      k.LATSRC[j][i] = (latcinold * latqinold / achanold + ql[i] * k.LATCIN[i][j] / a[i]) * 0.5;
    }
    decomp(n, g_diag, j);
  }
  stepcoef(n);
  g_level_pending = 1;
}

// ---- time loop ------------------------------------------------------------------------------------

// The step of one solute in two sweeps.  The downward sweep builds each right-hand side RHS_i
// from the old level (CCH still holds it) and eliminates it at once,
// RHS_i <- RHS_i - FACL_i RHS_{i-1}; the upward sweep back-substitutes the new channel level
// and updates the storage zone (and sorbed) concentrations of the same segment, reading the old
// channel level just before it is overwritten.  Every expression keeps the order of operations
// of the separate sweeps (right-hand side, forward, backward, storage), so the results are the
// same to the last bit.  The back-substitution is therefore no routine of its own: it is the
// upward sweep of conser and react.
//
// conser and react stay two routines although react with every reaction term 0 is the
// conservative step: their sums are not taken in the same order.  At segment 1 the advective
// boundary term is the last term of conser's right-hand side and the second of react's (right
// after the dispersive one); floating-point addition is not associative, so one routine for
// both run types would change the last bits of one of them.  The solver reference tests pin
// both runs bit for bit, and so do the printed digits of the output files (conser summed in
// react's order already changes the estimates of the bundled example).  Elsewhere the reaction
// terms enter as additions of exact zeros, which change no value.  Kept apart, the conservative
// step also reads none of the reaction arrays.

void conser(int nseg) {
  Kavo1& k = kavo1;
  const int n = nseg;
  if (n < 2) return;
  const double* dx = k.SEGLEN;
  const double* a = k.ACHAN;
  const double* q = k.QSEG;
  const double d = k.DSCOND;
  const double* lowcold = k.LOWCOLD;
  const double* upcold = k.UPCOLD;
  const double* upc = k.UPC;
  const double* exdt = k.EXDT;
  const double* exdtold = k.EXDTOLD;
  const double* szkeep = g_szkeep0;
  double* rhs = g_rhs;
  for (int j = 1; j <= k.NSOL; ++j) {
    const double b = k.BCVAL[k.KBC][j];
    const double bold = k.BCPREV[j];
    double* c = k.CCH[j];
    double* s = k.CSZ[j];
    const double* cexpl = k.CEXPL[j];
    const double* csexpl = k.CSEXPL[j];
    const double* latsrc = k.LATSRC[j];
    const double* facl = k.FACL[j];
    const double* facd = k.FACD[j];
    const double* szden = k.SZDEN[j];

    double r = (bold * k.AFACEENDOLD[1] / k.ACHANOLD[1] + b * k.AFACE[1] / a[1]) * k.DFACE[1] /
                   (dx[1] * dx[1]) +
               s[1] * csexpl[1] + (c[1] * cexpl[1] - c[2] * upcold[1]) + latsrc[1] +
               (bold * k.QENDOLD[1] / (dx[1] * k.ACHANOLD[1]) + b * q[1] / (dx[1] * a[1])) * 0.5;
    rhs[1] = r;
    for (int i = 2; i <= n - 1; ++i) {
      const double ri = s[i] * csexpl[i] +
                        ((c[i] * cexpl[i] - c[i - 1] * lowcold[i]) - c[i + 1] * upcold[i]) +
                        latsrc[i];
      r = ri - facl[i] * r;
      rhs[i] = r;
    }
    const double rn = (0.5 * d / dx[n]) * (k.AFACE[n] / a[n] + k.AFACEENDOLD[2] / k.ACHANOLD[n]) +
                      (s[n] * csexpl[n] + (c[n] * cexpl[n] - c[n - 1] * lowcold[n]) + latsrc[n]) -
                      (0.25 * d / k.DFACE[n]) * (k.QENDOLD[2] / k.ACHANOLD[n] + q[n] / a[n]);
    r = rn - facl[n] * r;

    double cnext = r / facd[n];
    {
      const double old = c[n];
      c[n] = cnext;
      s[n] = (cnext * exdt[n] + szkeep[n] * s[n] + exdtold[n] * old) / szden[n];
    }
    for (int i = n - 1; i >= 1; --i) {
      const double old = c[i];
      const double cnew = (rhs[i] - cnext * upc[i]) / facd[i];
      c[i] = cnew;
      s[i] = (cnew * exdt[i] + szkeep[i] * s[i] + exdtold[i] * old) / szden[i];
      cnext = cnew;
    }
    k.BCPREV[j] = b;
  }
}

void react(int nseg) {
  Kavo1& k = kavo1;
  const int n = nseg;
  if (n < 2) return;
  const double* dx = k.SEGLEN;
  const double* a = k.ACHAN;
  const double* q = k.QSEG;
  const double d = k.DSCOND;
  const double* lowcold = k.LOWCOLD;
  const double* upcold = k.UPCOLD;
  const double* upc = k.UPC;
  const double* exdt = k.EXDT;
  const double* exdtold = k.EXDTOLD;
  double* rhs = g_rhs;
  for (int j = 1; j <= k.NSOL; ++j) {
    const double b = k.BCVAL[k.KBC][j];
    const double bold = k.BCPREV[j];
    double* c = k.CCH[j];
    double* s = k.CSZ[j];
    double* e = k.CSED[j];
    const double* cexpl = k.CEXPL[j];
    const double* csexpl = k.CSEXPL[j];
    const double* latsrc = k.LATSRC[j];
    const double* sorbfac = k.SORBFAC[j];
    const double* facl = k.FACL[j];
    const double* facd = k.FACD[j];
    const double* szden = k.SZDEN[j];
    const double* bkgrate = g_bkgrate[j];
    const double* bkg2 = g_bkg2[j];
    const double* szkeep = g_szkeep[j];
    const double* sedkeep = g_sedkeep[j];
    const double* sedgain = g_sedgain[j];
    const double* sedden = g_sedden[j];

    double r = (bold * k.AFACEENDOLD[1] / k.ACHANOLD[1] + b * k.AFACE[1] / a[1]) * k.DFACE[1] /
                   (dx[1] * dx[1]) +
               (bold * k.QENDOLD[1] / (dx[1] * k.ACHANOLD[1]) + b * q[1] / (dx[1] * a[1])) * 0.5 +
               bkgrate[1] + s[1] * csexpl[1] + (c[1] * cexpl[1] - c[2] * upcold[1]) + latsrc[1] +
               (e[1] + e[1]) * sorbfac[1];
    rhs[1] = r;
    for (int i = 2; i <= n - 1; ++i) {
      const double ri = bkgrate[i] + s[i] * csexpl[i] +
                        ((c[i] * cexpl[i] - c[i - 1] * lowcold[i]) - c[i + 1] * upcold[i]) +
                        latsrc[i] + (e[i] + e[i]) * sorbfac[i];
      r = ri - facl[i] * r;
      rhs[i] = r;
    }
    const double rn = (0.5 * d / dx[n]) * (k.AFACE[n] / a[n] + k.AFACEENDOLD[2] / k.ACHANOLD[n]) +
                      (bkgrate[n] + s[n] * csexpl[n] +
                       (c[n] * cexpl[n] - c[n - 1] * lowcold[n]) + latsrc[n] +
                       (e[n] + e[n]) * sorbfac[n]) -
                      (0.25 * d / k.DFACE[n]) * (k.QENDOLD[2] / k.ACHANOLD[n] + q[n] / a[n]);
    r = rn - facl[n] * r;

    double cnext = r / facd[n];
    {
      const double old = c[n];
      c[n] = cnext;
      s[n] = (bkg2[n] + cnext * exdt[n] + szkeep[n] * s[n] + old * exdtold[n]) / szden[n];
      e[n] = (sedkeep[n] * e[n] + sedgain[n] * (old + cnext)) / sedden[n];
    }
    for (int i = n - 1; i >= 1; --i) {
      const double old = c[i];
      const double cnew = (rhs[i] - cnext * upc[i]) / facd[i];
      c[i] = cnew;
      s[i] = (bkg2[i] + cnew * exdt[i] + szkeep[i] * s[i] + old * exdtold[i]) / szden[i];
      e[i] = (sedkeep[i] * e[i] + sedgain[i] * (old + cnew)) / sedden[i];
      cnext = cnew;
    }
    k.BCPREV[j] = b;
  }
}

void dynamic() {
  Kavo1& k = kavo1;
  const int n = kavod.NSEGTOT;
  for (int step = 1; step <= kavod.NPRSTEP; ++step) {
    k.TIME = k.TIME + k.DT;
    if (k.TIME > k.TNEXT + STOP_TOL) {
      do {
        if (std::fabs(k.TNEXT - k.TIME + k.DT) > ALIGN_TOL) {
          const double start = k.TIME - k.DT;
          echo(kWarnAlign, {records::D(k.TNEXT), records::D(start)});
          warn_unaligned_change(k.TNEXT, start);
        }
        update(n, k.TIME);
      } while (!(k.TNEXT + STOP_TOL >= k.TIME));
    }
    if (runtype_is("Conservative"))
      conser(n);
    else
      react(n);
    if (k.QINT != 0.0) saven_after_step(n);
  }
}

// ---- boundary and flow changes ------------------------------------------------------------------

void setstop() {
  Kavo1& k = kavo1;
  if (k.IBOUND == 3) k.TNEXTBC = (k.TNEXTQ < k.TNEXTBC) ? k.TNEXTQ : k.TNEXTBC;
  if (std::fabs(k.TNEXTQ - k.TNEXTBC) < STOP_TOL) {
    k.TNEXT = k.TNEXTQ;
    set_changekind("Both        ");
  } else if (k.TNEXTBC > k.TNEXTQ) {
    k.TNEXT = k.TNEXTQ;
    set_changekind("QChange     ");
  } else {
    k.TNEXT = k.TNEXTBC;
    set_changekind("BCondition  ");
  }
}

void update(int nseg, double t) {
  if (changekind_is("QChange     ")) {
    qchange();
    preproc3(nseg, 1);
  } else if (changekind_is("BCondition  ")) {
    bcchange(t);
  } else {
    qchange();
    preproc3(nseg, 1);
    bcchange(t);
  }
  setstop();
}

double yinterp(double x, double x1, double x2, double y1, double y2) {
  return y1 + (y2 - y1) * ((x - x1) / (x2 - x1));
}

void bcchange(double t) {
  Kavo1& k = kavo1;
  if (k.IBOUND != 3) {
    // Step functions: the next entry comes into force.  Past the last entry KBC would leave the
    // table; TNEXTBC is then the never-reached time, so no further change is scheduled.
    if (k.KBC < k.NBOUND) {
      k.KBC = k.KBC + 1;
      k.TNEXTBC = k.USTIME[k.KBC + 1];
    } else {
      k.TNEXTBC = NEVER;
    }
    return;
  }
  while (k.KBC < k.NBOUND && k.USTIME[k.KBC + 1] < t) k.KBC = k.KBC + 1;
  for (int j = 1; j <= k.NSOL; ++j) {
    if (k.KBC >= k.NBOUND) {
      // t lies past the last entry time (or the table has one entry): its value holds.
      k.BCVAL[k.KBC][j] = k.BCRAW[k.KBC][j];
    } else {
      k.BCVAL[k.KBC][j] = yinterp(t, k.USTIME[k.KBC], k.USTIME[k.KBC + 1], k.BCRAW[k.KBC][j],
                                  k.BCRAW[k.KBC + 1][j]);
    }
  }
  k.TNEXTBC = k.DT + k.TNEXT;
}

void qchange() {
  Kavo1& k = kavo1;
  readq();
  qainit();
  k.TNEXTQ = k.TNEXT + k.QINT;
  if (k.IBOUND == 2) {
    for (int j = 1; j <= k.NSOL; ++j)
      for (int e = k.KBC; e <= k.NBOUND; ++e) k.BCVAL[e][j] = k.BCRAW[e][j] / k.QLOCQ[1];
  }
}

void saven(int nseg) {
  Kavo1& k = kavo1;
  const int n = nseg;
  const double r = k.RDTSEC;
  for (int i = 1; i <= n; ++i) {
    k.LOWCOLD[i] = k.LOWC[i];
    k.ACHANOLD[i] = k.ACHAN[i];
    k.UPCOLD[i] = k.UPC[i];
    k.EXDTOLD[i] = k.EXDT[i];
    k.LATQINOLD[i] = k.LATQIN[i];
    const double al = k.ALPHA[i];
    for (int j = 1; j <= k.NSOL; ++j) {
      k.CIMPLOLD[j][i] = k.CIMPL[j][i];
      k.LATCINOLD[j][i] = k.LATCIN[i][j];
      const double z = k.SZDEN[j][i];
      k.CEXPL[j][i] = (r - k.CIMPLOLD[j][i]) - (1.0 - k.EXDTOLD[i] / z) * 0.5 * al;
      k.CSEXPL[j][i] = ((k.EXDT[i] + 4.0) - k.EXDTOLD[i]) * 0.5 * al / z;
      k.LATSRC[j][i] = (k.LATCIN[i][j] * k.LATQINOLD[i] / k.ACHANOLD[i] +
                        k.LATCIN[i][j] * k.LATQIN[i] / k.ACHAN[i]) *
                       0.5;
    }
  }
  k.QENDOLD[1] = k.QSEG[1];
  k.QENDOLD[2] = k.QSEG[n];
  k.AFACEENDOLD[1] = k.AFACE[1];
  k.AFACEENDOLD[2] = k.AFACE[n];
  stepcoef(n);
  g_level_pending = 0;
}

void saven_after_step(int nseg) {
  if (g_level_pending) saven(nseg);
}

void setup2() {
  Kavo1& k = kavo1;
  if (k.QINT == 0.0) return;
  records::rewind(ldevices.unit[LD_FLOW]);
  // Pass over the flow interval record, the count record and the flow location records with
  // the line reader (comment lines are passed over as usual), then read the first flow set.
  char buf[LINELEN + 1];
  for (int rec = 1; rec <= k.NQLOC + 2; ++rec) getline(LD_FLOW, buf);
  readq();
  qainit();
}

void setup3(int nseg) {
  Kavo1& k = kavo1;
  preproc2(nseg);
  preproc3(nseg, 0);
  for (int j = 1; j <= k.NSOL; ++j) {
    for (int e = 1; e <= k.NBOUND; ++e) {
      if (k.IBOUND == 3)
        k.BCVAL[e][j] = k.BCRAW[e][j];
      else if (k.IBOUND == 2)
        k.BCVAL[e][j] = k.BCRAW[e][j] / k.QUP;
    }
  }
  k.KBC = 1;
  k.TNEXTBC = (k.IBOUND == 3) ? k.TIME : k.USTIME[2];
  for (int j = 1; j <= k.NSOL; ++j) k.BCPREV[j] = k.BCVAL[1][j];
  k.TNEXTQ = (k.QINT == 0.0) ? NEVER : k.TIME + k.QINT;
  setstop();
}

void start_dynamic_run(int nseg) {
  if (kavo1.QINT != 0.0) setup2();
  setup3(nseg);
  saven(nseg);
}

// ---- steady-state solution ------------------------------------------------------------------------

void matrix(int nseg, double* l, double* m, const double* u, double* r, int j) {
  Kavo1& k = kavo1;
  const int n = nseg;
  for (int i = 2; i <= n; ++i) {
    const double f = l[i] / m[i - 1];
    m[i] = m[i] - f * u[i - 1];
    r[i] = r[i] - f * r[i - 1];
  }
  k.CCH[j][n] = r[n] / m[n];
  for (int i = n - 1; i >= 1; --i) k.CCH[j][i] = (r[i] - k.CCH[j][i + 1] * u[i]) / m[i];
}

void ssdiff(int nseg) {
  Kavo1& k = kavo1;
  const int n = nseg;
  if (n < 2) return;
  const double* dx = k.SEGLEN;
  const double* a = k.ACHAN;
  const double* q = k.QSEG;
  const double* ql = k.LATQIN;
  const double d = k.DSCOND;
  double* g = g_cond;
  double* l = g_l;
  double* m = g_m;
  double* u = g_u;
  double* r = g_r;
  for (int j = 1; j <= k.NSOL; ++j) {
    const double b = k.BCVAL[1][j];
    // Face conductances G_i = F_i DFACE_i with the face areas F_i (AFACE is not touched).
    for (int i = 1; i <= n - 1; ++i) {
      const double f = a[i + 1] * k.WNEXT[i] + a[i] * k.WOWN[i];
      g[i] = f * k.DFACE[i];
    }

    {
      l[1] = 0.0;
      u[1] = q[1] / (k.SDXN[1] * a[1]) - (g[1] + g[1]) / (a[1] * k.PDXN[1]);
      const double x = g[1] / k.SDXN[1] + g[1] / dx[1];
      m[1] = (x + x) / (a[1] * dx[1]) + q[1] * k.WOWN[1] / (a[1] * dx[1]) + ql[1] / a[1];
      r[1] = ql[1] * k.LATCIN[1][j] / a[1] + b * q[1] / (a[1] * dx[1]) +
             (g[1] + g[1]) * b / (dx[1] * a[1] * dx[1]);
    }
    for (int i = 2; i <= n - 1; ++i) {
      l[i] = -q[i] / (a[i] * k.SDXP[i]) - (g[i - 1] + g[i - 1]) / (a[i] * k.PDXP[i]);
      u[i] = q[i] / (k.SDXN[i] * a[i]) - (g[i] + g[i]) / (a[i] * k.PDXN[i]);
      const double x = g[i] / k.SDXN[i] + g[i - 1] / k.SDXP[i];
      m[i] = ql[i] / a[i] + (q[i] + q[i]) * k.ADVD[i] / a[i] + (x + x) / (a[i] * dx[i]);
      r[i] = ql[i] * k.LATCIN[i][j] / a[i];
    }
    {
      u[n] = 0.0;
      const double w = (g[n - 1] + g[n - 1]) / (a[n] * k.PDXP[n]);
      l[n] = -q[n] / (a[n] * k.SDXP[n]) - w;
      m[n] = ql[n] / a[n] + (1.0 - dx[n - 1] / k.SDXP[n]) * q[n] / (a[n] * dx[n]) + w;
      r[n] = d * a[n] / (a[n] * dx[n]) - q[n] * d / ((a[n] + a[n]) * k.DFACE[n]) +
             ql[n] * k.LATCIN[n][j] / a[n];
    }

    for (int i = 1; i <= n; ++i) {
      const double al = k.ALPHA[i];
      if (al != 0.0) {
        const double p = al * k.ASTOR[i];
        const double lam = k.SORBSZ[i][j] + k.DECAYSZ[i][j];
        const double y = al * a[i] + k.ASTOR[i] * lam;
        m[i] = m[i] + lam * p / y;
        r[i] = r[i] + p * k.SORBSZ[i][j] * k.CSZBKG[i][j] / y;
      }
    }
    for (int i = 1; i <= n; ++i) m[i] = m[i] + k.DECAYCH[i][j];

    matrix(n, l, m, u, r, j);
  }
}

void ssconc(int nseg) {
  Kavo1& k = kavo1;
  for (int j = 1; j <= k.NSOL; ++j) {
    for (int i = 1; i <= nseg; ++i) {
      const double y = k.CCH[j][i];
      const double al = k.ALPHA[i];
      const double mus = k.SORBSZ[i][j];
      if (al == 0.0 && mus == 0.0) {
        k.CSZ[j][i] = 0.0;
      } else {
        k.CSZ[j][i] = (al * k.ACHAN[i] * y + mus * k.ASTOR[i] * k.CSZBKG[i][j]) /
                      (al * k.ACHAN[i] + (mus + k.DECAYSZ[i][j]) * k.ASTOR[i]);
      }
      k.CSED[j][i] = y * k.KD[i][j];
    }
  }
}

void steady(int nseg) {
  ssdiff(nseg);
  ssconc(nseg);
}

// ---- counting rules -----------------------------------------------------------------------------

int output_pass_count(double time, double tfinal, double dt, int nprstep) {
  const double quotient = (tfinal - time) / dt;
  // The quotient is truncated towards zero; a value outside the int range (a tiny DT) is
  // clamped instead of being converted with undefined behaviour.
  int kq;
  if (!(quotient == quotient))
    kq = 0;
  else if (quotient >= 2147483646.0)
    kq = 2147483646;
  else if (quotient <= -2147483647.0)
    kq = -2147483647;
  else
    kq = static_cast<int>(quotient);
  if (nprstep == 0) return 0;
  // Formed in 64 bits: kq + 1 and the quotient + 1 can pass INT_MAX (nprstep = 1).
  const long long nout = (static_cast<long long>(kq) + 1) / nprstep + 1;
  return nout > INT_MAX ? INT_MAX : static_cast<int>(nout);
}

void run_output_passes() {
  static double cval[MAXPRINT + 1];
  static double sval[MAXPRINT + 1];
  const int nout = output_pass_count(kavo1.TIME, kavod.TFINAL, kavo1.DT, kavod.NPRSTEP);
  for (int pass = 1; pass <= nout; ++pass) {
    dynamic();
    for (int j = 1; j <= kavo1.NSOL; ++j) output(j, cval, sval);
  }
}

// ---- print locations and output files -------------------------------------------------------------

double print_value(const double* v, int i) {
  const int kseg = kavo1.PRSEG[i];
  return v[kseg] + (v[kseg + 1] - v[kseg]) * kavo1.PRWT[i];
}

double print_value(const double (*v)[MAXSEG + 1], int j, int i) { return print_value(v[j], i); }

void output(int j, double* cval, double* sval) {
  Kavo1& k = kavo1;
  const int np = kavod.NPRLOC;
  for (int i = 1; i <= np; ++i) cval[i] = print_value(k.CCH, j, i);
  records::Unit& out = ldevices.unit[LD_OUT + j - 1];
  if (kavod.PRTOPT == 1) {
    put(out, "(1P,70E14.6)", {records::D(k.TIME), records::Darr(&cval[1], np)});
  } else {
    for (int i = 1; i <= np; ++i) sval[i] = print_value(k.CSZ, j, i);
    put(out, "(1P,70E14.6)",
        {records::D(k.TIME), records::Darr(&cval[1], np), records::Darr(&sval[1], np)});
  }
  if (kavod.ISORB == 1) {
    static double eval[MAXPRINT + 1];
    for (int i = 1; i <= np; ++i) eval[i] = print_value(k.CSED, j, i);
    put(ldevices.unit[LD_SORB + j - 1], "(1P,70E14.6)",
        {records::D(k.TIME), records::Darr(&eval[1], np)});
  }
}

void outinit() {
  Kavo1& k = kavo1;
  const int np = kavod.NPRLOC;
  echo("(/,/,10X,'Initial Conditions at the Print Locations',/,10X,41('-'),/,/,10X,'Location  "
       "Prev.    Inter.         Flow',/,10X,'[L]       Seg.     Weight        [L^3/sec]',/,10X,"
       "46('-'))",
       {});
  for (int i = 1; i <= np; ++i) {
    const double flow = print_value(k.QSEG, i);
    echo("(10X,F9.2,1X,I5,2(3X,1P,E12.6))", {records::D(kavod.PREFF[i]), records::I(k.PRSEG[i]),
                                              records::D(k.PRWT[i]), records::D(flow)});
  }
  if (runtype_is("Steady-State")) return;
  static double cval[MAXPRINT + 1];
  static double sval[MAXPRINT + 1];
  for (int j = 1; j <= k.NSOL; ++j) {
    echo("(/,/,10X,'Initial Conditions, Solute #',I3,/,10X,32('-'),/,30X,'Concentration',/,10X,"
         "'Location        Channel       Storage',/,10X,'[L]            [mass/L^3]    "
         "[mass/L^3]',/,10X,41('-'))",
         {records::I(j)});
    output(j, cval, sval);
    for (int i = 1; i <= np; ++i) {
      if (kavod.PRTOPT == 2)
        echo("(10X,F9.2,7X,1P,E9.3,5X,E9.3)",
             {records::D(kavod.PREFF[i]), records::D(cval[i]), records::D(sval[i])});
      else
        echo("(10X,F9.2,7X,1P,E9.3,5X,E9.3)", {records::D(kavod.PREFF[i]), records::D(cval[i])});
    }
  }
}

void outputss() {
  Kavo1& k = kavo1;
  const int n = kavod.NSEGTOT;
  for (int j = 1; j <= k.NSOL; ++j) {
    records::Unit& out = ldevices.unit[LD_OUT + j - 1];
    for (int i = 1; i <= n; ++i) {
      if (kavod.PRTOPT == 1)
        put(out, "(1P,70E14.6)", {records::D(kavod.XSEG[i]), records::D(k.CCH[j][i])});
      else
        put(out, "(1P,70E14.6)",
            {records::D(kavod.XSEG[i]), records::D(k.CCH[j][i]), records::D(k.CSZ[j][i])});
    }
    if (kavod.ISORB == 1) {
      records::Unit& sorb = ldevices.unit[LD_SORB + j - 1];
      for (int i = 1; i <= n; ++i)
        put(sorb, "(1P,70E14.6)", {records::D(kavod.XSEG[i]), records::D(k.CSED[j][i])});
    }
  }
}

}  // namespace kavo
