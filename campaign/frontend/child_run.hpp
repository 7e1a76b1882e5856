// A program run in the background of the GLib main loop: its standard output is read line by
// line while it runs, and one call reports its end. The front end uses it for programs that
// report their progress and that the user may cancel.
#pragma once

#include <string>

#include "launch.hpp"

struct ChildRun;

// Called for every complete line of the child's standard output (without its line end), and
// for a last line without line end when the output ends.
typedef void (*ChildLineFunc)(const std::string& line, void* data);
// Called once, when the child has ended and its output has been read.
typedef void (*ChildEndFunc)(const ChildEnd& end, void* data);

// Starts `cmd` as start_command does and watches it from the default main context. Returns the
// run, or NULL with the reason in *error (no function is called then).
ChildRun* child_run_start(const Command& cmd, ChildLineFunc on_line, ChildEndFunc on_end,
                          void* data, std::string* error);

// Asks the child to end (SIGTERM to its process id) and, should it still run `grace_ms`
// milliseconds later, ends it (SIGKILL to the same id); its end is reported as usual. Does
// nothing once the child has ended or after the first call.
void child_run_cancel(ChildRun* run, unsigned grace_ms);

// Process id of the child.
int child_run_pid(const ChildRun* run);

// True once on_end has been called.
bool child_run_ended(const ChildRun* run);

// Releases a run whose end has been reported.
void child_run_free(ChildRun* run);
