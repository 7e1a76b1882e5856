// The iteration state of the least-squares engine: the slots of the integer state vector IV
// and of the real state vector V, their lengths, and the layout of the arrays that V holds
// behind its scalar slots.  IV and V are addressed only through these names; each constant is
// the 0-based index of the 1-based slot named in its comment.  Then the named values that the
// slots and the ERRCHK record take: the two models, the requests and stop codes of IV(1), the
// assessment codes of IV(3), the ERRCHK codes and the condition flags.
#pragma once

namespace leastsq {

// ---- integer state vector IV ----------------------------------------------------------------
enum IvSlot {
  IV_REQ = 0,      // IV(1)  request (1 r, 2 J) or stop code (Stop)
  IV_TOOBIG = 1,   // IV(2)  the last r could not be used (||r|| > RLIMIT or not finite)
  IV_IRC = 2,      // IV(3)  code of the last step assessment (Assessment, 1..13)
  IV_MLSTGD = 3,   // IV(4)  model of the best step of this iteration
  IV_MODEL = 4,    // IV(5)  current model: 1 Gauss-Newton, 2 augmented
  IV_NFCALL = 5,   // IV(6)  number of function evaluations
  IV_NFGCAL = 6,   // IV(7)  evaluation number of the best (good) point
  IV_RADINC = 7,   // IV(8)  radius changes in this iteration (+1 increase, -1 decrease)
  IV_RESTOR = 8,   // IV(9)  the last step was undone
  IV_STAGE = 9,    // IV(10) stage of the iteration (number of models tried)
  IV_STGLIM = 10,  // IV(11) stage limit (2)
  IV_SWITCH = 11,  // IV(12) the assessment switched the model back
  IV_XIRC = 12,    // IV(13) assessment code saved for a later assessment call
  IV_COVPRT = 13,  // IV(14) covariance print flag
  IV_COVREQ = 14,  // IV(15) covariance request (-3, -2, -1 or a positive variant)
  IV_DTYPE = 15,   // IV(16) update D from J (>= 1) or keep it (0)
  IV_MXFCAL = 16,  // IV(17) function evaluation limit
  IV_MXITER = 17,  // IV(18) iteration limit
  IV_OUTLEV = 18,  // IV(19) print switch of the iteration summary
  IV_PARPRT = 19,  // IV(20) print switch for nondefault settings
  IV_PRUNIT = 20,  // IV(21) print unit of the iteration summary (0: silent)
  IV_SOLPRT = 21,  // IV(22) print switch
  IV_STATPR = 22,  // IV(23) print switch
  IV_X0PRT = 23,   // IV(24) print switch
  IV_INITS = 24,   // IV(25) start of the second-order term S (0: S = 0)
  IV_COVMAT = 25,  // IV(26) covariance outcome: >0 slot of the packed matrix, 0, -1, -2
  IV_DSTART = 26,  // IV(27) 1-based slot of the scale vector D in V
  IV_MODE = 27,    // IV(28) phase: -1 start, 0 iterating, >0 covariance difference point
  IV_KALM = 28,    // IV(29) J of this iteration factored by QR (1) or not (0)
  IV_NFCOV = 29,   // IV(30) function evaluations spent on the covariance
  IV_NITER = 30,   // IV(31) iteration count
  IV_RANK = 31,    // IV(32) numerical rank of J found by the last QR factorisation
  IV_COVTRY = 32,  // IV(33) the current covariance difference point was shortened once
  IV_CNVCOD = 33,  // IV(34) convergence code saved while J or the covariance is computed
  IV_QRFAIL = 34,  // IV(35) the last QR factorisation found J rank deficient
  IV_JBAD = 35,    // IV(36) set by the caller: the requested J could not be computed
  IV_IPIVOT = 60,  // IV(61..60+p) column permutation of the QR factorisation (1-based)
};
constexpr int IV_FIXED_LEN = 60;

// ---- real state vector V ---------------------------------------------------------------------
enum VSlot {
  V_DGNORM = 0,   // V(1)  ||D^-1 g||
  V_DSTNRM = 1,   // V(2)  ||D s|| of the current step
  V_DST0 = 2,     // V(3)  ||D s|| of the Gauss-Newton (Newton) step, < 0 when not known
  V_GTSTEP = 3,   // V(4)  g^T s
  V_STPPAR = 4,   // V(5)  Levenberg-Marquardt parameter of the step (0: unconstrained step)
  V_NREDUC = 5,   // V(6)  predicted reduction of the full step of the model, < 0 not known
  V_PREDUC = 6,   // V(7)  predicted reduction of the current step
  V_RADIUS = 7,   // V(8)  trust radius
  V_F = 9,        // V(10) f at the trial point
  V_FDIF = 10,    // V(11) actual reduction f0 - f
  V_FLSTGD = 11,  // V(12) f of the best step of this iteration
  V_F0 = 12,      // V(13) f at the current point x0
  V_GTLSTG = 13,  // V(14) g^T s of the best step
  V_PLSTGD = 14,  // V(15) predicted reduction of the best step
  V_RADFAC = 15,  // V(16) radius factor decided by the assessment
  V_RELDX = 16,   // V(17) relative change in x of the last step
  V_DSTSAV = 17,  // V(18) ||D s|| of the best step
  V_EPSLON = 18,  // V(19) tolerance of the Levenberg-Marquardt parameter search
  V_PHMNFC = 19,  // V(20) lower end of the radius acceptance band, minus 1
  V_PHMXFC = 20,  // V(21) upper end of the radius acceptance band, minus 1
  V_DECFAC = 21,  // V(22) radius factor after an unusable r
  V_INCFAC = 22,  // V(23) least radius increase factor
  V_RDFCMN = 23,  // V(24) least radius decrease factor
  V_RDFCMX = 24,  // V(25) largest radius increase factor
  V_TUNER1 = 25,  // V(26) "decrease much smaller than predicted"
  V_TUNER2 = 26,  // V(27) "only a trivial decrease"
  V_TUNER3 = 27,  // V(28) "decrease larger than the linear term suggests"
  V_TUNER4 = 28,  // V(29) (unused by this variant)
  V_TUNER5 = 29,  // V(30) (unused by this variant)
  V_AFCTOL = 30,  // V(31) absolute function convergence tolerance
  V_RFCTOL = 31,  // V(32) relative function convergence tolerance
  V_XCTOL = 32,   // V(33) X-convergence tolerance
  V_XFTOL = 33,   // V(34) false convergence tolerance
  V_LMAX0 = 34,   // V(35) largest scaled step of the first iteration
  V_DLTFDJ = 35,  // V(36) relative difference step for J (not used: J comes from NLDRVN)
  V_D0INIT = 36,  // V(37) initial D0
  V_DINIT = 37,   // V(38) initial D (< 0: D as given)
  V_JTINIT = 38,  // V(39) initial column tolerances
  V_DLTFDC = 39,  // V(40) relative difference step of the covariance Hessian
  V_DFAC = 40,    // V(41) factor of the D update
  V_RLIMIT = 41,  // V(42) largest usable ||r||
  V_COSMIN = 42,  // V(43) least cosine of the secant update
  V_DELTA0 = 43,  // V(44) relative difference step of gradient-based Hessians
  V_FUZZ = 44,    // V(45) model switch fuzz factor
  V_COVF = 45,    // V(46) f at x while the covariance Hessian is differenced
  V_COVH1 = 46,   // V(47) step of the first parameter of the current difference point
  V_COVH2 = 47,   // V(48) step of the second parameter of the current difference point
};
constexpr int V_FIXED_LEN = 93;   // scalar slots V(1..93); arrays start at V(94)

// Lengths of IV and V for p estimated parameters and n observations.
inline int nl_liv(int p) { return p + IV_FIXED_LEN; }
inline int nl_lv(int p, int n) { return p * (3 * p + 33) / 2 + 2 * n + 94; }

// Array layout inside V (0-based offsets).  Three packed triangles and fourteen p-vectors,
// two n-vectors, then D (IV(27) = p(3p+31)/2 + 2n + 94).
struct VLayout {
  int s;       // secant approximation S of the second-order term (packed)
  int lmat;    // Cholesky factor / augmented triangular factor (packed)
  int cmat;    // H = J^T J + S, the covariance Hessian, then the covariance (packed)
  int g, g0, y, jtol, d0, step, best, x0, rd, qraux, w1, w2, w3, w4;
  int rlstgd;  // r at the best point of this iteration (n)
  int qtr;     // Q^T r and other n-vector work (n)
  int d;       // scale vector D
};
VLayout nl_layout(int p, int n);

// ---- the two quadratic models of f: the values of IV(5) and IV(4) ----------------------------
enum Model {
  MODEL_GAUSS_NEWTON = 1,   // Hessian J^T J
  MODEL_AUGMENTED = 2,      // Hessian J^T J + S
};

// ---- requests and stop codes: the values of IV(1) ---------------------------------------------
// On entry to NL2ITR IV(1) says what the caller has done; on return it is the next request or
// the reason the iteration stopped.  The covariance routine uses 1 to ask for a difference
// point and 0 when it needs no more evaluations.
enum Stop {
  REQ_DONE = 0,                      // the covariance needs no more evaluations
  REQ_R = 1,                         // compute r at x (in: r at x has been computed)
  REQ_J = 2,                         // compute J at x (in: J at x has been computed)
  STOP_X_CONVERGENCE = 3,            // relative change in x below XCTOL
  STOP_RELATIVE_F_CONVERGENCE = 4,   // predicted relative reduction of f below RFCTOL
  STOP_BOTH_CONVERGENCE = 5,         // 3 and 4 together
  STOP_ABSOLUTE_F_CONVERGENCE = 6,   // |f| below AFCTOL
  STOP_SINGULAR_CONVERGENCE = 7,     // no step of length LMAX0 predicts a useful reduction
  STOP_FALSE_CONVERGENCE = 8,        // x changes by less than XFTOL without converging
  STOP_EVALUATION_LIMIT = 9,         // IV(17) evaluations of r spent
  STOP_ITERATION_LIMIT = 10,         // IV(18) iterations done
  STOP_INTERRUPTED = 11,             // the interrupt hook asked to stop (it never does here)
  REQ_START = 12,                    // in: start, r and J at the starting x are given
  STOP_START_R_UNUSABLE = 13,        // r at the starting x could not be used
  STOP_BAD_ASSESSMENT = 14,          // the assessment returned a code no action belongs to
  STOP_J_UNUSABLE = 15,              // the caller could not compute the requested J
  STOP_BAD_SIZES = 16,               // n < 1 or p < 1
  STOP_BAD_INITS = 18,               // IV(25) out of range
  // 19 .. 45: the 1-based slot of the first V setting out of its range (PARCHK)
  STOP_BAD_REQUEST = 50,             // IV(1) on entry was none of 1, 2, 12
};
// Stops 3..6 are convergence: the covariance is computed at the estimates.
inline bool stop_is_convergence(int stop) {
  return stop >= STOP_X_CONVERGENCE && stop <= STOP_ABSOLUTE_F_CONVERGENCE;
}

// ---- assessment codes: the values of IV(3) set by ASSESS -------------------------------------
enum Assessment {
  IRC_RECOMPUTE = 1,                 // recompute the step: other model or smaller radius
  IRC_CONSIDER_SWITCH = 2,           // accept, but consider switching models first
  IRC_ACCEPT_SAME_RADIUS = 3,        // accept with the radius unchanged
  IRC_ACCEPT = 4,                    // accept with the radius factor V(16)
  IRC_RECOMPUTE_SCALED = 5,          // recompute with the radius times V(16)
  IRC_SINGULAR_TEST = 6,             // recompute with radius LMAX0 for the singular test
  IRC_X_CONVERGENCE = 7,             // the convergence codes 7..12 are the stop codes 3..8
  IRC_RELATIVE_F_CONVERGENCE = 8,
  IRC_BOTH_CONVERGENCE = 9,
  IRC_ABSOLUTE_F_CONVERGENCE = 10,
  IRC_SINGULAR_CONVERGENCE = 11,
  IRC_FALSE_CONVERGENCE = 12,
  IRC_BAD_CODE = 13,                 // ASSESS was entered with a code it does not know
};
// Codes 1..4 keep a step of the current radius (possibly after a model switch).
inline bool irc_keeps_radius_step(int irc) {
  return irc >= IRC_RECOMPUTE && irc <= IRC_ACCEPT;
}
// Codes 7..12 end the iteration.
inline bool irc_stops(int irc) {
  return irc >= IRC_X_CONVERGENCE && irc <= IRC_FALSE_CONVERGENCE;
}
// The stop code of an ending assessment code.
inline int stop_of_irc(int irc) {
  return irc - (static_cast<int>(IRC_X_CONVERGENCE) - static_cast<int>(STOP_X_CONVERGENCE));
}

// ---- ERRCHK codes: how an NLSWC call ended -----------------------------------------------------
enum ErrchkCode {
  ERRCHK_NONE = 0,              // no error
  ERRCHK_FATAL = 1,             // argument check failed, workspace too short or damaged, or the
                                // iteration stopped with an error code
  ERRCHK_START_RSS = 2,         // stop code 12 (the iteration always answers its start request,
                                // so it never returns this code)
  ERRCHK_SINGULAR = 3,          // singular convergence
  ERRCHK_SDRES = 4,             // a standardized residual could not be computed
  ERRCHK_FALSE_CONVERGENCE = 5, // false convergence
  ERRCHK_LIMIT = 6,             // evaluation or iteration limit
  ERRCHK_NO_COVARIANCE = 7,     // covariance not computed
};

// ---- condition flags of the ERRCHK record (indices into its flags array) --------------------
// Each set flag adds its paragraph to the error summary of the final report.
enum ConditionFlag {
  COND_SET = 0,                 // set with the flags the controller finds after the iteration
  COND_START_RSS = 1,           // the residual sum of squares at the starting values failed
  COND_SINGULAR = 2,            // the model and data are computationally singular
  COND_SDRES = 3,               // a standardized residual could not be computed
  COND_FALSE_CONVERGENCE = 4,   // the iterations do not appear to converge
  COND_LIMIT = 5,               // the iteration or evaluation limit was reached
  COND_NO_COVARIANCE = 6,       // the covariance matrix could not be computed
  COND_COUNT = 10,              // length of the flags array (7..9 are not used)
};

}  // namespace leastsq
