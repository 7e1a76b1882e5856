// The iteration of the least-squares engine (reverse communication) and the routines it is
// made of: settings, trial steps, their assessment, the updates between iterations and the
// covariance after convergence.
#pragma once

#include "leastsq/slots.hpp"

namespace leastsq {

// ---- settings (settings.cpp) -----------------------------------------------------------------
// Default values of IV and V.
void DFAULT(int* iv, double* v);
// The settings the iteration depends on: 0, or the stop code of the first one out of range.
int PARCHK(int* iv, int n, int p, const double* v);

// ---- the iteration (iteration.cpp) --------------------------------------------------------------
void NL2ITR(double* d, int* iv, double* j, int nn, int n, int p, double* r, double* v,
            double* x);

// ---- assessment of a trial step (assessment.cpp) ------------------------------------------------
void ASSESS(const double* d, int* iv, int p, double* step, double* stlstg, double* v,
            double* x, const double* x0);

// ---- the trust radius V(8) (assessment.cpp) -----------------------------------------------------
void set_initial_radius(double* v);           // start of the iteration
void set_recomputed_step_radius(double* v);   // a step recomputed within the iteration
void set_singular_test_radius(double* v);     // the step of the singular convergence test
void set_new_iteration_radius(double* v);     // the first step of a new iteration

// ---- the limits of the iteration (assessment.cpp) -----------------------------------------------
bool evaluation_limit_reached(const int* iv);   // stop 9 instead of a new trial point
bool iteration_limit_reached(const int* iv);    // stop 10 instead of a new iteration

// ---- trial steps (step_lm.cpp, step_gqt.cpp) ----------------------------------------------------
void LMSTEP(const double* d, const double* g, const int* iv, const double* r, int nn, int p,
            const double* qtr, double* step, double* v, double* tri, double* w1, double* w2,
            double* w3, double* w4);
void GQTSTP(const double* d, const double* g, double* h, int p, double* l, double* step,
            double* v, double* const w[5]);

// ---- updates between iterations (updates.cpp) ---------------------------------------------------
void SLUPDT(double* s, double cosmin, int p, const double* step, double* u, double* w,
            const double* wchmtd, double* wscale, const double* y);
void DUPDAT(double* d, const int* iv, const double* j, int nn, int n, int p, const double* s,
            double* v, const VLayout& lay);

// ---- covariance after convergence (covariance.cpp) ----------------------------------------------
void COVCLC(int covirc, const double* d, int* iv, double* j, int nn, int n, int p, double* r,
            double* v, double* x);

}  // namespace leastsq
