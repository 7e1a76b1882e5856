// Estimation of one group of reaches: the model function handed to the least-squares engine
// and the routines that move a parameter vector into and out of the model state.
//
// The parameter vector PAR(1..10) (0-based par[0..9] here) is, in order: dispersion DFACE,
// channel area ACHAN, storage area ASTOR, exchange coefficient ALPHA, channel decay DECAYCH,
// storage decay DECAYSZ, accessible sediment per water volume (RHOSORB / SORBCH), distribution
// coefficient KD, channel sorption SORBCH, storage sorption SORBSZ.  The group is the one of
// the reach loop: segments kavo1.ISEGFIRST .. REACHEND[kavoest.IREACH], simulated on segments
// 1 .. kavo1.NSEGSIM.
#pragma once

#include "model/state.hpp"

namespace kavo {

// Value of a trial vector the model cannot use; the predictions are all set to it.
constexpr double INVALID_PARAMETER = -9999999.99;

// Model function of the engine: one simulation for the trial vector par[0..9]; pv[0..n-1]
// receives the predicted concentrations at the observation times or distances xm[0..n-1].
// With IWEIGHT = 1 the weights wt[0..n-1] are revised to 1/pv^2 (kept where pv is 0).  An
// unusable vector (okparam) gives pv = INVALID_PARAMETER and nothing else.
void kavorun(double* par, int npar, const double* xm, int n, int m, int ixm, double* pv,
             double* wt);

// A model function with kavorun's arguments.
using ModelRun = void (*)(double* par, int npar, const double* xm, int n, int m, int ixm,
                          double* pv, double* wt);

// Fits the free parameters of the group ending with reach r to the observations in kavoest
// (NLSWC), with the headings and estimates in the parameter estimates file and the engine's
// report in the NLSQFIT output file, and writes the estimates into the model state.  The
// engine evaluates `model`: kavorun itself, or a caller's wrapper that calls kavorun with the
// same arguments (the estimation benchmark times every simulation so).
void estimate_parameters(int r, ModelRun model = kavorun);

// True when par[0..9] can be simulated: PAR(1) >= 0.01, PAR(2), PAR(3) >= 1e-70, the others
// >= 0; NaN fails.  All ten entries are tested, fixed ones too.
bool okparam(const double* par);

// Fills par[0..9] from the model state at segment s (solute 1).
void getpar(int s, double* par);

// Writes the free parameters (IFIXED 0) of par[0..9] into segments s .. REACHEND[r] and
// re-interpolates the dispersion at the two faces that bound the range.
void setup(int s, int r, const double* par);

// Forgets the dispersion estimate of the group at segment 1 (start of a reach loop).
void reset_estimation_fit();

// Time loop of one estimation simulation on the group's segments, sampling the prediction
// of every observation time at print location NOBSRCH into pv[0..n-1].
void dynamic2(double* pv, int n);

// Steady-state prediction at the observation distances: pv[0..n-1].
void setpv2(double* pv, int n);

}  // namespace kavo
