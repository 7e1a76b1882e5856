// Estimation stage of the transport model: the estimation controls of the NLSQFIT input file,
// the observation blocks of the data file, and the reach loop that groups reaches for the
// estimation.
//
// The reach loop reads, echoes and checks the observation block of every reach in turn; each
// group of reaches that ends with a reach holding observations is handed to `estimate_group`.
#pragma once

#include "model/state.hpp"

namespace kavo {

// Reads the NLSQFIT input file (channel LD_NLSQIN) and echoes it: IWEIGHT, IVAPRX, MIT, NPRT,
// DELTA, STOPP, STOPSS and the status and scale of the ten model parameters.  Fills kavoest
// (NPAR = 10, NEST, the packed heading labels) and kavo1.IWEIGHT, kavo1.IFIXED.
void starinit();

// Reads, echoes and checks the observation block of reach r from the data file (channel
// LD_DATA) into kavoest.NOBS, XM, Y; in a steady-state run also the observation segment and
// weight of every observation (`weights2`), in a dynamic run the time checks (`datachk`).
void obsread(int r);

// Checks observation time J (1-based) of kavoest.XM against its predecessor and the start of
// the simulation (TIME + DT).
void datachk(int j);

// Checks observation distance J against the segment centres, raises it to XSEG[1] when it lies
// above the first centre (with a warning), and computes OBSSEG[J] and OBSWT[J].
void weights2(int j);

// The reach loop: for r = 1 .. NRCH reads the observation block, adds the reach to the current
// group, and hands every group that ends with observations to `estimate_group`.  Closes the data
// file and the two estimation output files at the end.
void reachest();

// One group of reaches (first segment kavo1.ISEGFIRST, last reach r, observations in kavoest):
// counts the group as observed, sets the segments simulated, checks that the observations can
// be compared with the simulation of those segments (dynamic run: the k-th observed group needs
// print location k within them; steady state: every distance within them), sets the end time
// of the group's simulations (dynamic run), fits the group's free parameters
// (`estimate_parameters`) and resets the group.
void estimate_group(int r);

// The routine `estimate_group` hands each group to once its observations are checked: by
// default `estimate_parameters`; a caller that only evaluates the model for the values in the
// state, or fits other data, installs its own (nullptr restores the default).
void set_group_fit(void (*fit)(int r));

}  // namespace kavo
