// Depth averages, wetted areas and panels of the velocity-area discharge (see the header).
#include "discharge.hpp"

#include <cmath>

double depth_averaged_velocity(const double* z, const double* u, int n, double depth, const LogLawFit* fit,
                               int* log_bed) {
  *log_bed = 0;
  if (n < 1 || !(depth > 0.0)) return NAN;
  double sum = 0.0;
  double z1 = z[0];
  if (fit && fit->ustar > 0.0 && fit->z0 > 0.0 && fit->z0 < z1) {
    sum += (fit->ustar / KARMAN) * (z1 * std::log(z1 / fit->z0) - z1 + fit->z0);
    *log_bed = 1;
  } else {
    sum += u[0] * z1;
  }
  for (int i = 0; i + 1 < n; ++i) sum += 0.5 * (z[i + 1] - z[i]) * (u[i] + u[i + 1]);
  if (depth > z[n - 1]) sum += u[n - 1] * (depth - z[n - 1]);
  return sum / depth;
}

// ∫ max(0, wsp - e(s)) ds over [a, b] for e linear from (sa, ea) to (sb, eb), a, b inside.
static double segment_area(double sa, double ea, double sb, double eb, double wsp, double a, double b) {
  if (b <= a) return 0.0;
  double slope = (eb - ea) / (sb - sa);
  double da = wsp - (ea + slope * (a - sa));  // depths at the ends of [a, b]
  double db = wsp - (ea + slope * (b - sa));
  if (da >= 0.0 && db >= 0.0) return 0.5 * (da + db) * (b - a);
  if (da <= 0.0 && db <= 0.0) return 0.0;
  // The bed crosses the water surface inside: only the wet triangle counts.
  double c = a + (b - a) * da / (da - db);
  return da > 0.0 ? 0.5 * da * (c - a) : 0.5 * db * (b - c);
}

double wetted_area(const SectionProfile* p, double wsp, double a, double b) {
  double area = 0.0;
  for (int i = 0; i + 1 < p->n; ++i) {
    double lo = std::fmax(a, p->station[i]), hi = std::fmin(b, p->station[i + 1]);
    if (hi > lo) area += segment_area(p->station[i], p->bed[i], p->station[i + 1], p->bed[i + 1], wsp, lo, hi);
  }
  return area;
}

void mid_section_panels(const double* station, int n, double left, double right, double* from, double* to) {
  for (int i = 0; i < n; ++i) {
    from[i] = i == 0 ? left : 0.5 * (station[i - 1] + station[i]);
    to[i] = i == n - 1 ? right : 0.5 * (station[i] + station[i + 1]);
  }
}
