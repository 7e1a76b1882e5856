// Fuzz target: whole model runs whose data file (observations) and NLSQFIT input file
// (estimation controls) come from the fuzzed input, with a fixed small stream.  The input is
// the data file, a line "%%", then the NLSQFIT input file; without the separator the whole
// input is the data file and fixed controls are used.  Inputs of odd length run a dynamic
// simulation, inputs of even length a steady-state one.
//
// Fatal ends of a run return to the harness (run_harness.hpp).
// Work is bounded before the run: the iteration limit of the controls is capped at 10, and an
// input whose data file holds a number above 50 in columns 1-15 of any record (an observation
// time or distance far beyond the fixed stream) is passed over, since the estimation time loop
// runs up to the last observation time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/driver.hpp"
#include "model/estimation.hpp"
#include "model/fuzz/run_harness.hpp"
#include "model/state.hpp"
#include "records/records.hpp"

namespace {

using fuzzrun::put_file;

// Two reaches of 5 segments, one print location per reach.
std::string params(bool steady) {
  return std::string("fuzzed observations and controls\n    1\n          0.1\n") +
         (steady ? "          0.0\n" : "          0.1\n") +
         "          0.0\n          2.0\n          0.0\n          0.0\n    2\n"
         "    5          50.          0.5          0.2       1.0e-4\n"
         "    5          50.          0.8          0.3       2.0e-4\n"
         "    1    1    0\n       1.0e-4          0.0\n       2.0e-4          0.0\n"
         "    2    1\n         30.0\n         80.0\n"
         "    3    1\n          0.0          0.1\n          0.3          5.0\n          1.0          0.1\n";
}

const char* const kFlow =
    "          0.0\n          0.1\n"
    "          0.0          0.0          0.5          0.1\n"
    "       1.0e-4          0.0          0.6          0.1\n";

const char* const kControl =
    "params.inp\nflow.inp\ndata.inp\nnlsq.inp\nparest.out\nnlsq.out\nsolute1.out\n";

const char* const kNlsq =
    "    0\n    1\n    5\n   -1\n          0.0\n       1.0e-5\n       1.0e-6\n"
    "    0          0.0\n    1          0.0\n    0          0.0\n    0          0.0\n"
    "    0          0.0\n    1          0.0\n    1          0.0\n    1          0.0\n"
    "    1          0.0\n    1          0.0\n";

std::string lines_from(const std::string& text, size_t from, size_t to) {
  return text.substr(from, to - from);
}

// True when a record of the data file holds a value above 50 in columns 1-15.
bool far_observation(const std::string& data) {
  size_t p = 0;
  while (p < data.size()) {
    size_t e = data.find('\n', p);
    if (e == std::string::npos) e = data.size();
    std::string line = data.substr(p, e - p);
    p = e + 1;
    if (line.empty() || line[0] == '#') continue;
    double x = 0.0;
    records::Status st;
    line.resize(500, ' ');
    if (records::read_internal_st(line.data(), 500, "(F15.0)", {records::D(x)}, &st) == 0 &&
        !(x <= 50.0))
      return true;
  }
  return false;
}

// The iteration limit (third record) capped at 10.
std::string cap_iterations(const std::string& nlsq) {
  size_t p = 0;
  int record = 0;
  while (p < nlsq.size()) {
    size_t e = nlsq.find('\n', p);
    if (e == std::string::npos) e = nlsq.size();
    if (e > p && nlsq[p] != '#' && ++record == 3) {
      std::string line = nlsq.substr(p, e - p);
      line.resize(500, ' ');
      int mit = 0;
      records::Status st;
      if (records::read_internal_st(line.data(), 500, "(I5)", {records::I(mit)}, &st) == 0 &&
          mit >= 0 && mit <= 10)
        return nlsq;
      return nlsq.substr(0, p) + "   10" + nlsq.substr(e < p + 5 ? e : p + 5);
    }
    p = e + 1;
  }
  return nlsq;
}

}  // namespace

static void run_stages() {
  kavo::kavo1.NGRPRCH = 0;
  kavo::kavo1.NOBSRCH = 0;
  kavo::kavoest.NPAR = kavo::NPARMAX;
  kavo::maininit();
  kavo::reachest();
  kavo::mainrun();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzrun::harness_init("fuzz_estim");
  put_file("flow.inp", kFlow);
  put_file("control.inp", kControl);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t sep = input.find("\n%%\n");
  const std::string obs = sep == std::string::npos ? input : lines_from(input, 0, sep + 1);
  const std::string nlsq = sep == std::string::npos ? kNlsq : input.substr(sep + 4);
  if (far_observation(obs)) return 0;
  put_file("data.inp", obs);
  put_file("nlsq.inp", cap_iterations(nlsq));
  put_file("params.inp", params(size % 2 == 0));
  fuzzrun::harness_run(run_stages);
  return 0;
}
