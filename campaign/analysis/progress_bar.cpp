// Progress bar of the campaign passes (see the header).
#include "progress_bar.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

// Draws and wipes the bar in place, timing it on the steady clock so that setting the system time
// cannot distort rate or time left. progress_begin must come first, as the other calls rely on the
// fields it sets.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr int BAR_WIDTH = 30;

}  // namespace

void progress_begin(ProgressBar* p, int total) {
  p->terminal = isatty(STDERR_FILENO) == 1;
  p->shown = false;
  p->total = total;
  p->start = now();
  p->drawn = 0.0;
}

void progress_update(ProgressBar* p, int done) {
  if (!p->terminal || p->total <= 0) return;
  double t = now(), elapsed = t - p->start;
  if (elapsed < 1.0 || (p->shown && t - p->drawn < 0.1 && done < p->total)) return;
  // Rounds down: 13 of 40 points fill 30 * 13 / 40 = 9 places.
  int fill = static_cast<int>(static_cast<long>(BAR_WIDTH) * done / p->total);
  char bar[BAR_WIDTH + 1];
  for (int i = 0; i < BAR_WIDTH; ++i) bar[i] = i < fill ? '#' : '.';
  bar[BAR_WIDTH] = '\0';
  double rate = done / elapsed;
  double left = rate > 0.0 ? (p->total - done) / rate : 0.0;
  fprintf(stderr, "\r[%s] %d/%d points, %.1f/s, %.0f s left ", bar, done, p->total, rate, left);
  fflush(stderr);
  p->shown = true;
  p->drawn = t;
}

void progress_end(ProgressBar* p) {
  if (!p->shown) return;
  // Overwrites 78 columns with blanks, then returns to the line start.
  fprintf(stderr, "\r%*s\r", BAR_WIDTH + 48, "");
  fflush(stderr);
  p->shown = false;
}
