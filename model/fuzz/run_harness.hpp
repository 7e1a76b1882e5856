// Shared frame of the fuzz targets that run the whole model on a generated input set.
//
// A normal run ends with exit() on a fatal input error or a record-layer failure; under the
// fuzzer the model's end-of-run handler jumps back into `harness_run` instead (siglongjmp), the
// open units are closed and the state is reset for the next input. The model keeps no
// resources other than its units and fixed arrays, so nothing leaks across the jump.
#pragma once

#include <string>

namespace fuzzrun {

// Makes a private run directory /tmp/<name>_XXXXXX (removed at exit), silences the model's
// screen messages and installs the jumping end-of-run handler. Call once from
// LLVMFuzzerInitialize.
void harness_init(const char* name);

// The run directory.
const std::string& run_dir();

// Writes `text` as the file `name` of the run directory.
void put_file(const std::string& name, const std::string& text);

// Runs `body` (the model stages to carry out) in the run directory on a fresh state; a fatal end
// of the run inside `body` returns here. Afterwards every unit is closed and the working
// directory is restored.
void harness_run(void (*body)());

// As harness_run, but only the unit table is cleared: the model records are left as they are,
// for a body that first overwrites them with a kept copy (clearing megabytes it then overwrites
// would only cost time).
void harness_run_on_kept_state(void (*body)());

}  // namespace fuzzrun
