// Regional sensitivity and identifiability of the sampled parameters.
//
// The samples whose simulation succeeded are ranked by their total weighted sum of squares
// (ties by index); the best nb = ceil(f n) of them (f the behavioural fraction, at least 1 and
// at most n - 1) are behavioural, the others not.  Per parameter:
//   - the two-sample Kolmogorov-Smirnov distance D = max_x |F_b(x) - F_o(x)| between the
//     empirical distributions of the parameter in the behavioural and in the other samples,
//     with its asymptotic p-value p = Q_KS(lambda), Q_KS(l) = 2 sum_k>=1 (-1)^(k-1) exp(-2 k^2 l^2),
//     lambda = (sqrt(m) + 0.12 + 0.11 / sqrt(m)) D, m = nb no / (nb + no);
//   - Spearman's rank correlation rho between the parameter and the total sum (mid-ranks for
//     ties);
//   - the class: "identifiable" when p < 0.001 and D >= 0.2 (the fit singles out a clearly
//     narrower range), "poorly" when p < 0.05 otherwise (a detectable but weak or
//     small-sample preference), "not" when p >= 0.05 (the behavioural samples cannot be told
//     apart from the others).
#pragma once

#include <string>
#include <vector>

namespace mc {

struct Sensitivity {
  double ks_distance;
  double ks_p;
  double spearman;
  const char* identifiability;   // "identifiable", "poorly" or "not"
};

// Behavioural flags of the samples given their totals (see the file comment).
std::vector<bool> behavioural_flags(const std::vector<double>& totals, double fraction);

// Two-sample KS distance of a and b (each non-empty).
double ks_distance(std::vector<double> a, std::vector<double> b);

// Q_KS for the effective size m and distance d.
double ks_p_value(double d, double m);

// Spearman's rho of x and y (same length >= 2); 0 when one of them is constant.
double spearman(const std::vector<double>& x, const std::vector<double>& y);

// Everything above for one parameter.
Sensitivity sensitivity_of(const std::vector<double>& values, const std::vector<double>& totals,
                           const std::vector<bool>& behavioural);

}  // namespace mc
