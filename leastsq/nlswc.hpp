// Weighted nonlinear least squares with numerically approximated derivatives.
//
// NLSWC fits the free entries of PAR so that the model values f(x_i; PAR) match the
// observations y_i in the weighted least-squares sense, minimising
//     F(PAR) = 1/2 * sum_i wt_i * (y_i - f(x_i; PAR))^2
// by an adaptive trust-region iteration that switches between the Gauss-Newton model and a
// model augmented by a secant approximation of the second-order term.  Derivatives are
// forward differences of the model; their relative steps are chosen automatically when
// STP(1) <= 0.  All scratch space comes from a workspace of LDSTAK double words.
//
// Arrays are plain 0-based C++ arrays holding entries 1..n in order; XM is column-major
// (row i, column j at xm[i + j*ixm]).  Every report line is written to `report`.
#pragma once

#include <functional>
#include <iosfwd>

namespace leastsq {

// The model: fill pv[0..n-1] with the predicted values at the full parameter vector
// par[0..npar-1]; it may revise the weights wt[0..n-1], which the engine uses as they stand
// after the call.
using ModelFunction = std::function<void(double* par, int npar, const double* xm, int n, int m,
                                         int ixm, double* pv, double* wt)>;

void NLSWC(const double* y, double* wt, const double* xm, int n, int m, int ixm,
           const ModelFunction& nlsmdl, double* par, int npar, double* res, int ldstak,
           const int* ifixed, const double* stp, int mit, double stopss, double stopp,
           const double* scale, double delta, int ivaprx, int nprt, std::ostream& report);

int errchk_code();   // the ERRCHK code left by the last NLSWC call

}  // namespace leastsq
