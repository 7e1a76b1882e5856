// Least-squares fit of the logarithmic velocity profile (see the header).
#include "log_law.hpp"

#include <cmath>

#include "adv_stats.hpp"

// Converts a shear velocity into a bed stress and fits the log law in two passes over the heights:
// the first forms the means, the second the centred sums that give slope, intercept and R². Both
// passes must skip the same points, so their conditions have to change together.
double shear_velocity_stress(double ustar_cm) { return WATER_DENSITY * CM2_TO_M2 * ustar_cm * ustar_cm; }

int log_law_fit(const double* z, const double* u, int n, double depth, LogLawFit* fit) {
  fit->ustar = fit->z0 = fit->r2 = NAN;
  fit->used = 0;
  fit->all_points = 0;
  fit->first_used = 0;
  int below = 0;
  for (int i = 0; i < n; ++i) {
    if (z[i] > 0.0 && z[i] < LOG_LAW_LAYER * depth) ++below;
  }
  // With a depth of 50 the limit is 10: heights 3, 6, 12 and 20 leave two below it, so all four
  // are fitted.
  bool all = below < 3;
  double sx = 0, sy = 0;
  int m = 0, first = -1;
  for (int i = 0; i < n; ++i) {
    if (!(z[i] > 0.0) || (!all && !(z[i] < LOG_LAW_LAYER * depth))) continue;
    if (first < 0) first = i;
    sx += std::log(z[i]);
    sy += u[i];
    ++m;
  }
  if (m < 2) return -1;
  double mx = sx / m, my = sy / m, sxx = 0, sxy = 0, syy = 0;
  for (int i = 0; i < n; ++i) {
    if (!(z[i] > 0.0) || (!all && !(z[i] < LOG_LAW_LAYER * depth))) continue;
    double dx = std::log(z[i]) - mx, dy = u[i] - my;
    sxx += dx * dx;
    sxy += dx * dy;
    syy += dy * dy;
  }
  // Equal heights give no spread in ln z, hence no slope to divide for.
  if (!(sxx > 0.0)) return -1;
  double b = sxy / sxx, a = my - b * mx;
  fit->ustar = KARMAN * b;
  fit->z0 = b > 0.0 ? std::exp(-a / b) : NAN;
  // Residual sum by the identity Σ(y - ŷ)² = syy - b sxy; kept from going below 0 by rounding.
  double res = syy - b * sxy;
  fit->r2 = syy > 0.0 ? 1.0 - (res > 0.0 ? res : 0.0) / syy : NAN;
  fit->used = m;
  fit->all_points = all ? 1 : 0;
  fit->first_used = first;
  return 0;
}
