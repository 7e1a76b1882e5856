// Helpers of the end-to-end tests of kavo: copy an input set into a fresh directory, edit its
// files line by line, run the program there and collect its exit status, standard output and
// standard error; mask the clock of the run header.  Files, golden comparison, temporary
// directories and the child run come from the shared test support (testing/).
#pragma once

#include <string>
#include <vector>

namespace kavotest {

// One edit of an input file: the first line equal to `old_line` is replaced by `new_line`
// (when `old_line` is empty, `new_line` replaces the whole file).  A missing line fails the
// test that asked for it.
struct Edit {
  const char* file;
  const char* old_line;
  const char* new_line;
};

struct RunResult {
  int status;          // exit status, or 128 + signal number
  std::string out;     // standard output
  std::string err;     // standard error
  std::string dir;     // the run directory (kept for inspection)
};

// Removes a run directory when it goes out of scope, unless the current test has failed (then
// the directory stays for inspection and its path is in the failure output).
struct RunDirGuard {
  std::string dir;
  ~RunDirGuard();
};

// Path of an input set below the test cases folder (an absolute path is taken as it is).
std::string case_dir(const std::string& name);

// Makes a fresh directory holding a copy of input set `name` (empty name: an empty directory),
// applies the edits, and returns it.  Returns "" and sets `why` when an edit does not apply.
std::string prepare(const std::string& name, const std::vector<Edit>& edits, std::string* why);

// Runs the kavo program in `dir` with no arguments.
RunResult run_kavo(const std::string& dir);

// The run header of echo.out with the date and time masked as "dd-Mon-yy hh:mm:ss".
extern const char* const kHeaderMasked;

// Replaces the date and time of the run header by "dd-Mon-yy hh:mm:ss" after checking their
// form (day in two columns, blank-led; English month; two-digit year; 24-hour clock).  A text
// whose date line does not have that form is returned unchanged, so the comparison fails.
std::string mask_clock(const std::string& echo);

}  // namespace kavotest
