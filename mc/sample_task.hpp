// The work of one Monte Carlo sample in a worker: its parameter values from (seed, index), one
// evaluation of the model, the row of samples.csv.
#pragma once

#include <string>

#include "mc/sample_spec.hpp"
#include "mc/worker_pool.hpp"

namespace mc {

struct SampleJob {
  std::string rundir;
  const SampleSpec* spec;
  size_t ngroups;   // reach groups of the run (columns of sums)
};

// The worker task over sample indices: each worker makes its own scratch copy of the run.
WorkerTask sample_task(SampleJob* job);

}  // namespace mc
