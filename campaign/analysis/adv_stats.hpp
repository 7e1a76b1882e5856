// Statistics of ADV velocity records.
//
// A record is a series u_i, i = 0..n-1, sampled at the constant interval dt. With the time mean
//   ū = (1/n) Σ u_i  and the fluctuation u'_i = u_i - ū
// the routines compute
//   covariance      C(u,v) = (1/n) Σ u'_i v'_i        (population form; r.m.s. σ_u = √C(u,u))
//   autocorrelation R(k)   = Σ_{i<n-k} u'_i u'_{i+k} / Σ_i u'_i²   (biased estimator, |R| ≤ 1)
//   integral time scale T  = ∫_0^{τ0} R(τ) dτ, τ0 the first zero crossing of R, by the trapezoid
//                            rule over the lags with the last interval cut at the crossing found by
//                            linear interpolation between the two lags around it.
// Reynolds stresses of a point are τ_ij = -ρ C(u_i,u_j) with ρ = 1000 kg/m³; with velocities in
// cm/s the covariances are in cm²/s² and τ [N/m²] = -ρ · 1e-4 · C.
#pragma once

constexpr double WATER_DENSITY = 1000.0;   // kg/m³
constexpr double CM2_TO_M2 = 1.0e-4;       // (cm/s)² -> (m/s)²

// Time mean of x[0..n-1]; n >= 1.
double series_mean(const double* x, int n);

// Covariance (1/n) Σ (x_i - mx)(y_i - my) of two series of length n >= 1.
double series_covariance(const double* x, const double* y, int n, double mx, double my);

// Autocorrelation coefficients R(0..maxlag) of x about the mean `mx`, into r[0..maxlag].
// maxlag must be below n. Computed by fast Fourier transform of the record zero-padded to at
// least 2n points, which gives the lagged sums exactly (up to rounding), in O(n log n).
// Returns 0; -1 when the series has no variance (all samples equal, whatever their value; r is
// then untouched); -2 when no storage for the transform could be had.
int series_autocorrelation(const double* x, int n, double mx, int maxlag, double* r);

// The same coefficients by the direct lagged sums, O(n · maxlag): the reference the transform
// is checked and measured against.
int series_autocorrelation_direct(const double* x, int n, double mx, int maxlag, double* r);

// Integral time scale of x (mean mx, interval dt > 0), the coefficients by Fourier transform.
// On output *T is the time scale in the unit of dt and *zero_lag the first lag k with R(k) <= 0.
// Returns 0 when a zero crossing was found, -1 when the series has no variance (*zero_lag = 0,
// *T NaN), -2 when no storage for the transform could be had (*zero_lag = 0, *T NaN). A series
// with variance always crosses: the biased coefficients satisfy Σ_{k=1}^{n-1} R(k) = -1/2
// because the fluctuations sum to zero. Return 1 (*zero_lag = n-1, *T NaN) is left for rounding
// in that sum.
int integral_time_scale(const double* x, int n, double mx, double dt, double* T, int* zero_lag);

// The same by direct lagged sums, lag after lag up to the crossing: O(n · zero_lag).
int integral_time_scale_direct(const double* x, int n, double mx, double dt, double* T, int* zero_lag);

// Time scale from coefficients r[0..n-1] (r[0] = 1): the walk to the first lag with R <= 0.
// Outputs and return 0 / 1 as for integral_time_scale.
int time_scale_of_coefficients(const double* r, int n, double dt, double* T, int* zero_lag);

// Time scale from coefficients already computed: r[0..k], r[k] <= 0 < r[k-1], k >= 1.
double time_scale_from_coefficients(const double* r, int k, double dt);

// 3×3 covariance matrix of three components c[i][j] = C(u_i,u_j) with means m[0..2].
void covariance_matrix(const double* const u[3], int n, const double m[3], double c[3][3]);

// Covariance matrix in horizontal axes turned by the angle theta (radians, counter-clockwise
// from x towards y): c' = Q c Qᵀ with Q = [[cos, sin, 0], [-sin, cos, 0], [0, 0, 1]].
void rotate_covariance(const double c[3][3], double theta, double out[3][3]);

// Reynolds stress -ρ C in N/m² for a covariance C in cm²/s².
double reynolds_stress(double covariance_cm2);
