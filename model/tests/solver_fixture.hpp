// Small streams for the solver tests, built directly in the model state.
#pragma once

#include <cstring>

#include "model/solver.hpp"
#include "model/state.hpp"

namespace kavo_test {

// Hydraulics and exchange of a stream whose every segment has the same values.
struct Stream {
  int nseg;
  const double* seglen;  // seglen[0..nseg-1]; nullptr: all segments `dx` long
  double dx;
  double disp;           // dispersion coefficient [L^2/s]
  double area;           // main channel area [L^2]
  double flow;           // flow rate [L^3/s] (no lateral inflow)
  double astor;          // storage zone area [L^2]
  double alpha;          // exchange coefficient [1/s]
  double dt_hours;       // 0: steady-state run
  int reactive;          // 1: run type "Reactive"
};

inline void set_runtype(const char* text12) {
  std::memcpy(kavo::kavo2.RUNTYPE, text12, 12);
  kavo::kavo2.RUNTYPE[12] = '\0';
}

// Resets the state and lays out one solute on the stream with a constant upstream concentration
// `c_up` (boundary option 1, one entry at time 0), steady flow, starting time 0.
inline void build_stream(const Stream& s, double c_up) {
  using namespace kavo;
  reset_state();
  kavo1.NSOL = 1;
  kavod.NSEGTOT = s.nseg;
  kavo1.NRCH = 1;
  kavo1.REACHEND[1] = s.nseg;
  for (int i = 1; i <= s.nseg; ++i) {
    kavo1.SEGLEN[i] = s.seglen ? s.seglen[i - 1] : s.dx;
    kavod.DCOEF[i] = s.disp;
    kavo1.ACHAN[i] = s.area;
    kavo1.QSEG[i] = s.flow;
    kavo1.ASTOR[i] = s.astor;
    kavo1.ALPHA[i] = s.alpha;
  }
  kavo1.QUP = s.flow;
  kavo1.DT = s.dt_hours;
  kavo1.TIME = 0.0;
  kavo1.QINT = 0.0;
  kavo1.IBOUND = 1;
  kavo1.NBOUND = 1;
  kavo1.USTIME[1] = 0.0;
  kavo1.BCRAW[1][1] = c_up;
  kavo1.BCVAL[1][1] = c_up;
  kavo1.BCPREV[1] = c_up;
  kavod.NPRSTEP = 1;
  if (s.dt_hours < 1e-10)
    set_runtype("Steady-State");
  else if (s.reactive)
    set_runtype("Reactive    ");
  else
    set_runtype("Conservative");
  distance(s.nseg, kavo1.SEGLEN, 0.0, kavod.XSEG);
}

// Upstream boundary table of option `ibound` with n entries (times in hours, values of solute 1).
inline void set_boundary(int ibound, int n, const double* times, const double* values) {
  using namespace kavo;
  kavo1.IBOUND = ibound;
  kavo1.NBOUND = n;
  for (int e = 1; e <= n; ++e) {
    kavo1.USTIME[e] = times[e - 1];
    kavo1.BCRAW[e][1] = values[e - 1];
    kavo1.BCVAL[e][1] = (ibound == 2) ? values[e - 1] / kavo1.QUP : values[e - 1];
  }
  kavo1.BCPREV[1] = kavo1.BCVAL[1][1];
}

// Preparation of a run as the model does it: coefficients, start of a dynamic run, steady state.
inline void start_run() {
  using namespace kavo;
  preproc();
  if (std::memcmp(kavo2.RUNTYPE, "Steady-State", 12) != 0) start_dynamic_run(kavod.NSEGTOT);
  steady(kavod.NSEGTOT);
}

}  // namespace kavo_test
