// Forked workers over a list of indices.  Each worker prepares itself once (its own model state
// and scratch directory live in its own process), then takes the next untaken position of the
// list from a counter the workers share (an atomic in shared memory, so a worker slowed by
// other load on the machine simply takes fewer indices) and sends one line per index back
// through a pipe; the parent gathers the lines by index and draws a progress bar on standard
// error when that is a terminal.  The lines themselves are computed from the index alone, so
// the result does not depend on the number of workers.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace mc {

struct WorkerTask {
  // In the worker, once before its first index; false with err ends the worker with that
  // message.
  bool (*prepare)(void* ctx, std::string* err);
  // The result line of one index (no line feed inside).
  std::string (*work)(void* ctx, long index);
  // In the worker after its last index.
  void (*finish)(void* ctx);
  void* ctx;
};

// Runs `task` over `indices` in `jobs` forked workers.  Returns true with lines[index] for every
// index, or false with err (a worker that failed to prepare or ended without all its lines).
// `label` starts the progress bar.
bool run_workers(int jobs, const std::vector<long>& indices, const WorkerTask& task,
                 const char* label, std::map<long, std::string>* lines, std::string* err);

// Number of processors online (at least 1).
int processor_count();

}  // namespace mc
