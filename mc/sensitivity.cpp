// Kolmogorov-Smirnov regional sensitivity, Spearman correlation and the identifiability class
// (see sensitivity.hpp).
#include "mc/sensitivity.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mc {
namespace {

// Mid-ranks 1..n of v.
std::vector<double> ranks(const std::vector<double>& v) {
  // Sorts positions instead of values so that each rank can be written back to its place. For {3,
  // 1, 3} the result is {2.5, 1, 2.5}.
  std::vector<size_t> order(v.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
  std::vector<double> r(v.size());
  size_t i = 0;
  while (i < order.size()) {
    size_t j = i;
    while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
    // i and j are the 0-based ends of a run of ties: positions 1 and 2 give 0.5 * 3 + 1 = 2.5.
    const double mid = 0.5 * static_cast<double>(i + j) + 1.0;
    for (size_t k = i; k <= j; ++k) r[order[k]] = mid;
    i = j + 1;
  }
  return r;
}

}  // namespace

std::vector<bool> behavioural_flags(const std::vector<double>& totals, double fraction) {
  const size_t n = totals.size();
  std::vector<bool> flags(n, false);
  if (n < 2) return flags;
  // The small subtraction absorbs rounding in the product: 0.07 * 100 comes out just above 7, and
  // ceil alone would make it 8.
  size_t nb = static_cast<size_t>(std::ceil(fraction * static_cast<double>(n) - 1e-9));
  // Keeps at least one sample in each class, since the comparison needs both: n = 5 with fraction
  // 0.99 gives 5, cut to 4.
  nb = std::clamp<size_t>(nb, 1, n - 1);
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return totals[a] < totals[b]; });
  for (size_t k = 0; k < nb; ++k) flags[order[k]] = true;
  return flags;
}

// Steps through both sorted samples at once. Ties are passed in both before the gap is taken: {1,
// 2} against {2, 3} gives 0.5 at 1 and 0.5 at 2. Once one sample is used up the gap can only
// shrink, so the loop may stop.
double ks_distance(std::vector<double> a, std::vector<double> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  const double na = static_cast<double>(a.size()), nb = static_cast<double>(b.size());
  size_t i = 0, j = 0;
  double d = 0.0;
  while (i < a.size() && j < b.size()) {
    const double x = std::min(a[i], b[j]);
    while (i < a.size() && a[i] == x) ++i;
    while (j < b.size() && b[j] == x) ++j;
    d = std::max(d, std::fabs(static_cast<double>(i) / na - static_cast<double>(j) / nb));
  }
  return d;
}

// Asymptotic Kolmogorov series with a small-sample correction; m is the effective size and must be
// positive. For m = 25 and d = 0.4, lambda is about 2.057 and p about 0.0004.
double ks_p_value(double d, double m) {
  const double sm = std::sqrt(m);
  const double lambda = (sm + 0.12 + 0.11 / sm) * d;
  // With d = 0 the terms would alternate between 1 and -1 and cancel to 0, where p should be 1.
  if (lambda < 1e-3) return 1.0;
  double sum = 0.0, sign = 1.0;
  for (int k = 1; k <= 200; ++k) {
    const double term = sign * std::exp(-2.0 * k * k * lambda * lambda);
    sum += term;
    if (std::fabs(term) < 1e-16 * std::fabs(sum)) break;
    sign = -sign;
  }
  return std::clamp(2.0 * sum, 0.0, 1.0);
}

double spearman(const std::vector<double>& x, const std::vector<double>& y) {
  const std::vector<double> rx = ranks(x), ry = ranks(y);
  const double n = static_cast<double>(x.size());
  const double mean = 0.5 * (n + 1.0);
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (size_t i = 0; i < rx.size(); ++i) {
    sxy += (rx[i] - mean) * (ry[i] - mean);
    sxx += (rx[i] - mean) * (rx[i] - mean);
    syy += (ry[i] - mean) * (ry[i] - mean);
  }
  // A constant input, such as a parameter with low equal to high, has all ranks at the mean; this
  // avoids 0/0.
  if (sxx == 0.0 || syy == 0.0) return 0.0;
  return sxy / std::sqrt(sxx * syy);
}

Sensitivity sensitivity_of(const std::vector<double>& values, const std::vector<double>& totals,
                           const std::vector<bool>& behavioural) {
  std::vector<double> a, b;
  for (size_t i = 0; i < values.size(); ++i) (behavioural[i] ? a : b).push_back(values[i]);
  Sensitivity s{0.0, 1.0, 0.0, "not"};
  if (a.empty() || b.empty()) return s;
  s.ks_distance = ks_distance(a, b);
  // Effective size of two samples: 100 behavioural and 900 others give 90.
  const double m = static_cast<double>(a.size()) * static_cast<double>(b.size()) /
                   static_cast<double>(a.size() + b.size());
  s.ks_p = ks_p_value(s.ks_distance, m);
  s.spearman = spearman(values, totals);
  // With many samples even a small distance gets a tiny p, so the distance must also reach 0.2:
  // 0.15 with p = 0.00001 is only "poorly".
  if (s.ks_p < 0.001 && s.ks_distance >= 0.2)
    s.identifiability = "identifiable";
  else if (s.ks_p < 0.05)
    s.identifiability = "poorly";
  return s;
}

}  // namespace mc
