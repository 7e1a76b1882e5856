// Outcome of an analysis routine: the first failure wins and carries a one-line message.
#pragma once

struct AnalysisStatus {
  int failed;          // 0 while everything went well, 1 after the first failure
  char message[1024];  // the first failure's message, one line, no trailing newline
};

// Clears the status.
void status_clear(AnalysisStatus* st);

// Records a failure unless one is recorded already. `fmt` is always a literal of this code;
// outside text (paths, file contents) is passed only as arguments. Returns -1 so callers can
// write `return status_fail(st, ...)`.
int status_fail(AnalysisStatus* st, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
