// Assessment of a trial step (ASSESS): whether the step is accepted, recomputed with the other
// model or another trust radius, or whether the iteration has converged.
#include <cmath>

#include "leastsq/iteration.hpp"
#include "leastsq/linalg.hpp"
#include "leastsq/machine.hpp"
#include "leastsq/slots.hpp"

namespace leastsq {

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

}  // namespace leastsq
