// Parametric bootstrap of kavo's estimation.
//
// The run is fitted once as kavo fits it (every reach group in turn, its free parameters by the
// weighted least-squares engine).  For group g with observations y_j, predictions p_j at the
// estimates and weights w_j (1, or 1/p_j^2 with IWEIGHT = 1, at the estimates), the
// standardised residuals are
//   e_j = sqrt(w_j) (y_j - p_j) sqrt(n / (n - q))
// (n observations, q free parameters: the factor undoes the shrinking of residuals by the fit).
// Replicate b draws, for every observation j, an index k uniformly from 1..n of the same group
// (counter generator on (seed, b, 1000000 g + j)) and makes the data
//   y*_j = p_j + e_k / sqrt(w_j),
// so a residual keeps the scale its weight implies at the place it is put.  Every replicate is
// fitted again, starting from the estimates.  The 2.5 and 97.5 % percentiles of the replicate
// estimates (linear interpolation between order statistics) are set against the linear 95 %
// limits of the report; their ratio of widths is (p97.5 - p2.5) / (upper - lower).
//
// bootstrap.csv: replicate, the estimates of every free parameter of every group, message.
// intervals.csv: group,parameter,unit,estimate,linear_lower,linear_upper,bootstrap_p2.5,
//                bootstrap_p97.5,width_ratio [-],replicates
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mc/model_run.hpp"

namespace mc {

// Data of replicate b for the fit f (see the file comment); q = number of free parameters.
std::vector<std::vector<double>> bootstrap_data(const Fit& f, int q, std::uint64_t seed, long b);

// Percentile p (0..100) of v (non-empty), linear between order statistics.
double percentile(std::vector<double> v, double p);

// The whole command: B replicates in `jobs` workers, the two files in `out`.  false with err.
bool run_bootstrap(const std::string& rundir, long replicates, int jobs, std::uint64_t seed,
                   const std::string& out, std::string* err);

}  // namespace mc
