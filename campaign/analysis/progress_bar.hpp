// A progress bar on standard error for the campaign passes, drawn only when standard error is a
// terminal and only once the work has taken longer than a second: points done of all, the rate
// and the time left, redrawn in place at most ten times a second, and wiped from the line when
// the pass ends (also on a failure, before the failure's line is written).
#pragma once

struct ProgressBar {
  bool terminal;   // standard error is a terminal
  bool shown;      // something was drawn
  int total;
  double start;    // s, steady clock
  double drawn;    // time of the last drawing
};

// Starts a pass over `total` points.
void progress_begin(ProgressBar* p, int total);

// Reports `done` points finished.
void progress_update(ProgressBar* p, int done);

// Wipes the bar from the line when it was drawn.
void progress_end(ProgressBar* p);

// Ends the pass of an owner that returns early: progress_end when it goes out of scope.
struct ProgressScope {
  ProgressBar* bar;
  ~ProgressScope() { progress_end(bar); }
};
