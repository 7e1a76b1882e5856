// Plausibility warnings about the input of a run, written to standard error once the input has
// been read (echo.out and the screen are not touched; no value is changed):
//   cell Peclet number  Pe = |u| dx / D > 2        (with the segment length that keeps it at 2),
//   Courant number      Cr = |u| dt / dx > 1       (dynamic runs),
//   velocity            u = Q/A outside 0.001 .. 10 m/s,
//   dispersion          D outside 0.001 .. 1000 m^2/s,
//   time step           dt > 1 hour in a dynamic run,
// each once per reach (or file) with the values, and, during the final simulation, a boundary or
// flow change that does not fall on the time-step grid (the same event as the echo warning).
// The bounds assume lengths in metres, as the messages say.
#pragma once

namespace kavo {

// Writes the warnings about the reaches and the time step.  Needs the segment grid and the
// flow on the segments (QSEG, ACHAN) of the start of the run.
void input_warnings();

// A change requested at `requested` hours that takes effect at `effective` hours, because it is
// not aligned with the time step: one line on standard error.
void warn_unaligned_change(double requested, double effective);

}  // namespace kavo
