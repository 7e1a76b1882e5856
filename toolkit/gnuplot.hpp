// Writing gnuplot scripts and starting gnuplot on them.
//
// gnuplot_literal gives a text as a single-quoted gnuplot string literal. gnuplot_start starts
// "gnuplot SCRIPT" from an argument vector (gnuplot found on PATH, never through a shell) and
// returns at once with the process; gnuplot_wait waits for it. What gnuplot's standard streams
// are and in which folder it runs is chosen with GnuplotStart; a caller reports failures in its
// own words from the error numbers and the status these return.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// The text in single quotes, every quote written twice. gnuplot takes every other character of
// a single-quoted string literally: blanks, backslashes, "$(...)", backquotes, and also a line
// feed, which is copied as it is (it would end the command in the script; a caller whose text
// may hold one needs another form).
std::string gnuplot_literal(std::string_view text);

// How gnuplot is started.
struct GnuplotStart {
  // Folder gnuplot runs in; nullptr: the caller's working directory.
  const char* dir = nullptr;
  // Standard input read from /dev/null and standard output written to /dev/null; false: both
  // inherited.
  bool null_stdio = false;
  // Standard error written to this file (created or emptied, mode 0600 when new); the path is
  // opened before the change to `dir`, so a relative one is taken from the caller's working
  // directory. nullptr: standard error inherited.
  const char* stderr_file = nullptr;
};

// Starts gnuplot on `script` as `how` says, without waiting. A script path beginning with "-"
// is passed as "./-..." so that gnuplot does not take it for an option. Returns 0 with the
// process in *pid, or the error number of the start (ENOENT when no gnuplot is on PATH).
int gnuplot_start(const char* script, const GnuplotStart& how, pid_t* pid);

// Waits for the process started by gnuplot_start, through interrupted waits. Returns 0 with the
// wait status in *status, or the error number of the wait, *status then left as it was.
int gnuplot_wait(pid_t pid, int* status);
