// The sampling file of a Monte Carlo run: a GLib key file
//
//   [run]
//   samples=1000        number of samples (indices 0 .. samples-1)
//   seed=42             seed of the counter generator
//   behavioural=0.1     fraction of the best samples counted as behavioural (0 < f < 1)
//
//   [reach.2.dispersion]
//   distribution=uniform        or loguniform
//   low=0.1
//   high=2.0
//
// one group per sampled parameter of a reach.  Parameters not named keep the values of the
// run's input files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mc {

struct SampledParam {
  std::string group;   // "reach.R.NAME" as written
  int reach;           // R, 1-based
  int param;           // position in the parameter vector, 0..9
  bool log;            // loguniform
  double low, high;
};

struct SampleSpec {
  long samples = 0;
  std::uint64_t seed = 0;
  double behavioural = 0.1;
  std::vector<SampledParam> params;   // in the order of the file
};

// Reads and checks `path`; `nreach` is the number of reaches of the run.  Returns true, or
// false with `err` = "PATH: [GROUP] what is wrong" (one line).  When `text` is given it receives
// the bytes read (the copy kept beside the samples).
bool read_sample_spec(const std::string& path, int nreach, SampleSpec* spec, std::string* err,
                      std::string* text = nullptr);

// Parses the text of a sampling file (as read_sample_spec, `path` only names it in messages).
bool parse_sample_spec(const std::string& text, const std::string& path, int nreach,
                       SampleSpec* spec, std::string* err);

// Value of parameter k of sample `index`: low + (high - low) u, or for loguniform
// exp(ln low + (ln high - ln low) u), with u = counter_uniform(seed, index, 16 R + param).
double sample_value(const SampleSpec& spec, long index, int k);

}  // namespace mc
