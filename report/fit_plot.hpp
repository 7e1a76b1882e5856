// fit.png of the report: for every site with observations the samples against the simulated
// curve of the final simulation, with the residuals below; a linear panel (residuals in
// concentration) and a logarithmic one (residuals relative to the simulated value) side by
// side.  Drawn by gnuplot (pngcairo terminal), started from an argument vector.
#pragma once

#include <string>
#include <vector>

namespace kavoreport {

struct Site {
  std::string title;                 // panel title
  std::vector<double> sim_x, sim_c;  // simulated curve
  std::vector<double> obs_x, obs_c;  // samples
  std::vector<double> sim_at_obs;    // simulated value at each sample (interpolated)
};

// Linear interpolation of (x, c) at t; outside the range the end value.
double interpolate(const std::vector<double>& x, const std::vector<double>& c, double t);

// The gnuplot script that draws `sites` into `output` (a file name without quotes or control
// characters, relative to gnuplot's working folder).  `xlabel`: label of the x axis.
std::string fit_script(const std::vector<Site>& sites, const std::string& xlabel,
                       const std::string& output);

// Draws the sites into `png` (replaced atomically), gnuplot running in the folder of `png`.
// Returns false with `err` when gnuplot cannot be started or fails.
bool draw_fit(const std::vector<Site>& sites, const std::string& xlabel, const std::string& png,
              std::string* err);

}  // namespace kavoreport
