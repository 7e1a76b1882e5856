// Adaptive nonlinear least-squares iteration (reverse communication).
//
// Minimises f(x) = 1/2 ||r(x)||^2 over the p estimated parameters x, with r the n weighted
// residuals and J = dr/dx.  Two quadratic models of f are kept, the Gauss-Newton model with
// Hessian J^T J and the augmented model with Hessian J^T J + S, S a sized secant approximation
// of sum_i r_i grad^2 r_i; the iteration switches between them by how well each predicted the
// last reduction.  Steps are trust-region steps in the scaled norm ||D s||.
//
// NL2ITR is called with IV(1) = 12 (start; r and J at the starting x are given), 1 (r at the
// trial x has been computed) or 2 (J at the current x has been computed), and returns with the
// next request in IV(1) or a stop code 3..15 (>= 16: settings rejected by PARCHK).
#include <cmath>

#include "leastsq/nl_internal.hpp"

namespace leastsq {

namespace {
inline int pk(int i, int k) { return i * (i + 1) / 2 + k; }
}

VLayout nl_layout(int p, int n) {
  VLayout L;
  int tri = p * (p + 1) / 2;
  int o = V_FIXED_LEN;
  L.s = o; o += tri;
  L.lmat = o; o += tri;
  L.cmat = o; o += tri;
  int* vec[14] = {&L.g, &L.g0, &L.y, &L.jtol, &L.d0, &L.step, &L.best, &L.x0, &L.rd,
                  &L.qraux, &L.w1, &L.w2, &L.w3, &L.w4};
  for (int k = 0; k < 14; ++k) { *vec[k] = o; o += p; }
  L.rlstgd = o; o += n;
  L.qtr = o; o += n;
  L.d = o;   // = p(3p+31)/2 + 2n + 93 (0-based), i.e. IV(27) = p(3p+31)/2 + 2n + 94
  return L;
}

// DFAULT: default values of IV and V (the settings of the iteration and its print switches).
void DFAULT(int* iv, double* v) {
  const double eps = mach_eps();
  const double tiny = mach_tiny();
  const double huge = mach_huge();
  iv[IV_REQ] = 12;
  iv[IV_COVPRT] = 1;
  iv[IV_COVREQ] = 1;
  iv[IV_DTYPE] = 1;
  iv[IV_MXFCAL] = 200;
  iv[IV_MXITER] = 150;
  iv[IV_OUTLEV] = 1;
  iv[IV_PARPRT] = 1;
  iv[IV_PRUNIT] = 6;
  iv[IV_SOLPRT] = 1;
  iv[IV_STATPR] = 1;
  iv[IV_X0PRT] = 1;
  iv[IV_INITS] = 0;
  (void)tiny;
  v[V_EPSLON] = 0.1;
  v[V_PHMNFC] = -0.1;
  v[V_PHMXFC] = 0.1;
  v[V_DECFAC] = 0.5;
  v[V_INCFAC] = 2.0;
  v[V_RDFCMN] = 0.1;
  v[V_RDFCMX] = 4.0;
  v[V_TUNER1] = 0.1;
  v[V_TUNER2] = 1e-4;
  v[V_TUNER3] = 0.75;
  v[V_TUNER4] = 0.5;
  v[V_TUNER5] = 0.75;
  v[V_AFCTOL] = (eps > 1e-10) ? eps * eps : 1e-20;
  double rf = std::pow(eps, 2.0 / 3.0);
  v[V_RFCTOL] = rf > 1e-10 ? rf : 1e-10;
  v[V_XCTOL] = std::sqrt(0.999 * eps);
  v[V_XFTOL] = 100.0 * eps;
  v[V_LMAX0] = 100.0;
  v[V_DLTFDJ] = std::sqrt(0.999 * eps);
  v[V_D0INIT] = 1.0;
  v[V_DINIT] = 0.0;
  v[V_JTINIT] = 1e-6;
  v[V_DLTFDC] = std::cbrt(eps);
  v[V_DFAC] = 0.6;
  v[V_RLIMIT] = std::sqrt(0.999 * huge);
  v[V_COSMIN] = (100.0 * eps > 1e-6) ? 100.0 * eps : 1e-6;
  v[V_DELTA0] = std::sqrt(0.999 * eps);
  v[V_FUZZ] = 1.5;
}

// PARCHK: the settings the iteration depends on.  Returns 0, or the stop code: 16 bad sizes,
// 18 INITS out of range, 19..45 the 1-based slot of the first V setting out of its range.
int PARCHK(int* iv, int n, int p, const double* v) {
  if (n < 1 || p < 1) return 16;
  if (iv[IV_INITS] < 0 || iv[IV_INITS] > 2) return 18;
  const double eps = mach_eps();
  struct Range { int slot; double lo, hi; };
  const Range ranges[] = {
      {V_EPSLON, 1e-10, 1.0 - 1e-10}, {V_PHMNFC, -1.0 + 1e-10, 0.0},
      {V_PHMXFC, 0.0, HUGE_VAL},          {V_DECFAC, 1e-10, 1.0 - 1e-10},
      {V_INCFAC, 1.0, HUGE_VAL},          {V_RDFCMN, 1e-10, 1.0},
      {V_RDFCMX, 1.0, HUGE_VAL},          {V_TUNER1, 1e-10, 1.0 - 1e-10},
      {V_TUNER2, 1e-10, 1.0 - 1e-10}, {V_TUNER3, 1e-10, 1.0 - 1e-10},
      {V_TUNER4, 0.0, 1.0},           {V_TUNER5, 0.0, 1.0},
      {V_AFCTOL, 0.0, 1.0},           {V_RFCTOL, eps, 1.0},
      {V_XCTOL, 0.0, 1.0},            {V_XFTOL, 0.0, 1.0},
      {V_LMAX0, 0.0, HUGE_VAL},          {V_DLTFDJ, 0.0, 1.0},
      {V_D0INIT, 0.0, HUGE_VAL},         {V_DINIT, -10.0, HUGE_VAL},
      {V_JTINIT, 0.0, HUGE_VAL},         {V_DLTFDC, 0.0, 1.0},
      {V_DFAC, 0.0, 1.0},             {V_RLIMIT, 1e-10, HUGE_VAL},
      {V_COSMIN, 0.0, 1.0},           {V_DELTA0, 0.0, 1.0},
      {V_FUZZ, 1e-10, HUGE_VAL},
  };
  for (const Range& r : ranges) {
    double x = v[r.slot];
    if (!(x >= r.lo && x <= r.hi)) return r.slot + 1;
  }
  return 0;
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

// ASSESS: judges the trial step and decides what comes next (IV(3)):
//   1 recompute the step (other model or smaller radius), 2 consider switching models,
//   3 accept with the radius unchanged, 4 accept, 5 recompute with radius * V(16),
//   6 recompute with radius LMAX0 for the singular convergence test (f not evaluated),
//   7 X-convergence, 8 relative function convergence, 9 both, 10 absolute function
//   convergence, 11 singular convergence, 12 false convergence, 13 bad entry code.
void ASSESS(const double* d, int* iv, int p, double* step, double* stlstg, double* v,
            double* x, const double* x0) {
  const double tiny = mach_tiny();
  int nfc = iv[IV_NFCALL];
  iv[IV_SWITCH] = 0;
  iv[IV_RESTOR] = 0;
  double rfac1 = 1.0;
  bool goodx = true;
  int i = iv[IV_IRC];

  enum { EVALUATE, LOSER, OVERSIZE, CONVTEST, SINGULAR_RETURN, RESTART, DONE } next;
  switch (i) {
    case 3:
    case 4:
      iv[IV_STAGE] = 1;
      iv[IV_RADINC] = 0;
      v[V_FLSTGD] = v[V_F0];
      if (iv[IV_TOOBIG] != 0) {
        iv[IV_STAGE] = -1;
        iv[IV_XIRC] = i;
        next = OVERSIZE;
      } else {
        next = EVALUATE;
      }
      break;
    case 1:
    case 2:
      // A recomputed step whose r cannot be used has no f to judge: shrink it like any other
      // oversize step and take up this code once a usable r arrives.
      if (iv[IV_TOOBIG] != 0) {
        iv[IV_STAGE] = -iv[IV_STAGE];
        iv[IV_XIRC] = i;
        next = OVERSIZE;
      } else if (i == 2) {
        iv[IV_STAGE] += 1;
        next = EVALUATE;
      } else if (iv[IV_MODEL] == iv[IV_MLSTGD]) {
        iv[IV_STAGE] = iv[IV_STGLIM];
        iv[IV_RADINC] = -1;
        next = EVALUATE;
      } else {
        iv[IV_STAGE] += 1;
        next = EVALUATE;
      }
      break;
    case 5:
      if (iv[IV_STAGE] <= 0) {
        if (iv[IV_TOOBIG] != 0) {
          next = OVERSIZE;
        } else {
          iv[IV_STAGE] = -iv[IV_STAGE];
          int rc = iv[IV_XIRC];
          if (rc == 1) {
            if (iv[IV_MODEL] == iv[IV_MLSTGD]) {
              iv[IV_STAGE] = iv[IV_STGLIM];
              iv[IV_RADINC] = -1;
            } else {
              iv[IV_STAGE] += 1;
            }
            next = EVALUATE;
          } else if (rc == 2) {
            iv[IV_STAGE] += 1;
            next = EVALUATE;
          } else if (rc == 3 || rc == 4) {
            next = EVALUATE;
          } else {
            next = LOSER;
          }
        }
      } else if (iv[IV_TOOBIG] == 0) {
        next = LOSER;
      } else if (iv[IV_RADINC] > 0) {
        // An oversize step after a radius increase: go back to the saved good step.
        if (v[V_FLSTGD] < v[V_F0]) {
          iv[IV_RESTOR] = 1;
          v[V_F] = v[V_FLSTGD];
          v[V_PREDUC] = v[V_PLSTGD];
          v[V_GTSTEP] = v[V_GTLSTG];
          rfac1 = v[V_DSTNRM] / v[V_DSTSAV];
          v[V_DSTNRM] = v[V_DSTSAV];
          nfc = iv[IV_NFGCAL];
          goodx = false;
        }
        next = EVALUATE;
      } else {
        iv[IV_STAGE] = -iv[IV_STAGE];
        iv[IV_XIRC] = iv[IV_IRC];
        next = OVERSIZE;
      }
      break;
    case 6:
      next = SINGULAR_RETURN;
      break;
    case 7: case 8: case 9: case 10: case 11:
      next = RESTART;
      break;
    case 12:
      next = CONVTEST;
      break;
    default:
      iv[IV_IRC] = 13;
      return;
  }

  if (next == OVERSIZE) {
    v[V_RADFAC] = v[V_DECFAC];
    iv[IV_RADINC] -= 1;
    iv[IV_IRC] = 5;
    return;
  }

  if (next == LOSER) {
    if (v[V_F] >= v[V_FLSTGD]) {
      if (iv[IV_MODEL] != iv[IV_MLSTGD]) {
        iv[IV_MODEL] = iv[IV_MLSTGD];
        iv[IV_SWITCH] = 1;
      }
      if (v[V_FLSTGD] < v[V_F0]) {
        iv[IV_RESTOR] = 1;
        v[V_F] = v[V_FLSTGD];
        v[V_PREDUC] = v[V_PLSTGD];
        v[V_GTSTEP] = v[V_GTLSTG];
        if (iv[IV_SWITCH] == 0) rfac1 = v[V_DSTNRM] / v[V_DSTSAV];
        v[V_DSTNRM] = v[V_DSTSAV];
        nfc = iv[IV_NFGCAL];
        goodx = false;
      }
    }
    next = EVALUATE;
  }

  if (next == RESTART) {
    iv[IV_IRC] = iv[IV_XIRC];
    if (v[V_DSTSAV] < 0.0) iv[IV_IRC] = 12;
    next = CONVTEST;
  }

  if (next == SINGULAR_RETURN) {
    // The step of length LMAX0 has been computed: its predicted reduction decides.
    v[V_GTSTEP] = v[V_GTLSTG];
    v[V_DSTNRM] = std::fabs(v[V_DSTSAV]);
    for (int k = 0; k < p; ++k) step[k] = stlstg[k];
    iv[IV_IRC] = iv[IV_XIRC];
    if (v[V_DSTSAV] <= 0.0) iv[IV_IRC] = 12;
    v[V_NREDUC] = -v[V_PREDUC];
    v[V_PREDUC] = v[V_PLSTGD];
    double emax = v[V_RFCTOL] * std::fabs(v[V_F0]);
    if (std::fabs(v[V_F0]) <= tiny / v[V_RFCTOL]) emax = 0.0;
    if (-v[V_NREDUC] <= emax) iv[IV_IRC] = 11;
    return;
  }

  if (next == EVALUATE) {
    double reldx1 = RELDST(p, d, x, x0);
    if (!goodx) {
      for (int k = 0; k < p; ++k) {
        step[k] = stlstg[k];
        x[k] = x0[k] + stlstg[k];
      }
    }
    v[V_FDIF] = v[V_F0] - v[V_F];
    double t2pred = v[V_TUNER2] * v[V_PREDUC];
    if (v[V_PREDUC] <= tiny / v[V_TUNER2]) t2pred = 0.0;
    bool save_best = false;
    if (v[V_FDIF] <= t2pred) {
      // No or only a trivial decrease: another model or a smaller radius.
      v[V_RELDX] = reldx1;
      if (v[V_F] >= v[V_F0]) {
        iv[IV_MLSTGD] = iv[IV_MODEL];
        v[V_FLSTGD] = v[V_F];
        v[V_F] = v[V_F0];
        for (int k = 0; k < p; ++k) x[k] = x0[k];
        iv[IV_RESTOR] = 1;
      } else {
        iv[IV_NFGCAL] = nfc;
      }
      iv[IV_IRC] = 1;
      if (iv[IV_STAGE] >= iv[IV_STGLIM]) {
        iv[IV_IRC] = 5;
        iv[IV_RADINC] -= 1;
      }
    } else {
      iv[IV_NFGCAL] = nfc;
      rfac1 = 1.0;
      if (goodx) v[V_RELDX] = reldx1;
      v[V_DSTSAV] = v[V_DSTNRM];
      if (v[V_FDIF] > v[V_PREDUC] * v[V_TUNER1]) {
        // Good decrease.
        double gts = v[V_GTSTEP];
        if (v[V_FDIF] < -v[V_TUNER3] * gts || iv[IV_RADINC] < 0 || iv[IV_RESTOR] == 1) {
          v[V_RADFAC] = 1.0;
          iv[IV_IRC] = 3;
        } else {
          v[V_RADFAC] = v[V_RDFCMX];
          if (v[V_FDIF] < (0.5 / v[V_RADFAC] - 1.0) * gts) {
            double f = 0.5 * gts / (gts + v[V_FDIF]);
            v[V_RADFAC] = (v[V_INCFAC] > f) ? v[V_INCFAC] : f;
          }
          iv[IV_IRC] = 4;
          if (v[V_STPPAR] != 0.0) {
            iv[IV_IRC] = 5;
            iv[IV_RADINC] += 1;
            save_best = true;
          }
        }
        goto good_done;
      }
      iv[IV_IRC] = (iv[IV_STAGE] >= iv[IV_STGLIM]) ? 4 : 2;
    }
    // Rows 1 and 2: radius factor (Fletcher's decrease factor when f went up), then the false
    // convergence test.
    {
      iv[IV_XIRC] = iv[IV_IRC];
      double emax = v[V_GTSTEP] + v[V_FDIF];
      v[V_RADFAC] = 0.5 * rfac1;
      if (emax < v[V_GTSTEP]) {
        double f = 0.5 * v[V_GTSTEP] / emax;
        v[V_RADFAC] = rfac1 * ((v[V_RDFCMN] > f) ? v[V_RDFCMN] : f);
      }
      if (v[V_RELDX] <= v[V_XFTOL]) {
        iv[IV_IRC] = 12;
        next = CONVTEST;
        goto convtest;
      }
      iv[IV_IRC] = iv[IV_XIRC];
      if (v[V_F] < v[V_F0]) save_best = true;
    }
  good_done:
    if (save_best) {
      v[V_FLSTGD] = v[V_F];
      iv[IV_MLSTGD] = iv[IV_MODEL];
      for (int k = 0; k < p; ++k) stlstg[k] = step[k];
      v[V_DSTSAV] = v[V_DSTNRM];
      iv[IV_NFGCAL] = nfc;
      v[V_PLSTGD] = v[V_PREDUC];
      v[V_GTLSTG] = v[V_GTSTEP];
    }
    iv[IV_XIRC] = iv[IV_IRC];
    next = CONVTEST;
  }

convtest:
  // Convergence tests.
  {
    // Absolute function convergence is final: with f = 0 nothing smaller can follow.
    if (std::fabs(v[V_F]) < v[V_AFCTOL]) {
      iv[IV_IRC] = 10;
      return;
    }
    if (0.5 * v[V_FDIF] > v[V_PREDUC]) return;
    double emax = v[V_RFCTOL] * std::fabs(v[V_F0]);
    if (std::fabs(v[V_F0]) <= tiny / v[V_RFCTOL]) emax = 0.0;
    if (v[V_DSTNRM] > v[V_LMAX0] && v[V_PREDUC] <= emax) iv[IV_IRC] = 11;
    if (v[V_DST0] >= 0.0) {
      int k = 0;
      if ((v[V_NREDUC] > 0.0 && v[V_NREDUC] <= emax) ||
          (v[V_NREDUC] == 0.0 && v[V_PREDUC] == 0.0))
        k = 2;
      if (v[V_STPPAR] == 0.0 && v[V_RELDX] <= v[V_XCTOL] && goodx) k += 1;
      if (k > 0) iv[IV_IRC] = k + 6;
    }
    int irc = iv[IV_IRC];
    if (irc != 2 && irc != 3 && irc != 4 && irc != 12) return;
    // Singular convergence test with a step of length LMAX0.
    double lmax = v[V_LMAX0];
    if (v[V_DSTNRM] > lmax) {
      if (0.5 * v[V_DSTNRM] <= lmax) return;
      double q = lmax / v[V_DSTNRM];
      if (q * (2.0 - q) * v[V_PREDUC] >= emax) return;
    } else {
      if (v[V_PREDUC] >= emax) return;
      if (v[V_DST0] >= 0.0 && 0.5 * v[V_DST0] <= lmax) return;
    }
    if (v[V_NREDUC] < 0.0) {
      if (-v[V_NREDUC] <= emax) iv[IV_IRC] = 11;
      return;
    }
    v[V_GTLSTG] = v[V_GTSTEP];
    v[V_DSTSAV] = v[V_DSTNRM];
    if (iv[IV_IRC] == 12) v[V_DSTSAV] = -v[V_DSTSAV];
    v[V_PLSTGD] = v[V_PREDUC];
    iv[IV_IRC] = 6;
    for (int k = 0; k < p; ++k) stlstg[k] = step[k];
  }
}

// ---- NL2ITR ------------------------------------------------------------------------------

namespace {

struct Ctx {
  double* d;
  int* iv;
  double* j;
  int nn, n, p;
  double* r;
  double* v;
  double* x;
  VLayout L;
  double* V(int off) { return v + off; }
};

// Objective from r: the too-big flag when ||r|| exceeds RLIMIT or is not finite.
void objective(Ctx& c) {
  double t = V2NORM(c.n, c.r);
  if (!(t <= c.v[V_RLIMIT])) {
    c.iv[IV_TOOBIG] = 1;
    return;
  }
  c.iv[IV_TOOBIG] = 0;
  c.v[V_F] = (t <= std::sqrt(mach_tiny())) ? 0.0 : 0.5 * t * t;
}

// J^T y through the QR factorisation held in J: J^T y = P R^T (Q^T y)(1..p).  qtrw (n) is
// scratch; out receives p entries.
void jt_times(Ctx& c, const double* y, double* out) {
  double* w = c.V(c.L.qtr);
  for (int i = 0; i < c.n; ++i) w[i] = y[i];
  QAPPLY(c.nn, c.n, c.p, c.j, c.V(c.L.qraux), c.iv[IV_RANK], w);
  const int* ipiv = c.iv + IV_IPIVOT;
  int kmax = c.n < c.p ? c.n : c.p;
  for (int k = 0; k < c.p; ++k) {
    double t = 0.0;
    for (int i = 0; i <= k && i < kmax; ++i) t += c.j[i + (long)k * c.nn] * w[i];
    out[ipiv[k] - 1] = t;
  }
}

// Factor the J of this iteration and form Q^T r.
void factor_j(Ctx& c) {
  int rank = QRFACT(c.nn, c.n, c.p, c.j, c.V(c.L.rd), c.V(c.L.qraux), c.iv + IV_IPIVOT,
                    c.V(c.L.w1));
  c.iv[IV_RANK] = rank;
  c.iv[IV_QRFAIL] = (rank < c.p) ? 1 : 0;
  c.iv[IV_KALM] = 1;
  double* w = c.V(c.L.qtr);
  for (int i = 0; i < c.n; ++i) w[i] = c.r[i];
  QAPPLY(c.nn, c.n, c.p, c.j, c.V(c.L.qraux), rank, w);
  // Q^T r beyond row p is not needed; rows below min(n,p) of R are zero.
  for (int k = c.n; k < c.p; ++k) w[k] = 0.0;
}

// H = J^T J + S = P R^T R P^T + S into the packed triangle at `h`.
void form_h(Ctx& c, double* h, bool with_s) {
  const int* ipiv = c.iv + IV_IPIVOT;
  int p = c.p;
  int kmax = c.n < p ? c.n : p;
  const double* s = c.V(c.L.s);
  for (int a = 0; a < p; ++a) {
    for (int b = 0; b <= a; ++b) {
      double t = 0.0;
      for (int i = 0; i <= a && i <= b && i < kmax; ++i)
        t += c.j[i + (long)a * c.nn] * c.j[i + (long)b * c.nn];
      int ia = ipiv[a] - 1, ib = ipiv[b] - 1;
      int hi = ia > ib ? ia : ib, lo = ia > ib ? ib : ia;
      h[pk(hi, lo)] = t;
    }
  }
  if (with_s)
    for (int k = 0; k < p * (p + 1) / 2; ++k) h[k] += s[k];
}

void request_trial(Ctx& c);
void compute_step(Ctx& c);
void finish(Ctx& c, int code);
void iteration(Ctx& c);

// x = x0 + s and ask for f there, unless the evaluation limit is reached (stop 9).
void request_trial(Ctx& c) {
  double* x0 = c.V(c.L.x0);
  double* s = c.V(c.L.step);
  for (int k = 0; k < c.p; ++k) c.x[k] = x0[k] + s[k];
  if (c.iv[IV_NFCALL] >= c.iv[IV_MXFCAL] + c.iv[IV_NFCOV]) {
    for (int k = 0; k < c.p; ++k) c.x[k] = x0[k];
    c.v[V_F] = c.v[V_F0];
    c.iv[IV_REQ] = 9;
    return;
  }
  c.iv[IV_NFCALL] += 1;
  c.iv[IV_REQ] = 1;
}

void compute_step(Ctx& c) {
  double* step = c.V(c.L.step);
  if (c.iv[IV_MODEL] == 1) {
    LMSTEP(c.d, c.V(c.L.g), c.iv, c.j, c.nn, c.p, c.V(c.L.qtr), step, c.v, c.V(c.L.lmat),
           c.V(c.L.w1), c.V(c.L.w2), c.V(c.L.w3), c.V(c.L.w4));
  } else {
    double* h = c.V(c.L.cmat);
    form_h(c, h, true);
    double* const w[5] = {c.V(c.L.w1), c.V(c.L.w2), c.V(c.L.w3), c.V(c.L.w4), c.V(c.L.y)};
    GQTSTP(c.d, c.V(c.L.g), h, c.p, c.V(c.L.lmat), step, c.v, w);
  }
}

// Gradient and factorisation of a newly arrived J, and the D update when it starts a new
// iteration (a J asked for after a convergence stop does not: the covariance differences
// are taken with the D of the last iteration).
void take_j(Ctx& c, bool new_iteration) {
  double* g = c.V(c.L.g);
  for (int k = 0; k < c.p; ++k) g[k] = DOTPRD(c.n, c.r, c.j + (long)k * c.nn);
  if (new_iteration && c.iv[IV_DTYPE] >= 1)
    DUPDAT(c.d, c.iv, c.j, c.nn, c.n, c.p, c.V(c.L.s), c.v, c.L);
  factor_j(c);
}

void iteration(Ctx& c) {
  if (c.iv[IV_NITER] >= c.iv[IV_MXITER]) {
    c.iv[IV_REQ] = 10;
    return;
  }
  c.iv[IV_NITER] += 1;
  // STOPX, the interrupt hook, never asks to stop.
  double* g = c.V(c.L.g);
  double* g0 = c.V(c.L.g0);
  double* x0 = c.V(c.L.x0);
  for (int k = 0; k < c.p; ++k) {
    g0[k] = g[k];
    x0[k] = c.x[k];
  }
  c.v[V_F0] = c.v[V_F];
  c.iv[IV_IRC] = 4;
  compute_step(c);
  request_trial(c);
}

// Accept the current x: bring r to x, keep J-^T r+ for the secant update, ask for J.
void accept(Ctx& c) {
  if (c.iv[IV_NFGCAL] != c.iv[IV_NFCALL]) {
    const double* rs = c.V(c.L.rlstgd);
    for (int i = 0; i < c.n; ++i) c.r[i] = rs[i];
  }
  jt_times(c, c.r, c.V(c.L.y));
  double* x0 = c.V(c.L.x0);
  for (int k = 0; k < c.p; ++k) x0[k] = c.x[k];
  c.v[V_F0] = c.v[V_F];
  c.iv[IV_REQ] = 2;
}

void finish(Ctx& c, int code) {
  c.iv[IV_CNVCOD] = code;
  bool want = (c.iv[IV_COVREQ] != 0 || c.iv[IV_COVPRT] != 0);
  if (want && c.iv[IV_COVMAT] == 0 && code >= 3 && code <= 6) {
    COVCLC(c.iv[IV_COVREQ], c.d, c.iv, c.j, c.nn, c.n, c.p, c.r, c.v, c.x);
    if (c.iv[IV_REQ] == 1) return;   // a difference point is requested
  }
  c.iv[IV_REQ] = code;
  c.iv[IV_CNVCOD] = 0;
  c.iv[IV_MODE] = 0;
}

// Radius of a step recomputed within the iteration (codes 1 and 5): the radius factor times
// the radius, or times ||D s|| of the step just tried when that step was shorter.  A step
// limited by the radius has ||D s|| in the band around the radius, so the radius scales as
// it is; but an unconstrained minimiser well inside the radius would still lie inside a
// radius shrunk from the radius itself, and the same trial point would be computed and
// evaluated again.  Only the radius of a new iteration starts from ||D s|| always.
void shrink_or_grow_radius(Ctx& c) {
  double base = c.v[V_RADIUS];
  if (c.v[V_DSTNRM] < base) base = c.v[V_DSTNRM];
  c.v[V_RADIUS] = c.v[V_RADFAC] * base;
}

// Act on the assessment code.
void act(Ctx& c) {
  int irc = c.iv[IV_IRC];
  if (irc >= 1 && irc <= 4) {
    bool switched = false;
    {
      double* u = c.V(c.L.w1);
      double* step = c.V(c.L.step);
      SLVMUL(c.p, u, c.V(c.L.s), step);
      double t = 0.5 * DOTPRD(c.p, step, u);
      if (c.iv[IV_MODEL] == 1) t = -t;
      double e = c.v[V_PREDUC] - c.v[V_FDIF];
      if (std::fabs(e + t) * c.v[V_FUZZ] < std::fabs(e)) {
        c.iv[IV_MODEL] = 3 - c.iv[IV_MODEL];
        switched = true;
      }
    }
    if (switched) {
      if (irc <= 2) {
        compute_step(c);
        request_trial(c);
        return;
      }
      accept(c);
      return;
    }
    if (irc == 1) {
      shrink_or_grow_radius(c);
      compute_step(c);
      request_trial(c);
      return;
    }
    accept(c);
    return;
  }
  if (irc == 5) {
    shrink_or_grow_radius(c);
    compute_step(c);
    request_trial(c);
    return;
  }
  if (irc == 6) {
    c.v[V_RADIUS] = c.v[V_LMAX0];
    compute_step(c);
    ASSESS(c.d, c.iv, c.p, c.V(c.L.step), c.V(c.L.best), c.v, c.x, c.V(c.L.x0));
    act(c);
    return;
  }
  if (irc >= 7 && irc <= 12) {
    int code = irc - 4;
    if (c.v[V_F] < c.v[V_F0]) {
      c.iv[IV_CNVCOD] = code;
      accept(c);
      return;
    }
    finish(c, code);
    return;
  }
  c.iv[IV_REQ] = 14;
}

}  // namespace

void NL2ITR(double* d, int* iv, double* j, int nn, int n, int p, double* r, double* v,
            double* x) {
  Ctx c{d, iv, j, nn, n, p, r, v, x, nl_layout(p, n)};
  switch (iv[IV_REQ]) {
    case 12: {
      int bad = PARCHK(iv, n, p, v);
      if (bad != 0) {
        iv[IV_REQ] = bad;
        return;
      }
      iv[IV_NITER] = 0;
      iv[IV_NFCALL] = 1;
      iv[IV_NFGCAL] = 1;
      iv[IV_MODE] = -1;
      iv[IV_STGLIM] = 2;
      iv[IV_TOOBIG] = 0;
      iv[IV_CNVCOD] = 0;
      iv[IV_COVMAT] = 0;
      iv[IV_NFCOV] = 0;
      iv[IV_KALM] = 0;
      iv[IV_RADINC] = 0;
      iv[IV_MLSTGD] = 1;
      iv[IV_MODEL] = (iv[IV_INITS] == 2) ? 2 : 1;
      if (v[V_DINIT] >= 0.0)
        for (int k = 0; k < p; ++k) d[k] = v[V_DINIT];
      if (v[V_JTINIT] > 0.0)
        for (int k = 0; k < p; ++k) v[c.L.jtol + k] = v[V_JTINIT];
      if (v[V_D0INIT] > 0.0)
        for (int k = 0; k < p; ++k) v[c.L.d0 + k] = v[V_D0INIT];
      if (iv[IV_INITS] == 0)
        for (int k = 0; k < p * (p + 1) / 2; ++k) v[c.L.s + k] = 0.0;
      v[V_STPPAR] = 0.0;
      v[V_RADIUS] = v[V_LMAX0] / (1.0 + v[V_PHMXFC]);
      v[V_DSTSAV] = 0.0;
      v[V_RELDX] = 0.0;
      objective(c);
      if (iv[IV_TOOBIG] != 0) {
        iv[IV_REQ] = 13;
        return;
      }
      if (iv[IV_JBAD] != 0) {   // J could not be computed (caller's flag)
        iv[IV_REQ] = 15;
        return;
      }
      take_j(c, true);
      iv[IV_MODE] = 0;
      iteration(c);
      return;
    }
    case 1:
      objective(c);
      if (iv[IV_MODE] > 0) {
        COVCLC(iv[IV_COVREQ], d, iv, j, nn, n, p, r, v, x);
        if (iv[IV_REQ] != 1) {
          iv[IV_REQ] = iv[IV_CNVCOD];
          iv[IV_CNVCOD] = 0;
          iv[IV_MODE] = 0;
        }
        return;
      }
      ASSESS(d, iv, p, c.V(c.L.step), c.V(c.L.best), v, x, c.V(c.L.x0));
      // Keep r of a point that may be restored later.
      if (iv[IV_NFGCAL] == iv[IV_NFCALL] && iv[IV_TOOBIG] == 0) {
        double* rs = c.V(c.L.rlstgd);
        for (int i = 0; i < n; ++i) rs[i] = r[i];
      }
      act(c);
      return;
    case 2: {
      if (iv[IV_JBAD] != 0) {   // J not computable
        iv[IV_REQ] = 15;
        return;
      }
      take_j(c, iv[IV_CNVCOD] == 0);
      if (iv[IV_CNVCOD] != 0) {
        finish(c, iv[IV_CNVCOD]);
        return;
      }
      // Secant update with y = g+ - J-^T r+ and z = g+ - g-.
      double* g = c.V(c.L.g);
      double* y = c.V(c.L.y);
      double* z = c.V(c.L.w3);
      const double* g0 = c.V(c.L.g0);
      for (int k = 0; k < p; ++k) {
        y[k] = g[k] - y[k];
        z[k] = g[k] - g0[k];
      }
      double wscale = 0.0;
      SLUPDT(c.V(c.L.s), v[V_COSMIN], p, c.V(c.L.step), c.V(c.L.w1), c.V(c.L.w2), z, &wscale,
             y);
      v[V_RADIUS] = v[V_RADFAC] * v[V_DSTNRM];
      iteration(c);
      return;
    }
    default:
      iv[IV_REQ] = 50;
      return;
  }
}

}  // namespace leastsq
