// The bound on the number of time steps of a simulation: a dynamic run whose final simulation
// (or one of whose estimation-stage simulations) would take more than MAXSTEPS time steps ends
// before its time loop with a fatal input error naming the times, the step and the count.
//
// The counts are formed in double precision, so no integer can overflow however large the
// times or however small the time step; below the bound every count fits an int.
#pragma once

#include "model/state.hpp"

#ifndef KAVO_MAXSTEPS
#define KAVO_MAXSTEPS 1000000000
#endif

namespace kavo {

// Largest number of time steps of one simulation (CMake cache variable KAVO_MAXSTEPS).
constexpr double MAXSTEPS = KAVO_MAXSTEPS;

// Time steps of the final simulation of a dynamic run: NOUT * nprstep with
// NOUT = (K + 1) div nprstep + 1, K = (tfinal - time)/dt truncated towards zero; 0 when
// NOUT <= 0.  Infinite when the quotient is (tfinal - time overflowing).  nprstep >= 1.
double final_step_count(double time, double tfinal, double dt, int nprstep);

// Time steps of one estimation-stage simulation: (tfinalest - time)/dt truncated, plus 2.
double estimation_step_count(double time, double tfinalest, double dt);

// In a dynamic run: ends the run with a fatal input error when the final simulation would take
// more than MAXSTEPS steps.  Nothing in a steady-state run.
void check_final_steps();

// In a dynamic run: the same for the estimation-stage simulations of the current group, which
// run from TIME to TFINALEST.
void check_estimation_steps();

}  // namespace kavo
