// Assessment of a trial step (ASSESS): whether the step is accepted, recomputed with the other
// model or another trust radius, or whether the iteration has converged; every change of the
// trust radius; and the two limits that stop the iteration without convergence.  Together
// with the convergence tests of ASSESS these decide every regular stop.
#include <cmath>

#include "leastsq/iteration.hpp"
#include "leastsq/linalg.hpp"
#include "leastsq/machine.hpp"
#include "leastsq/slots.hpp"

namespace leastsq {

// The trust radius Delta = V(8) bounds the scaled length ||D s|| of every trial step.  It is
// set only by the functions below: its start value, the radius of a step recomputed within
// an iteration, the radius of the singular convergence test and the radius of a new
// iteration.  ASSESS decides the radius factor V(16) that the last two of these apply.

// The first iteration starts with the largest step LMAX0 allowed at the upper end of the
// acceptance band (1 + PHMXFC) Delta.
void set_initial_radius(double* v) { v[V_RADIUS] = v[V_LMAX0] / (1.0 + v[V_PHMXFC]); }

// Radius of a step recomputed within the iteration (codes 1 and 5): the radius factor times
// the radius, or times ||D s|| of the step just tried when that step was shorter.  A step
// limited by the radius has ||D s|| in the band around the radius, so the radius scales as
// it is; but an unconstrained minimiser well inside the radius would still lie inside a
// radius shrunk from the radius itself, and the same trial point would be computed and
// evaluated again.  Only the radius of a new iteration starts from ||D s|| always.
void set_recomputed_step_radius(double* v) {
  double base = v[V_RADIUS];
  if (v[V_DSTNRM] < base) base = v[V_DSTNRM];
  v[V_RADIUS] = v[V_RADFAC] * base;
}

// The singular convergence test asks what a step of length LMAX0 would predict.
void set_singular_test_radius(double* v) { v[V_RADIUS] = v[V_LMAX0]; }

// A new iteration starts from the accepted step: its length times the radius factor.
void set_new_iteration_radius(double* v) { v[V_RADIUS] = v[V_RADFAC] * v[V_DSTNRM]; }

// No further trial point once IV(17) evaluations of r are spent; the evaluations of the
// covariance differences do not count against the limit.
bool evaluation_limit_reached(const int* iv) {
  return iv[IV_NFCALL] >= iv[IV_MXFCAL] + iv[IV_NFCOV];
}

// No further iteration once IV(18) iterations are done.
bool iteration_limit_reached(const int* iv) { return iv[IV_NITER] >= iv[IV_MXITER]; }

namespace {

// What ASSESS carries between its decisions.
struct Judgement {
  int nfc;        // evaluation number of the point that is kept
  double rfac1;   // correction of the radius factor when a saved step replaces the trial step
  bool goodx;     // x is the trial point (false: the saved best step is restored)
};

// The ways an entry code leads through the assessment.
enum class Route {
  JUDGE,             // judge the decrease of f at the trial point
  COMPARE_BEST,      // compare with the best step of this iteration first, then judge
  UNUSABLE_R,        // r could not be used: shrink the radius
  CONVERGENCE,       // go straight to the convergence tests
  SINGULAR_RESULT,   // the step of length LMAX0 for the singular test has been computed
  RESUME,            // a convergence code comes back after J was recomputed
  BAD_CODE,
};

// r at the trial point could not be used (||r|| > RLIMIT or not finite): no f to judge, so
// the step is recomputed with the radius cut by DECFAC.
void radius_after_unusable_r(int* iv, double* v) {
  v[V_RADFAC] = v[V_DECFAC];
  iv[IV_RADINC] -= 1;
  iv[IV_IRC] = IRC_RECOMPUTE_SCALED;
}

// Stage of a step recomputed within the iteration (codes 1 and 2): the other model is tried
// next; when the best model of this iteration is the current one, both have been tried, the
// stage jumps to its limit and the radius is to be reduced.
void next_stage(int* iv, int code) {
  if (code == IRC_RECOMPUTE && iv[IV_MODEL] == iv[IV_MLSTGD]) {
    iv[IV_STAGE] = iv[IV_STGLIM];
    iv[IV_RADINC] = -1;
  } else {
    iv[IV_STAGE] += 1;
  }
}

// Go back to the best step of this iteration, when it reduced f: its f, predicted reduction,
// g^T s and length stand for the trial step, and the radius factor is corrected by the ratio
// of the two lengths (unless the model was switched back as well).
void restore_best_step(int* iv, double* v, Judgement& j) {
  if (!(v[V_FLSTGD] < v[V_F0])) return;
  iv[IV_RESTOR] = 1;
  v[V_F] = v[V_FLSTGD];
  v[V_PREDUC] = v[V_PLSTGD];
  v[V_GTSTEP] = v[V_GTLSTG];
  if (iv[IV_SWITCH] == 0) j.rfac1 = v[V_DSTNRM] / v[V_DSTSAV];
  v[V_DSTNRM] = v[V_DSTSAV];
  j.nfc = iv[IV_NFGCAL];
  j.goodx = false;
}

// The entry code's bookkeeping of the stage, and the route it takes.
Route route_of(int* iv, double* v, Judgement& j) {
  const int code = iv[IV_IRC];
  const bool unusable = iv[IV_TOOBIG] != 0;
  switch (code) {
    case IRC_ACCEPT_SAME_RADIUS:
    case IRC_ACCEPT:
      // The first trial step of a new iteration.
      iv[IV_STAGE] = 1;
      iv[IV_RADINC] = 0;
      v[V_FLSTGD] = v[V_F0];
      if (!unusable) return Route::JUDGE;
      iv[IV_STAGE] = -1;
      iv[IV_XIRC] = code;
      return Route::UNUSABLE_R;
    case IRC_RECOMPUTE:
    case IRC_CONSIDER_SWITCH:
      // A recomputed step whose r cannot be used has no f to judge: shrink it like any other
      // oversize step and take up this code once a usable r arrives.
      if (unusable) {
        iv[IV_STAGE] = -iv[IV_STAGE];
        iv[IV_XIRC] = code;
        return Route::UNUSABLE_R;
      }
      next_stage(iv, code);
      return Route::JUDGE;
    case IRC_RECOMPUTE_SCALED:
      if (iv[IV_STAGE] <= 0) {
        // The step was shrunk after an unusable r; a negative stage holds the stage and
        // IV(13) the code to take up once r can be used.
        if (unusable) return Route::UNUSABLE_R;
        iv[IV_STAGE] = -iv[IV_STAGE];
        const int saved = iv[IV_XIRC];
        if (saved == IRC_RECOMPUTE || saved == IRC_CONSIDER_SWITCH) {
          next_stage(iv, saved);
          return Route::JUDGE;
        }
        if (saved == IRC_ACCEPT_SAME_RADIUS || saved == IRC_ACCEPT) return Route::JUDGE;
        return Route::COMPARE_BEST;
      }
      if (!unusable) return Route::COMPARE_BEST;
      if (iv[IV_RADINC] > 0) {
        // An oversize step after a radius increase: go back to the saved good step.
        restore_best_step(iv, v, j);
        return Route::JUDGE;
      }
      iv[IV_STAGE] = -iv[IV_STAGE];
      iv[IV_XIRC] = iv[IV_IRC];
      return Route::UNUSABLE_R;
    case IRC_SINGULAR_TEST:
      return Route::SINGULAR_RESULT;
    case IRC_X_CONVERGENCE:
    case IRC_RELATIVE_F_CONVERGENCE:
    case IRC_BOTH_CONVERGENCE:
    case IRC_ABSOLUTE_F_CONVERGENCE:
    case IRC_SINGULAR_CONVERGENCE:
      return Route::RESUME;
    case IRC_FALSE_CONVERGENCE:
      return Route::CONVERGENCE;
    default:
      return Route::BAD_CODE;
  }
}

// A step recomputed with a larger radius did not do better than the best step of this
// iteration: go back to the model of that step and to the step itself.
void compare_with_best(int* iv, double* v, Judgement& j) {
  if (!(v[V_F] >= v[V_FLSTGD])) return;
  if (iv[IV_MODEL] != iv[IV_MLSTGD]) {
    iv[IV_MODEL] = iv[IV_MLSTGD];
    iv[IV_SWITCH] = 1;
  }
  restore_best_step(iv, v, j);
}

// The step of length LMAX0 has been computed: its predicted reduction decides between the
// code saved before the test and singular convergence.
void singular_test_result(int* iv, double* v, int p, double* step, const double* stlstg) {
  const double tiny = mach_tiny();
  v[V_GTSTEP] = v[V_GTLSTG];
  v[V_DSTNRM] = std::fabs(v[V_DSTSAV]);
  for (int k = 0; k < p; ++k) step[k] = stlstg[k];
  iv[IV_IRC] = iv[IV_XIRC];
  if (v[V_DSTSAV] <= 0.0) iv[IV_IRC] = IRC_FALSE_CONVERGENCE;
  v[V_NREDUC] = -v[V_PREDUC];
  v[V_PREDUC] = v[V_PLSTGD];
  double emax = v[V_RFCTOL] * std::fabs(v[V_F0]);
  if (std::fabs(v[V_F0]) <= tiny / v[V_RFCTOL]) emax = 0.0;
  if (-v[V_NREDUC] <= emax) iv[IV_IRC] = IRC_SINGULAR_CONVERGENCE;
}

// A good decrease (more than TUNER1 of the predicted one): the radius stays when the decrease
// exceeds TUNER3 of what the linear term g^T s suggests, or when the radius was reduced or
// the step restored in this iteration; otherwise it grows by up to RDFCMX.  A step that was
// bounded by the radius (nonzero multiplier) is then tried again with the larger radius,
// keeping this one as the best of the iteration.
void radius_after_good_decrease(int* iv, double* v, bool* save_best) {
  const double gts = v[V_GTSTEP];
  if (v[V_FDIF] < -v[V_TUNER3] * gts || iv[IV_RADINC] < 0 || iv[IV_RESTOR] == 1) {
    v[V_RADFAC] = 1.0;
    iv[IV_IRC] = IRC_ACCEPT_SAME_RADIUS;
    return;
  }
  v[V_RADFAC] = v[V_RDFCMX];
  if (v[V_FDIF] < (0.5 / v[V_RADFAC] - 1.0) * gts) {
    double f = 0.5 * gts / (gts + v[V_FDIF]);
    v[V_RADFAC] = (v[V_INCFAC] > f) ? v[V_INCFAC] : f;
  }
  iv[IV_IRC] = IRC_ACCEPT;
  if (v[V_STPPAR] != 0.0) {
    iv[IV_IRC] = IRC_RECOMPUTE_SCALED;
    iv[IV_RADINC] += 1;
    *save_best = true;
  }
}

// A poor decrease or none: the radius factor is 1/2, or, when f went up, Fletcher's factor
// 1/2 g^T s / (g^T s + f0 - f) (the minimiser of the quadratic through f0, its slope g^T s
// and f), but not below RDFCMN; both times the length ratio rfac1 of a restored step.
void radius_after_poor_decrease(double* v, double rfac1) {
  double emax = v[V_GTSTEP] + v[V_FDIF];
  v[V_RADFAC] = 0.5 * rfac1;
  if (emax < v[V_GTSTEP]) {
    double f = 0.5 * v[V_GTSTEP] / emax;
    v[V_RADFAC] = rfac1 * ((v[V_RDFCMN] > f) ? v[V_RDFCMN] : f);
  }
}

// The trial step becomes the best step of this iteration.
void save_best_step(int* iv, double* v, int p, const double* step, double* stlstg, int nfc) {
  v[V_FLSTGD] = v[V_F];
  iv[IV_MLSTGD] = iv[IV_MODEL];
  for (int k = 0; k < p; ++k) stlstg[k] = step[k];
  v[V_DSTSAV] = v[V_DSTNRM];
  iv[IV_NFGCAL] = nfc;
  v[V_PLSTGD] = v[V_PREDUC];
  v[V_GTLSTG] = v[V_GTSTEP];
}

// Judges the actual reduction f0 - f against the predicted one and sets the code and the
// radius factor of what comes next.
void judge_decrease(const double* d, int* iv, int p, double* step, double* stlstg, double* v,
                    double* x, const double* x0, Judgement& j) {
  const double tiny = mach_tiny();
  double reldx1 = RELDST(p, d, x, x0);
  if (!j.goodx) {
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
      iv[IV_NFGCAL] = j.nfc;
    }
    iv[IV_IRC] = IRC_RECOMPUTE;
    if (iv[IV_STAGE] >= iv[IV_STGLIM]) {
      // Both models have been tried: the radius shrinks.
      iv[IV_IRC] = IRC_RECOMPUTE_SCALED;
      iv[IV_RADINC] -= 1;
    }
  } else {
    iv[IV_NFGCAL] = j.nfc;
    j.rfac1 = 1.0;
    if (j.goodx) v[V_RELDX] = reldx1;
    v[V_DSTSAV] = v[V_DSTNRM];
    if (v[V_FDIF] > v[V_PREDUC] * v[V_TUNER1]) {
      radius_after_good_decrease(iv, v, &save_best);
      if (save_best) save_best_step(iv, v, p, step, stlstg, j.nfc);
      iv[IV_XIRC] = iv[IV_IRC];
      return;
    }
    iv[IV_IRC] = (iv[IV_STAGE] >= iv[IV_STGLIM]) ? IRC_ACCEPT : IRC_CONSIDER_SWITCH;
  }
  // The code is kept while the false convergence test runs: x changing by less than XFTOL
  // without a good decrease is false convergence.
  iv[IV_XIRC] = iv[IV_IRC];
  radius_after_poor_decrease(v, j.rfac1);
  if (v[V_RELDX] <= v[V_XFTOL]) {
    iv[IV_IRC] = IRC_FALSE_CONVERGENCE;
    return;
  }
  if (v[V_F] < v[V_F0]) save_best_step(iv, v, p, step, stlstg, j.nfc);
}

// The convergence tests on the code the judgement left: absolute function convergence,
// relative function and X-convergence with the full step known, and the singular convergence
// test, which may ask for a step of length LMAX0 first (code 6).
void convergence_tests(int* iv, double* v, int p, const double* step, double* stlstg,
                       bool goodx) {
  const double tiny = mach_tiny();
  // Absolute function convergence is final: with f = 0 nothing smaller can follow.
  if (std::fabs(v[V_F]) < v[V_AFCTOL]) {
    iv[IV_IRC] = IRC_ABSOLUTE_F_CONVERGENCE;
    return;
  }
  if (0.5 * v[V_FDIF] > v[V_PREDUC]) return;
  double emax = v[V_RFCTOL] * std::fabs(v[V_F0]);
  if (std::fabs(v[V_F0]) <= tiny / v[V_RFCTOL]) emax = 0.0;
  if (v[V_DSTNRM] > v[V_LMAX0] && v[V_PREDUC] <= emax) iv[IV_IRC] = IRC_SINGULAR_CONVERGENCE;
  if (v[V_DST0] >= 0.0) {
    // Relative function convergence counts 2, X-convergence 1: codes 7, 8 and 9.
    int k = 0;
    if ((v[V_NREDUC] > 0.0 && v[V_NREDUC] <= emax) ||
        (v[V_NREDUC] == 0.0 && v[V_PREDUC] == 0.0))
      k = 2;
    if (v[V_STPPAR] == 0.0 && v[V_RELDX] <= v[V_XCTOL] && goodx) k += 1;
    if (k > 0) iv[IV_IRC] = k + (IRC_X_CONVERGENCE - 1);
  }
  int irc = iv[IV_IRC];
  if (irc != IRC_CONSIDER_SWITCH && irc != IRC_ACCEPT_SAME_RADIUS && irc != IRC_ACCEPT &&
      irc != IRC_FALSE_CONVERGENCE)
    return;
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
    if (-v[V_NREDUC] <= emax) iv[IV_IRC] = IRC_SINGULAR_CONVERGENCE;
    return;
  }
  v[V_GTLSTG] = v[V_GTSTEP];
  v[V_DSTSAV] = v[V_DSTNRM];
  if (iv[IV_IRC] == IRC_FALSE_CONVERGENCE) v[V_DSTSAV] = -v[V_DSTSAV];
  v[V_PLSTGD] = v[V_PREDUC];
  iv[IV_IRC] = IRC_SINGULAR_TEST;
  for (int k = 0; k < p; ++k) stlstg[k] = step[k];
}

}  // namespace

