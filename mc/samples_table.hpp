// samples.csv: one row per sample
//   index,reach.R.NAME [unit],...,wss.reach_R [unit],...,wss.total [unit],message
// index 0-based; every sampled value and sum with 17 significant digits (%.17g, so the file
// is the same on every machine that computes the same doubles); a sample whose simulation
// failed has empty sums and the model's message (quoted).  The sums are weighted sums of
// squares, in (M/L^3)^2 with IWEIGHT = 0 and without unit with IWEIGHT = 1 (relative weights).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "mc/model_run.hpp"
#include "mc/sample_spec.hpp"

namespace mc {

// The header line (no line feed).
std::string samples_header(const SampleSpec& spec, const RunShape& shape);

// Values of sample `index`, in the order of spec.params.
std::vector<ParamValue> sample_values(const SampleSpec& spec, long index);

// Everything of a row after "index," (no line feed); a failed evaluation gets ngroups + 1
// empty sums and its message.
std::string sample_row_tail(const std::vector<ParamValue>& values, const Evaluation& e,
                            size_t ngroups);

// A CSV line split into fields (double quotes around a field, "" inside it).
std::vector<std::string> split_csv(const std::string& line);

// A CSV field: quoted when it holds a comma, a quote or starts with a blank.
std::string csv_field(const std::string& s);

struct SamplesFile {
  std::string header;
  std::map<long, std::string> rows;   // index -> whole line
};

// Reads samples.csv; false with err = "PATH: what is wrong" (a duplicate index included).
bool read_samples(const std::string& path, SamplesFile* file, std::string* err);

// The text of a samples file: header, then the rows in the order of their index.
std::string samples_text(const std::string& header, const std::map<long, std::string>& rows);

}  // namespace mc
