// dotty.png: the total weighted sum of squares of every successful sample against each sampled
// parameter, one panel per parameter, behavioural samples marked in red over the others in
// grey; logarithmic sum axis when every sum is positive, logarithmic parameter axis for
// loguniform parameters.  Drawn by gnuplot (pngcairo) started
// from an argument vector, the data inside the script as data blocks.
#pragma once

#include <string>
#include <vector>

namespace mc {

struct DottyData {
  std::vector<std::string> names;             // parameter column titles
  std::vector<bool> logx;                     // [parameter] drawn on a logarithmic axis
  std::vector<std::vector<double>> values;    // [parameter][sample]
  std::vector<double> totals;                 // [sample]
  std::vector<bool> behavioural;              // [sample]
  std::string sum_label;                      // y axis
};

// The gnuplot script drawing `d` into `output` (written into gnuplot's own folder).
std::string dotty_script(const DottyData& d, const std::string& output);

// Draws `d` into `png` (replaced atomically).  false with err = "PNG: what went wrong".
bool draw_dotty(const DottyData& d, const std::string& png, std::string* err);

}  // namespace mc