// ASSESS: judges the trial step and decides what comes next (IV(3), an Assessment code):
// accept it, recompute it with the other model or another radius, test it for singular
// convergence, or stop.  IV(3) on entry is the code of the previous assessment.
void ASSESS(const double* d, int* iv, int p, double* step, double* stlstg, double* v,
            double* x, const double* x0) {
  Judgement j{iv[IV_NFCALL], 1.0, true};
  iv[IV_SWITCH] = 0;
  iv[IV_RESTOR] = 0;
  switch (route_of(iv, v, j)) {
    case Route::UNUSABLE_R:
      radius_after_unusable_r(iv, v);
      return;
    case Route::SINGULAR_RESULT:
      singular_test_result(iv, v, p, step, stlstg);
      return;
    case Route::BAD_CODE:
      iv[IV_IRC] = IRC_BAD_CODE;
      return;
    case Route::RESUME:
      iv[IV_IRC] = iv[IV_XIRC];
      if (v[V_DSTSAV] < 0.0) iv[IV_IRC] = IRC_FALSE_CONVERGENCE;
      break;
    case Route::COMPARE_BEST:
      compare_with_best(iv, v, j);
      judge_decrease(d, iv, p, step, stlstg, v, x, x0, j);
      break;
    case Route::JUDGE:
      judge_decrease(d, iv, p, step, stlstg, v, x, x0, j);
      break;
    case Route::CONVERGENCE:
      break;
  }
  convergence_tests(iv, v, p, step, stlstg, j.goodx);
}

}  // namespace leastsq
