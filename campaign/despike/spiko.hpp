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
  int large;   // large gaps (left flagged and unfilled)
  int first, last;
};

// Runs detection passes (correlation test on x and y) until a pass leaves a tested sample
// unflagged, at most SPIKO_MAX_PASSES. s->count sums the flag events of all passes; *last_pass
// holds the statistics of the last pass. Returns the number of passes made.
int spiko_detect(SpikeSeries* s, SpikePass* last_pass);

// Handles every flagged run by its width w = e - i (e the first unflagged sample after it):
// w <= 10 spline, 11..29 straight line from v_(i-1) to v_(e+1) (overwriting i..e), w >= 30 large
// gap (unfilled; the output range drops the part of the series on the shorter side of it).
void spiko_fill_gaps(SpikeSeries* s, SpikoGaps* g);

// The whole run on the campaign directory `dir`. Returns the exit status: 0 after a run (also
// when the point was marked by an earlier run), 1 when an input file is missing or refused or
// the velocity file cannot be rewritten. Errors of the spline end the process through nrerror.
int spiko_run(const char* dir);
