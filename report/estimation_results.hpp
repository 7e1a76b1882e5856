// The results of the estimation stage of a kavo run, per reach group: the estimates of the
// parameter estimates file, and from the estimation report (NLSQFIT output file) the engine's
// stop message and the 95 % confidence limits.
#pragma once

#include <string>
#include <vector>

#include "report/run_input.hpp"

namespace kavoreport {

struct Estimate {
  int parameter;        // 1..10, the order of the NLSQFIT input file
  double value;         // the estimate
  bool in_report;       // the report has the estimates table of the group
  bool has_limits;      // the table shows 95 % limits
  double lower, upper;
};

struct Group {
  int first_reach, last_reach;   // 1-based
  int site;                      // 1-based print location compared with (dynamic run)
  std::string convergence;       // the stop message, e.g. "PARAMETER CONVERGENCE"
  std::vector<Estimate> estimates;
};

// Groups of reaches as the reach loop forms them (a reach without observations joins the next
// reach with observations; reaches after the last one with observations form no group).
std::vector<Group> reach_groups(const RunInput& run);

// Fills the estimates, limits and stop messages of `groups` from the parameter estimates file
// (control record 5) and the estimation report (record 6).  The report's estimates (eight
// digits) replace those of the estimates file (five digits) when it has an estimates table
// (NPRT may leave it out); a report without a stop line gives the message "not in the report"
// (the iteration reports were not requested).
// Returns false with `err` when a file cannot be read or lacks a group's estimates.
bool read_estimates(const RunInput& run, std::vector<Group>* groups, std::string* err);

// Name and unit of parameter k (1..10).
const char* parameter_name(int k);
const char* parameter_unit(int k);

}  // namespace kavoreport
