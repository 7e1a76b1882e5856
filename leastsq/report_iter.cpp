// Reports written while the fit runs: the summary of initial
// conditions (NLISM) and the iteration reports (NLITRP with the parameter listing LSTVCF).
//
// Quantities: r = sqrt(w)(y - f(x)) the weighted residuals, RSS = ||r||^2 = 2 V(10),
// RSD = sqrt(RSS / (NNZW - q)) for q < NNZW estimated parameters (else sqrt(RSS)); the
// relative changes of the sum of squares are V(11)/f0 (actual) and V(6)/f0 (forecast), with f0
// = V(13) the half sum of squares at the start of the iteration.
#include <cmath>

#include "leastsq/linalg.hpp"
#include "leastsq/reports.hpp"

namespace leastsq {

using records::A;
using records::D;
using records::Darr;
using records::I;
using records::Iarr;

namespace {

// Residual standard deviation from the residual sum of squares.
double rsd_of(double rss, int nnzw, int q) {
  double rsd = std::sqrt(rss);
  if (q < nnzw) rsd /= std::sqrt(static_cast<double>(nnzw - q));
  return rsd;
}

}  // namespace

void NLISM(const ReportOut& o, int printed, const double* par, int npar, const int* ifixed,
           const double* scale, const double* stp, int n, int nnzw, int m, int npare,
           const int* iv, const double* v, const double* r) {
  records::Unit& u = *o.unit;
  if (!printed) {
    o.heading(o.page, o.wide, 1);
    records::write(u, "(/,/,50X,'STEP SIZE FOR',/,50X,'APPROXIMATING',/,7X,'PARAMETER STARTING VALUE',6X,'SCALE',10X,'DERIVATIVE',/,1X,'INDEX',2X,'FIXED',6X,'(PAR)',12X,'(SCALE)',11X,'(STP)',/)", {});
    const bool user_scale = npar > 0 && scale[0] > 0.0;
    for (int i = 1; i <= npar; ++i) {
      if (ifixed[i - 1] != 0) {
        records::write(u, "(1X,I3,5X,'YES',G17.8,9X,'---',14X,'---')", {I(i), D(par[i - 1])});
      } else if (user_scale) {
        records::write(u, "(1X,I3,5X,' NO',3G17.8)",
                       {I(i), D(par[i - 1]), D(scale[i - 1]), D(stp[i - 1])});
      } else {
        records::write(u, "(1X,I3,5X,' NO',G17.8,7X,'DEFAULT',3X,G17.8)",
                       {I(i), D(par[i - 1]), D(stp[i - 1])});
      }
    }
    records::write(u, "(/,' NUMBER OF OBSERVATIONS',48X,'(N)',1X,I5)", {I(n)});
  }
  records::write(u, "(/,' NUMBER OF NON ZERO WEIGHTED OBSERVATIONS',27X,'(NNZW)',1X,I5)",
                 {I(nnzw)});
  records::write(u, "(/,' NUMBER OF INDEPENDENT VARIABLES',39X,'(M)',1X,I5)", {I(m)});
  records::write(u, "(/,' MAXIMUM NUMBER OF ITERATIONS ALLOWED',32X,'(MIT)',1X,I5)",
                 {I(iv[IV_MXITER])});
  records::write(u, "(/,' MAXIMUM NUMBER OF MODEL SUBROUTINE CALLS',' ALLOWED',26X,I5)",
                 {I(iv[IV_MXFCAL])});
  records::write(u, "(/,' CONVERGENCE CRITERION FOR TEST BASED ON THE',/)", {});
  records::write(u, "(5X,' FORECASTED RELATIVE CHANGE IN RESIDUAL',' SUM OF SQUARES',7X,'(STOPSS)',1X,G11.4)",
                 {D(v[V_RFCTOL])});
  records::write(u, "(5X,' MAXIMUM SCALED RELATIVE CHANGE IN THE PARAMETERS',13X,'(STOPP)',1X,G11.4)",
                 {D(v[V_XCTOL])});
  records::write(u, "(/,/,' MAXIMUM CHANGE ALLOWED IN THE PARAMETERS',' AT THE FIRST ITERATION',3X,'(DELTA)',1X,G11.4)",
                 {D(v[V_LMAX0])});

  const double rnorm = n > 0 ? DNRM2(n, r, 1) : 0.0;
  const double rss = rnorm * rnorm;
  double rsd = rnorm;
  if (npare < nnzw) rsd = rnorm / std::sqrt(static_cast<double>(nnzw - npare));
  records::write(u, "(/,' RESIDUAL SUM OF SQUARES FOR INPUT PARAMETER',' VALUES',24X,G11.4)",
                 {D(rss)});
  records::write(u, "(/,' RESIDUAL STANDARD DEVIATION FOR INPUT PARAMETER',' VALUES',14X,'(RSD)',1X,G11.4)",
                 {D(rsd)});
}

void LSTVCF(records::Unit& u, int n, const double* values, int npar, const int* ifixed) {
  int next = 0;  // next entry of ifixed to look at
  for (int first = 0; first < n; first += 7) {
    const int count = n - first < 7 ? n - first : 7;
    int index[7];
    for (int k = 0; k < count; ++k) {
      while (next < npar && ifixed[next] != 0) ++next;
      if (next >= npar) {
        records::write(u, "(/,' ERROR IN NLSQFIT.  LSTVEC TRIED TO ACCESS MORE',' ELEMENTS THAN EXIST IN MASK.')", {});
        return;
      }
      index[k] = ++next;  // 1-based parameter index
    }
    records::write(u, "(10X,'INDEX',I5,6I15)", {Iarr(index, count)});
    records::write(u, "(10X,'VALUE',7(1X,G14.7),/)", {Darr(values + first, count)});
  }
}

void NLITRP(const ReportOut& o, int p2, const int* iv, const double* v, const double* x,
            int npar, const int* ifixed, int nnzw, int npare, int* iterpage) {
  records::Unit& u = *o.unit;
  const int stop = iv[IV_REQ];
  const int niter = iv[IV_NITER];
  if (stop == STOP_ITERATION_LIMIT) {
    records::write(u, "(/,' ***** ITERATION LIMIT REACHED *****')", {});
    return;
  }
  // With p2 = 1 only the first and the last iteration and the stop are reported.
  if (p2 == 1 && niter != 1 && niter != iv[IV_MXITER] && stop <= REQ_J) return;

  if (*iterpage) o.heading(o.page, o.wide, 0);
  *iterpage = (niter % 4 == 0);

  records::write(u, "(/,/,' ITERATION NUMBER',I5,/,1X,22('-'))", {I(niter)});

  const double rss = 2.0 * v[V_F];
  const double rsd = rsd_of(rss, nnzw, npare);
  // Both relative changes are taken against f at the start of the iteration.  Once its step
  // has been accepted (request 2, or a convergence stop 3..8 after a decrease) the state
  // already describes the new point (f0 = f); f at the start is then f + (actual reduction).
  // Other stops come before a step was tried or after it was undone: f0 stands.
  double f0 = v[V_F0];
  if (stop <= STOP_FALSE_CONVERGENCE && v[V_FDIF] > 0.0 && f0 == v[V_F])
    f0 = v[V_F] + v[V_FDIF];
  const double actual = f0 > 0.0 ? v[V_FDIF] / f0 : 0.0;
  const double forecast = f0 > 0.0 ? v[V_NREDUC] / f0 : 0.0;
  // The forecast is checked when the step achieved at most twice its predicted reduction and
  // the Gauss-Newton step length is known; the parameter change is checked when the step was
  // the unconstrained (Levenberg-Marquardt parameter 0) one.
  char chk1 = 'N', chk2 = 'N';
  if (v[V_FDIF] <= 2.0 * v[V_PREDUC] && v[V_DST0] >= 0.0) {
    if (v[V_NREDUC] >= 0.0) chk1 = 'Y';
    if (v[V_STPPAR] == 0.0) chk2 = 'Y';
  }
  records::write(u, "(5X,'MODEL',53X,'FORECASTED',/,5X,'CALLS',9X,'RSD',13X,'RSS',8X,'REL CHNG RSS',4X,'REL CHNG RSS',4X,'REL CHNG PAR',/,62X,'VALUE',3X,'CHKD',4X,'VALUE',3X,'CHKD',/,3X,I7,3(2X,G14.4),2(G12.4,3X,A1))",
                 {I(iv[IV_NFCALL]), D(rsd), D(rss), D(actual), D(forecast), A(&chk1, 1),
                  D(v[V_RELDX]), A(&chk2, 1)});

  if (npare < npar)
    records::write(u, "(/,5X,' CURRENT PARAMETER VALUES',' (ONLY UNFIXED PARA','METERS ARE LISTED)')", {});
  else
    records::write(u, "(/,5X,' CURRENT PARAMETER VALUES')", {});
  LSTVCF(u, npare, x, npar, ifixed);

  switch (stop) {
    case STOP_X_CONVERGENCE: records::write(u, "(/,' ***** PARAMETER CONVERGENCE *****')", {}); break;
    case STOP_RELATIVE_F_CONVERGENCE: records::write(u, "(/,' ***** RESIDUAL SUM OF SQUARES CONVERGENCE *****')", {}); break;
    case STOP_BOTH_CONVERGENCE: records::write(u, "(/,' ***** PARAMETER AND RESIDUAL SUM OF SQUARES',' CONVERGENCE *****')", {}); break;
    case STOP_ABSOLUTE_F_CONVERGENCE: records::write(u, "(/,' ***** THE RESIDUAL SUM OF SQUARES IS EXACTLY ZERO',' *****')", {}); break;
    case STOP_SINGULAR_CONVERGENCE: records::write(u, "(/,' ***** SINGULAR CONVERGENCE *****')", {}); break;
    case STOP_FALSE_CONVERGENCE: records::write(u, "(/,' ***** FALSE CONVERGENCE *****')", {}); break;
    case STOP_EVALUATION_LIMIT: records::write(u, "(/,' ***** LIMIT ON NUMBER OF CALLS TO THE MODEL',' SUBROUTINE REACHED *****')", {}); break;
    case STOP_INTERRUPTED: records::write(u, "(/,' ***** STOPX *****')", {}); break;
    case STOP_START_R_UNUSABLE: records::write(u, "(/,' ***** INITIAL RESIDUAL SUM OF SQUARES OVERFLOWS ****','*')", {}); break;
    case STOP_BAD_ASSESSMENT: records::write(u, "(/,' ***** BAD PARAMETERS TO ASSESS *****')", {}); break;
    case STOP_J_UNUSABLE: records::write(u, "(/,' ***** DERIVATIVE MATRIX COULD NOT BE COMPUTED *****')", {}); break;
    default: break;  // requests 1, 2 and code 12 write no stop line
  }
}

}  // namespace leastsq
