// One Monte Carlo sample in a worker (see sample_task.hpp).
#include "mc/sample_task.hpp"

#include "mc/model_run.hpp"
#include "mc/samples_table.hpp"

namespace mc {
namespace {

bool prepare(void* ctx, std::string* err) {
  return open_scratch_run(static_cast<SampleJob*>(ctx)->rundir, err);
}

// A failed evaluation still yields a row, carrying its message. The index itself is not part of
// the returned text.
std::string work(void* ctx, long index) {
  const SampleJob* job = static_cast<SampleJob*>(ctx);
  const std::vector<ParamValue> values = sample_values(*job->spec, index);
  return sample_row_tail(values, evaluate(values), job->ngroups);
}

void finish(void*) { close_scratch_run(); }

}  // namespace

// The task holds the bare job pointer, so the job, and the spec it points to, must outlive the
// workers.
WorkerTask sample_task(SampleJob* job) { return WorkerTask{prepare, work, finish, job}; }

}  // namespace mc
