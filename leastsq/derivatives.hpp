// Forward-difference derivatives of the model and the selection of their relative steps.
#pragma once

#include "leastsq/nlswc.hpp"

namespace leastsq {

// Forward-difference derivative matrix of the weighted residuals (done = 0) or of -f (done = 1).
//   y, pv   on input: observations and predicted values at PAR (n each)
//   r0      on input: weighted residuals sqrt(WT)(y - pv) at PAR (n)
//   d       on output: n x npare matrix, one column per unfixed parameter
//   wt      on input: weights at PAR; the model may revise them in each shifted evaluation;
//           on output: the weights at PAR again
//   w0      scratch (n): the weights at PAR while the columns are formed
// Returns 1 when every entry is finite, 0 otherwise.
int NLDRVN(const ModelFunction& mdl, int done, const int* ifixd, double* par, int npar,
           const double* xm, int n, int m, int ixm, const double* y, const double* pv,
           const double* r0, double* d, int weight, double* wt, double* w0, const double* stp,
           const double* scl, int npare);
void STPCNT(const double* xm, int n, int m, int ixm, const ModelFunction& mdl, double* par,
            int npar, double* wt, const int* ifixed, const double* scale, double* stp,
            int nprt1, int* printed);
void ETAMDL(const ModelFunction& mdl, double* par, int npar, const double* xm, int n, int m,
            int ixm, double* wt, double* eta, int* neta, double* partmp, double* pv);
void CMPFD(int n, double stp, const double* pvstp, const double* pv, double* fd);
void RELCOM(int n, const double* fd, const double* fdlast, double tau, double tolabs,
            int* nfail, int* ifail);
double GMEAN(const double* x, int n);
int SETROW(int nrow, const double* xm, int n, int m, int ixm);

extern int g_stpcnt_neta;   // NETA of the last step selection (-1 when none ran)

}  // namespace leastsq
