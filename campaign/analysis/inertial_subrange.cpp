// Search of the f^(-5/3) band of a spectrum and the dissipation rate from its level (see the
// header for the rules).
#include "inertial_subrange.hpp"

#include <cmath>

namespace {

constexpr int BINS_PER_DECADE = 10;
constexpr int MAXBINS = 128;

struct LogBins {
  int n;
  double logf[MAXBINS];  // mean of log10 f over the frequencies of the bin
  double logs[MAXBINS];  // log10 of the mean density of the bin
};

// Averages psd[1..nfreq-1] into bins of a tenth of a decade. Bins without a frequency are left
// out; a bin whose mean is not positive ends the usable spectrum there (log undefined).
void bin_spectrum(const double* psd, int nfreq, double df, LogBins* b) {
  b->n = 0;
  int k = 1;
  while (k < nfreq && b->n < MAXBINS) {
    double lf = std::log10(k * df);
    int edge = static_cast<int>(std::floor(lf * BINS_PER_DECADE + 1e-9));
    double sum = 0.0, sumlf = 0.0;
    int count = 0;
    while (k < nfreq && static_cast<int>(std::floor(std::log10(k * df) * BINS_PER_DECADE + 1e-9)) == edge) {
      sum += psd[k];
      sumlf += std::log10(k * df);
      ++count;
      ++k;
    }
    double mean = sum / count;
    if (!(mean > 0.0) || !std::isfinite(mean)) break;
    b->logf[b->n] = sumlf / count;
    b->logs[b->n] = std::log10(mean);
    ++b->n;
  }
}

// Least-squares line through bins a..b: slope and R².
void fit_line(const LogBins* bins, int a, int b, double* slope, double* r2) {
  int n = b - a + 1;
  double mx = 0.0, my = 0.0;
  for (int i = a; i <= b; ++i) {
    mx += bins->logf[i];
    my += bins->logs[i];
  }
  mx /= n;
  my /= n;
  double sxx = 0.0, sxy = 0.0, syy = 0.0;
  for (int i = a; i <= b; ++i) {
    double dx = bins->logf[i] - mx, dy = bins->logs[i] - my;
    sxx += dx * dx;
    sxy += dx * dy;
    syy += dy * dy;
  }
  *slope = sxy / sxx;
  *r2 = syy > 0.0 ? (sxy * sxy) / (sxx * syy) : NAN;
}

}  // namespace

// Largest deviation of log10(S f^{5/3}) from its mean over bins a..b.
double compensated_scatter(const LogBins* bins, int a, int b) {
  double mean = 0.0, worst = 0.0;
  for (int i = a; i <= b; ++i) mean += bins->logs[i] + (5.0 / 3.0) * bins->logf[i];
  mean /= (b - a + 1);
  for (int i = a; i <= b; ++i) worst = std::fmax(worst, std::fabs(bins->logs[i] + (5.0 / 3.0) * bins->logf[i] - mean));
  return worst;
}

// True when the line through bins a..b has a slope near -5/3 (within tol) and R² >= INERTIAL_MIN_R2
// (R² only when check_r2); the slope and R² on output.
bool near_minus_five_thirds(const LogBins* bins, int a, int b, double tol, bool check_r2, double* s, double* r2) {
  fit_line(bins, a, b, s, r2);
  if (!(std::fabs(*s + 5.0 / 3.0) <= tol)) return false;
  return !check_r2 || *r2 >= INERTIAL_MIN_R2;
}

int inertial_subrange_fit(const double* psd, int nfreq, double df, double U, InertialFit* fit) {
  fit->eps = fit->f_low = fit->f_high = fit->slope = fit->r2 = NAN;
  fit->bins = 0;
  if (!(U > 0.0) || !(df > 0.0) || nfreq < 3) return -1;
  static LogBins bins;
  bin_spectrum(psd, nfreq, df, &bins);
  int best_a = -1, best_b = -1;
  double best_slope = NAN, best_r2 = -1.0, best_span = 0.0;
  for (int a = 0; a < bins.n; ++a) {
    for (int b = a + 4; b < bins.n; ++b) {
      double span = bins.logf[b] - bins.logf[a];
      if (span < INERTIAL_MIN_DECADES || span < best_span) continue;
      double s, r2;
      if (!near_minus_five_thirds(&bins, a, b, INERTIAL_SLOPE_TOLERANCE, true, &s, &r2)) continue;
      // A band that bends (a flat part or a noise floor joined to the -5/3 part) shows in the
      // scatter of the compensated density S f^{5/3} about its mean level.
      if (!(compensated_scatter(&bins, a, b) <= INERTIAL_MAX_SCATTER)) continue;
      if (best_a < 0 || span > best_span || r2 > best_r2) {
        best_a = a;
        best_b = b;
        best_slope = s;
        best_r2 = r2;
        best_span = span;
      }
    }
  }
  if (best_a < 0) return -1;
  double level = 0.0;  // mean of log10(S f^{5/3})
  for (int i = best_a; i <= best_b; ++i) level += bins.logs[i] + (5.0 / 3.0) * bins.logf[i];
  level /= (best_b - best_a + 1);
  double sf = std::pow(10.0, level);
  fit->eps = std::pow(sf / KOLMOGOROV_C1, 1.5) * 2.0 * M_PI / U;
  fit->f_low = std::pow(10.0, bins.logf[best_a]);
  fit->f_high = std::pow(10.0, bins.logf[best_b]);
  fit->slope = best_slope;
  fit->r2 = best_r2;
  fit->bins = best_b - best_a + 1;
  return 0;
}
