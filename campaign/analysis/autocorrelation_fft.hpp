// Autocorrelation sums of a record by fast Fourier transform.
//
// For the fluctuations y_i = x_i - mx, i = 0..n-1, the lagged product sums
//   S(k) = Σ_{i<n-k} y_i y_{i+k},   k = 0..n-1,
// are the first n values of the circular autocorrelation of y zero-padded to N >= 2n points:
// padding to at least 2n - 1 keeps the wrapped-around products out, so the result is the linear
// (biased-estimate) sum, not an approximation of it. With Y = FFT(y) the circular
// autocorrelation is FFT⁻¹(|Y|²) / N. Cost O(N log N) instead of n times the number of lags.
#pragma once

// The coefficients R(k) = S(k)/c0 for k = 0..n-1, R(0) = 1 exactly; c0 > 0 is the sum of
// squares S(0), computed by the caller with a plain sum. The coefficients lie in storage of this
// module, valid until the next call (it is kept between calls and grown when needed). Returns
// nullptr when that storage cannot be had.
const double* autocorrelation_by_fft(const double* x, int n, double mx, double c0);
