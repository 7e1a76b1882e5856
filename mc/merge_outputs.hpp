// Joining the outputs of sample runs (shards) and the analysis of the joined samples.
//
// Each OUT folder of `kavo-mc sample` holds spec.ini (a copy of the sampling file) and samples.csv.
// The shards must come from the same sampling file (identical spec.ini) and the same run (identical
// header); together they must hold every index 0 .. samples-1 exactly once.  The joined
// samples.csv (rows by index), spec.ini, sensitivity.csv and dotty.png are written into DIR.
//
// sensitivity.csv: parameter,behavioural,others,ks_distance [-],ks_p [-],spearman_total [-],
// identifiability, one row per sampled parameter (classes and formulas in sensitivity.hpp).
#pragma once

#include <string>
#include <vector>

namespace mc {

bool merge_outputs(const std::vector<std::string>& outs, const std::string& dir, std::string* err);

// Reads the whole file; false when it cannot be read.
bool read_file(const std::string& path, std::string* text);

}  // namespace mc
