// The controller chain of NLSWC: the arrays and settings of a fit that its routines share,
// and the record of a finished fit handed to an observer.
#pragma once

#include "leastsq/nlswc.hpp"
#include "leastsq/slots.hpp"

namespace leastsq {

// Everything NLMN, NLINIT and NLFIN share.
struct Fit {
  const double* y;
  double* wt;
  const double* xm;
  int n, m, ixm;
  const ModelFunction* mdl;
  double* par;
  int npar;
  double* res;
  const int* ifixd;   // workspace copy, 0 = estimated
  const double* stp;  // workspace copy of the relative steps
  int mit;
  double stopss, stopp;
  const double* scale;
  double delta;
  int ivaprx;
  int npare;
  int nnzw;
  int* iv;
  double* v;
  double* j;    // n x npar derivative matrix (n x npare used)
  double* x;    // packed parameters
  double* pv;   // predicted values
  int covtype;
  int iskull[COND_COUNT];   // condition flags, indexed by ConditionFlag
};

// The final statistics, the final report and the record for the observer (statistics.cpp).
void NLFIN(Fit& f);


// Result record of the last fit that got past the argument checks, filled by NLFIN before
// the workspace is released.  The final report reads the same quantities.
struct FinalState {
  int stop;          // IV(1) on return from the iteration
  int niter;         // IV(31)
  int nfcall;        // IV(6) function evaluations counted by the iteration
  int nfcov;         // evaluations spent on the covariance
  int covmat;        // IV(26)
  int covtype;       // 1, 2, 3 (from IVAPRX)
  int n, npare, nnzw, ndf;
  double rss, rsd, yss, cond;
  int exact;
  const double* vcv;     // packed covariance (npare(npare+1)/2), null when not computed
  const double* sdpv;    // n entries, largest double when not computed
  const double* sdres;   // n entries, largest double when not computed
  const double* pv;      // predicted values at the estimates
  const double* stp;     // relative steps used
  const double* d;       // final scale vector
  int neta;              // reliable digits from the step selection (-1 when not run)
  int mxiter, mxfcal;    // IV(18), IV(17)
  int covreq;            // IV(15)
  int dtype;             // IV(16)
  double rfctol, xctol, lmax0, afctol;   // V(32), V(33), V(35), V(31)
};
using FinalObserver = void (*)(const FinalState&);
void set_final_observer(FinalObserver obs);

}  // namespace leastsq
