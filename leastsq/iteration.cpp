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

#include "leastsq/iteration.hpp"
#include "leastsq/linalg.hpp"
#include "leastsq/machine.hpp"
#include "leastsq/slots.hpp"

namespace leastsq {

namespace {
inline int pk(int i, int k) { return i * (i + 1) / 2 + k; }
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
  if (evaluation_limit_reached(c.iv)) {
    for (int k = 0; k < c.p; ++k) c.x[k] = x0[k];
    c.v[V_F] = c.v[V_F0];
    c.iv[IV_REQ] = STOP_EVALUATION_LIMIT;
    return;
  }
  c.iv[IV_NFCALL] += 1;
  c.iv[IV_REQ] = REQ_R;
}

void compute_step(Ctx& c) {
  double* step = c.V(c.L.step);
  if (c.iv[IV_MODEL] == MODEL_GAUSS_NEWTON) {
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
  if (iteration_limit_reached(c.iv)) {
    c.iv[IV_REQ] = STOP_ITERATION_LIMIT;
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
  c.iv[IV_IRC] = IRC_ACCEPT;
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
  c.iv[IV_REQ] = REQ_J;
}

void finish(Ctx& c, int code) {
  c.iv[IV_CNVCOD] = code;
  bool want = (c.iv[IV_COVREQ] != 0 || c.iv[IV_COVPRT] != 0);
  if (want && c.iv[IV_COVMAT] == 0 && stop_is_convergence(code)) {
    COVCLC(c.iv[IV_COVREQ], c.d, c.iv, c.j, c.nn, c.n, c.p, c.r, c.v, c.x);
    if (c.iv[IV_REQ] == REQ_R) return;   // a difference point is requested
  }
  c.iv[IV_REQ] = code;
  c.iv[IV_CNVCOD] = 0;
  c.iv[IV_MODE] = 0;
}

// The other model predicted the last actual reduction better by the fuzz factor: switch to it.
// The augmented model differs from the Gauss-Newton model by 1/2 s^T S s, so the other
// model's error is the current error e = predicted - actual reduction plus or minus that term.
bool switch_model_if_better(Ctx& c) {
  double* u = c.V(c.L.w1);
  double* step = c.V(c.L.step);
  SLVMUL(c.p, u, c.V(c.L.s), step);
  double t = 0.5 * DOTPRD(c.p, step, u);
  if (c.iv[IV_MODEL] == MODEL_GAUSS_NEWTON) t = -t;
  double e = c.v[V_PREDUC] - c.v[V_FDIF];
  if (!(std::fabs(e + t) * c.v[V_FUZZ] < std::fabs(e))) return false;
  c.iv[IV_MODEL] = (MODEL_GAUSS_NEWTON + MODEL_AUGMENTED) - c.iv[IV_MODEL];   // the other one
  return true;
}

void recompute_step(Ctx& c) {
  compute_step(c);
  request_trial(c);
}

// Act on the assessment code.
void act(Ctx& c) {
  const int irc = c.iv[IV_IRC];
  if (irc_keeps_radius_step(irc)) {
    if (switch_model_if_better(c)) {
      // With the other model a step not yet accepted is recomputed at the same radius; an
      // accepted one stands.
      if (irc == IRC_RECOMPUTE || irc == IRC_CONSIDER_SWITCH)
        recompute_step(c);
      else
        accept(c);
      return;
    }
    if (irc == IRC_RECOMPUTE) {
      set_recomputed_step_radius(c.v);
      recompute_step(c);
      return;
    }
    accept(c);
    return;
  }
  if (irc == IRC_RECOMPUTE_SCALED) {
    set_recomputed_step_radius(c.v);
    recompute_step(c);
    return;
  }
  if (irc == IRC_SINGULAR_TEST) {
    set_singular_test_radius(c.v);
    compute_step(c);
    ASSESS(c.d, c.iv, c.p, c.V(c.L.step), c.V(c.L.best), c.v, c.x, c.V(c.L.x0));
    act(c);
    return;
  }
  if (irc_stops(irc)) {
    // A stop at a point better than x0 accepts it first: J is computed there and the stop
    // taken up when it arrives.
    int code = stop_of_irc(irc);
    if (c.v[V_F] < c.v[V_F0]) {
      c.iv[IV_CNVCOD] = code;
      accept(c);
      return;
    }
    finish(c, code);
    return;
  }
  c.iv[IV_REQ] = STOP_BAD_ASSESSMENT;
}

}  // namespace

void NL2ITR(double* d, int* iv, double* j, int nn, int n, int p, double* r, double* v,
            double* x) {
  Ctx c{d, iv, j, nn, n, p, r, v, x, nl_layout(p, n)};
  switch (iv[IV_REQ]) {
    case REQ_START: {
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
      iv[IV_MLSTGD] = MODEL_GAUSS_NEWTON;
      iv[IV_MODEL] = (iv[IV_INITS] == 2) ? MODEL_AUGMENTED : MODEL_GAUSS_NEWTON;
      if (v[V_DINIT] >= 0.0)
        for (int k = 0; k < p; ++k) d[k] = v[V_DINIT];
      if (v[V_JTINIT] > 0.0)
        for (int k = 0; k < p; ++k) v[c.L.jtol + k] = v[V_JTINIT];
      if (v[V_D0INIT] > 0.0)
        for (int k = 0; k < p; ++k) v[c.L.d0 + k] = v[V_D0INIT];
      if (iv[IV_INITS] == 0)
        for (int k = 0; k < p * (p + 1) / 2; ++k) v[c.L.s + k] = 0.0;
      v[V_STPPAR] = 0.0;
      set_initial_radius(v);
      v[V_DSTSAV] = 0.0;
      v[V_RELDX] = 0.0;
      objective(c);
      if (iv[IV_TOOBIG] != 0) {
        iv[IV_REQ] = STOP_START_R_UNUSABLE;
        return;
      }
      if (iv[IV_JBAD] != 0) {   // J could not be computed (caller's flag)
        iv[IV_REQ] = STOP_J_UNUSABLE;
        return;
      }
      take_j(c, true);
      iv[IV_MODE] = 0;
      iteration(c);
      return;
    }
    case REQ_R:
      objective(c);
      if (iv[IV_MODE] > 0) {
        COVCLC(iv[IV_COVREQ], d, iv, j, nn, n, p, r, v, x);
        if (iv[IV_REQ] != REQ_R) {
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
    case REQ_J: {
      if (iv[IV_JBAD] != 0) {   // J not computable
        iv[IV_REQ] = STOP_J_UNUSABLE;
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
      set_new_iteration_radius(v);
      iteration(c);
      return;
    }
    default:
      iv[IV_REQ] = STOP_BAD_REQUEST;
      return;
  }
}

}  // namespace leastsq
