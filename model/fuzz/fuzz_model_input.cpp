// Fuzz target: a whole model run whose parameter file is the fuzzed input, with fixed control,
// flow, data and estimation-control files.  Inputs of odd length run against a steady flow
// file, inputs of even length against an unsteady one.
//
// A fatal input error or a record-layer failure ends a normal run with exit(); here the model's
// end-of-run handler jumps back into this function instead (siglongjmp), the open files are
// closed and the state is reset for the next input.  The model keeps no resources other than
// its units and fixed arrays, so nothing leaks across the jump.  Runs whose final simulation
// would exceed a fixed amount of work (segments x time steps) stop after the estimation stage.
#include <setjmp.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/driver.hpp"
#include "model/estimation.hpp"
#include "model/input.hpp"
#include "model/solver.hpp"
#include "model/state.hpp"

namespace {

sigjmp_buf g_jump;
std::string g_dir;
std::string g_home;

void on_end_of_run(int /*status*/) { siglongjmp(g_jump, 1); }

// Removes the run directory when the fuzzer ends normally.
void remove_run_dir() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

void put_file(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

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
  put_file(g_dir + "/flow_steady.inp",
           "          0.0\n          2.0\n" +
               repeat("        0.001          0.0          3.0          1.0\n", kavo::MAXREACH));
  std::string set =
      "        0.001          0.0        0.002\n"
      "          2.0          2.5          3.0\n"
      "          1.0          1.5          2.0\n"
      "          1.0          0.5          0.0\n";
  put_file(g_dir + "/flow_unsteady.inp",
           "          1.0\n    3\n          0.0\n         50.0\n      1.0e+06\n" + repeat(set, 12));
  put_file(g_dir + "/data.inp",
           "    2\n            1.0            0.5\n            2.0            0.7\n" +
               repeat("    0\n", kavo::MAXREACH - 1));
  put_file(g_dir + "/nlsq.inp",
           "    0\n    1\n   10\n    1\n          0.0\n       1.0e-5\n       1.0e-6\n" +
               repeat("    0          1.0\n", 10));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz_model_input_XXXXXX";
  char* d = mkdtemp(tmpl);
  if (d == nullptr) std::abort();
  g_dir = d;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) std::abort();
  g_home = cwd;
  write_fixed_files();
  std::atexit(remove_run_dir);
  std::fprintf(stderr, "fuzz_model_input: model runs in %s\n", g_dir.c_str());
  // The model's screen messages (fatal input errors) are not wanted in the fuzzer's log.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  kavo::set_end_run_handler(on_end_of_run);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  put_file(g_dir + "/params.inp", std::string(reinterpret_cast<const char*>(data), size));
  // The model reads control.inp from the current directory; it names the flow file to use.
  put_file(g_dir + "/control.inp", size % 2 == 0 ? kControlUnsteady : kControlSteady);

  if (chdir(g_dir.c_str()) != 0) std::abort();
  kavo::close_all_units();
  kavo::reset_state();
  if (sigsetjmp(g_jump, 0) == 0) {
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
  kavo::close_all_units();
  if (chdir(g_home.c_str()) != 0) std::abort();
  return 0;
}
