// Statistics of one ADV record: mean, covariance, the biased autocorrelation (direct sums or
// by Fourier transform), the integral time scale up to the first zero crossing, the
// covariance matrix of the three components and its rotation, and the Reynolds stress.
#include "adv_stats.hpp"

#include <cmath>

#include "autocorrelation_fft.hpp"

double series_mean(const double* x, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i];
  return s / n;
}

double series_covariance(const double* x, const double* y, int n, double mx, double my) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (x[i] - mx) * (y[i] - my);
  return s / n;
}

// Lagged product sum Σ_{i<n-k} x'_i x'_{i+k}.
static double lagged_sum(const double* x, int n, double mx, int k) {
  double s = 0.0;
  for (int i = 0; i + k < n; ++i) s += (x[i] - mx) * (x[i + k] - mx);
  return s;
}

// A series that holds one value throughout has no fluctuation. Its computed mean need not equal
// that value (0.1 summed n times and divided by n is not 0.1), so the sum of squares about the
// mean can be a tiny positive number made of rounding alone; the test is on the samples.
static bool constant_series(const double* x, int n) {
  for (int i = 1; i < n; ++i)
    if (x[i] != x[0]) return false;
  return true;
}

int series_autocorrelation_direct(const double* x, int n, double mx, int maxlag, double* r) {
  double c0 = lagged_sum(x, n, mx, 0);
  if (!(c0 > 0.0) || constant_series(x, n)) return -1;
  for (int k = 0; k <= maxlag; ++k) r[k] = k == 0 ? 1.0 : lagged_sum(x, n, mx, k) / c0;
  return 0;
}

int series_autocorrelation(const double* x, int n, double mx, int maxlag, double* r) {
  double c0 = lagged_sum(x, n, mx, 0);
  if (!(c0 > 0.0) || constant_series(x, n)) return -1;
  const double* all = autocorrelation_by_fft(x, n, mx, c0);
  if (!all) return -2;
  for (int k = 0; k <= maxlag; ++k) r[k] = all[k];
  return 0;
}

double time_scale_from_coefficients(const double* r, int k, double dt) {
  double area = 0.0;
  for (int i = 0; i + 1 < k; ++i) area += 0.5 * (r[i] + r[i + 1]);
  // Between lag k-1 (R > 0) and lag k (R <= 0) the line through both reaches zero after the
  // fraction f = R(k-1) / (R(k-1) - R(k)) of the interval; the triangle up to there counts.
  double f = r[k - 1] / (r[k - 1] - r[k]);
  area += 0.5 * r[k - 1] * f;
  return area * dt;
}

int time_scale_of_coefficients(const double* r, int n, double dt, double* T, int* zero_lag) {
  *T = NAN;
  // Walk the lags until R drops to zero, summing the area on the way (in the order of
  // time_scale_from_coefficients, so both give the same bits).
  double area = 0.0;
  for (int k = 1; k < n; ++k) {
    if (r[k] <= 0.0) {
      double f = r[k - 1] / (r[k - 1] - r[k]);
      area += 0.5 * r[k - 1] * f;
      *T = area * dt;
      *zero_lag = k;
      return 0;
    }
    area += 0.5 * (r[k - 1] + r[k]);
  }
  *zero_lag = n - 1;
  return 1;
}

int integral_time_scale(const double* x, int n, double mx, double dt, double* T, int* zero_lag) {
  *T = NAN;
  double c0 = lagged_sum(x, n, mx, 0);
  if (!(c0 > 0.0) || constant_series(x, n)) {
    *zero_lag = 0;
    return -1;
  }
  const double* r = autocorrelation_by_fft(x, n, mx, c0);
  if (!r) {
    *zero_lag = 0;
    return -2;
  }
  return time_scale_of_coefficients(r, n, dt, T, zero_lag);
}

int integral_time_scale_direct(const double* x, int n, double mx, double dt, double* T, int* zero_lag) {
  *T = NAN;
  double c0 = lagged_sum(x, n, mx, 0);
  if (!(c0 > 0.0) || constant_series(x, n)) {
    *zero_lag = 0;
    return -1;
  }
  // Walk the lags until R drops to zero; only the last two coefficients are needed, the area
  // is summed on the way. Cost: n times the lag of the first zero crossing.
  double area = 0.0;
  double prev = 1.0;
  for (int k = 1; k < n; ++k) {
    double rk = lagged_sum(x, n, mx, k) / c0;
    if (rk <= 0.0) {
      double f = prev / (prev - rk);
      area += 0.5 * prev * f;
      *T = area * dt;
      *zero_lag = k;
      return 0;
    }
    area += 0.5 * (prev + rk);
    prev = rk;
  }
  *zero_lag = n - 1;
  return 1;
}

void covariance_matrix(const double* const u[3], int n, const double m[3], double c[3][3]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) {
      c[i][j] = series_covariance(u[i], u[j], n, m[i], m[j]);
      c[j][i] = c[i][j];
    }
  }
}

void rotate_covariance(const double c[3][3], double theta, double out[3][3]) {
  double cs = std::cos(theta), sn = std::sin(theta);
  double q[3][3] = {{cs, sn, 0.0}, {-sn, cs, 0.0}, {0.0, 0.0, 1.0}};
  double qc[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      qc[i][j] = 0.0;
      for (int k = 0; k < 3; ++k) qc[i][j] += q[i][k] * c[k][j];
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      out[i][j] = 0.0;
      for (int k = 0; k < 3; ++k) out[i][j] += qc[i][k] * q[j][k];
    }
  }
}

double reynolds_stress(double covariance_cm2) { return -WATER_DENSITY * CM2_TO_M2 * covariance_cm2; }
