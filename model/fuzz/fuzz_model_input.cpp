// Fuzz target: a whole model run whose parameter file is the fuzzed input, with fixed control,
// flow, data and estimation-control files.  Inputs of odd length run against a steady flow
// file, inputs of even length against an unsteady one.  Fatal ends of a run return to the
// harness (run_harness.hpp).  Runs whose final simulation would exceed a fixed amount of work
// (segments x time steps) stop after the estimation stage.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/driver.hpp"
#include "model/estimation.hpp"
#include "model/fuzz/run_harness.hpp"
#include "model/input.hpp"
#include "model/solver.hpp"
#include "model/state.hpp"

namespace {

using fuzzrun::put_file;

std::string repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

const char* const kControlSteady =
    "params.inp\nflow_steady.inp\ndata.inp\nnlsq.inp\nparest.out\nnlsq.out\n"
    "solute1.out\nsorbed1.out\n";
const char* const kControlUnsteady =
    "params.inp\nflow_unsteady.inp\ndata.inp\nnlsq.inp\nparest.out\nnlsq.out\n"
    "solute1.out\nsorbed1.out\n";

void write_fixed_files() {
  put_file("flow_steady.inp",
           "          0.0\n          2.0\n" +
               repeat("        0.001          0.0          3.0          1.0\n", kavo::MAXREACH));
  std::string set =
      "        0.001          0.0        0.002\n"
      "          2.0          2.5          3.0\n"
      "          1.0          1.5          2.0\n"
      "          1.0          0.5          0.0\n";
  put_file("flow_unsteady.inp",
           "          1.0\n    3\n          0.0\n         50.0\n      1.0e+06\n" + repeat(set, 12));
  put_file("data.inp",
           "    2\n            1.0            0.5\n            2.0            0.7\n" +
               repeat("    0\n", kavo::MAXREACH - 1));
  put_file("nlsq.inp",
           "    0\n    1\n   10\n    1\n          0.0\n       1.0e-5\n       1.0e-6\n" +
               repeat("    0          1.0\n", 10));
}

}  // namespace

static void run_stages() {
  kavo::kavoest.NPAR = kavo::NPARMAX;
  kavo::maininit();
  kavo::reachest();
  long long steps =
      static_cast<long long>(kavo::output_pass_count(kavo::kavo1.TIME, kavo::kavod.TFINAL,
                                                     kavo::kavo1.DT, kavo::kavod.NPRSTEP)) *
      kavo::kavod.NPRSTEP;
  if (steps < 0) steps = 0;
  const bool steady_state = kavo::kavo1.DT < 1e-10;  // no time loop
  if (steady_state || steps * kavo::kavod.NSEGTOT <= 200000) kavo::mainrun();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzrun::harness_init("fuzz_model_input");
  write_fixed_files();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  put_file("params.inp", std::string(reinterpret_cast<const char*>(data), size));
  // The model reads control.inp from the current directory; it names the flow file to use.
  put_file("control.inp", size % 2 == 0 ? kControlUnsteady : kControlSteady);
  fuzzrun::harness_run(run_stages);
  return 0;
}
