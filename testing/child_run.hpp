// Running a program for a test: from an argument vector (no shell), in a chosen directory,
// with optional standard input text and environment changes, under a timeout after which it
// is killed; standard output and standard error are captured apart.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ChildRun {
  std::vector<std::string> argv;  // arguments from argv[0] on
  std::string program;            // path of the program (not searched in PATH); "": argv[0]
  std::string dir;                // working directory; "" keeps the test's own
  bool feed_input = false;        // false: standard input is /dev/null
  std::string input;              // written to standard input when feed_input
  std::vector<std::string> env;   // "NAME=value" entries put in (replacing the same NAME)
  std::vector<std::string> unset; // names taken out of the environment
  double timeout_seconds = 0;     // 0: no time limit; else killed with its process group
  std::string stdout_file;        // when set, standard output goes to this existing file (it
                                  // is opened for writing, not created) instead of `out`
};

struct ChildResult {
  bool started = false;    // false: the program could not be started (why in `err`)
  bool timed_out = false;  // killed when the time limit ran out
  int exit_code = -1;      // exit status when it ended by exit, else -1
  int signal = 0;          // the signal that ended it, else 0
  int status = -1;         // exit status, or 128 + signal; -1 when it did not start
  std::string out;         // standard output
  std::string err;         // standard error
};

// Starts the program, feeds it, collects both outputs until it ends (or until the time limit,
// when the program and its process group are killed) and waits for it.
ChildResult run_child(const ChildRun& how);

}  // namespace testsupport
