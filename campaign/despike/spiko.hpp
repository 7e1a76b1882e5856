// The batch despiker: detection passes, gap handling by width, rewriting of the velocity file of
// one measuring point and the series plot.
#pragma once

#include "despike.hpp"

constexpr int SPIKO_MAX_PASSES = 5;
constexpr int SPIKO_SPLINE_WIDTH = 10;  // gaps up to this width are filled by the spline
constexpr int SPIKO_LINE_WIDTH = 29;    // up to this width by a straight line; wider gaps are large

// Outcome of the gap handling: the range of samples written and what was met.
struct SpikoGaps {
  int filled;  // gaps filled by spline or straight line
  int spline;  // of these, by spline
  int line;    // of these, by straight line
  int large;   // large gaps (left flagged and unfilled)
  int first, last;
  int large_start, large_end;  // samples of the last large gap (0, 0 when there was none)
};

constexpr const char* SPIKO_MARKER = "Mehr als 10 % interpoliert";
constexpr const char* SPIKO_DELETED = "Zu viele grosse Luecken => Geloescht!";

// Runs detection passes (correlation test on x and y) until a pass leaves a tested sample
// unflagged, at most SPIKO_MAX_PASSES. s->count sums the flag events of all passes; *last_pass
// holds the statistics of the last pass. Returns the number of passes made.
int spiko_detect(SpikeSeries* s, SpikePass* last_pass);

// Handles every flagged run by its width w = e - i (e the first unflagged sample after it):
// w <= 10 spline, 11..29 straight line from v_(i-1) to v_(e+1) (overwriting i..e), w >= 30 large
// gap (unfilled; the output range drops the part of the series on the shorter side of it).
void spiko_fill_gaps(SpikeSeries* s, SpikoGaps* g);

// Fraction of flag events count / n (0 for an empty series); at least 0.1 marks the file.
double spiko_fraction(const SpikeSeries* s);

// Writes the rewritten velocity file to `out`: the first line (SPIKO_MARKER when `marker`, else
// empty), then either the line SPIKO_DELETED (more than one large gap) or the samples
// g->first..g->last as "t 0 0 vx vy vz" with t = 0.02, 0.06, ..., the selected component taking
// the cleaned v (copied into s). When `plot` is not null it receives the plot data "j u_j" of the
// written samples. Returns 0, or -1 when a write to `out` failed.
int spiko_write_velocity(FILE* out, FILE* plot, SpikeSeries* s, int component, const SpikoGaps* g,
                         bool marker);

// Writes the plot data "j u_j" of the samples g->first..g->last to `plot` (the lines that
// spiko_write_velocity writes there). Returns 0, or -1 when a write failed.
int spiko_write_plot(FILE* plot, const SpikeSeries* s, const SpikoGaps* g);

// One line of the velocity file, "%.2lf\t%i\t%i\t%lf\t%lf\t%lf\n" of t, 0, 0, vx, vy, vz as printf
// writes it, put at p (room for 4 * FIXED_TEXT_MAX + 10 characters, no terminator). Returns the
// position after the line feed.
char* spiko_velocity_line(char* p, double t, double vx, double vy, double vz);

// One line of the plot data, "%i\t%lf\n" of j, u. Returns the position after the line feed.
char* spiko_plot_line(char* p, int j, double u);

// The whole run on the campaign directory `dir`. Returns the exit status: 0 after a run (also
// when the point was marked by an earlier run), 1 when the campaign directory, the request or an
// input file is missing or refused, the velocity file cannot be rewritten, or the plot failed
// (the velocity file is then written). Errors of the spline end the process through nrerror.
int spiko_run(const char* dir);
