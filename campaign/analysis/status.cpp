// Outcome of an analysis routine: clearing it, and recording the first failure as one line of
// text (cut with "..." when too long, line breaks turned into blanks).
#include "status.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void status_clear(AnalysisStatus* st) {
  st->failed = 0;
  st->message[0] = '\0';
}

int status_fail(AnalysisStatus* st, const char* fmt, ...) {
  if (st->failed) return -1;
  st->failed = 1;
  va_list ap;
  va_start(ap, fmt);
  int len = vsnprintf(st->message, sizeof st->message, fmt, ap);
  va_end(ap);
  // A message longer than the buffer is cut, and the cut is shown.
  if (len >= static_cast<int>(sizeof st->message)) {
    std::memcpy(st->message + sizeof st->message - 4, "...", 4);
  }
  // Keep the message on one line whatever the outside text held.
  for (char* p = st->message; *p; ++p) {
    if (*p == '\n' || *p == '\r') *p = ' ';
  }
  return -1;
}
