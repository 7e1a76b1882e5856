// The linear 95 % confidence limits of the estimates as the estimation report (NLSQFIT output
// file) prints them: per reach section ("NLSQFIT output for Reach #  r"), the last table of
// rows
//   INDEX  NO  estimate  standard deviation  ratio  lower limit  upper limit
// of the estimated parameters.
#pragma once

#include <string>
#include <vector>

namespace mc {

struct LinearLimits {
  int reach;              // the reach of the section
  int param;              // 0..9
  double estimate, sd, lower, upper;
};

// Every row found, in the order of the report.
std::vector<LinearLimits> read_linear_limits(const std::string& report);

}  // namespace mc
