// Dissipation rate from the inertial subrange of a streamwise velocity spectrum.
//
// With Taylor's frozen turbulence a frequency f is the wave number k1 = 2π f / U of an eddy
// carried past the probe at the mean streamwise velocity U, and E11(k1) = U S(f) / (2π). In the
// inertial subrange E11(k1) = C1 ε^{2/3} k1^{-5/3} with the one-dimensional Kolmogorov constant
// C1 = 0.53, so that
//   S(f) = C1 ε^{2/3} (U / 2π)^{2/3} f^{-5/3}   and   ε = (S f^{5/3} / C1)^{3/2} · 2π / U.
// The band: the density (without f = 0) is averaged in bins of a tenth of a decade. Every run of
// at least five consecutive bins spanning half a decade or more is a candidate when the
// least-squares line log S = a + s log f over it has |s + 5/3| <= 0.2 and R² >= 0.9, and the
// compensated density S f^{5/3} of no bin of the run lies further than 0.1 in log10 (a factor
// 1.26) from its mean level over the run, so that a band bending into a flat part or a noise
// floor is refused.
// The widest candidate (in decades) is the band; among equally wide ones the best R². ε comes
// from the level of S f^{5/3} over the band (mean of its logarithm over the bins), the slope
// fixed at -5/3.
#pragma once

constexpr double KOLMOGOROV_C1 = 0.53;
constexpr double INERTIAL_SLOPE_TOLERANCE = 0.2;
constexpr double INERTIAL_MIN_R2 = 0.9;
constexpr double INERTIAL_MAX_SCATTER = 0.1;
constexpr double INERTIAL_MIN_DECADES = 0.5;

struct InertialFit {
  double eps;             // dissipation rate, unit² of U / s³ (cm²/s³ for U in cm/s)
  double f_low, f_high;   // band used, Hz (centres of its first and last bin)
  double slope;           // fitted log-log slope over the band
  double r2;              // coefficient of determination of that line
  int bins;               // bins in the band
};

// psd[0..nfreq-1] at f_k = k·df (one-sided, unit²/Hz), U the mean streamwise velocity (> 0).
// On output *fit; every field NaN (bins 0) when no band qualifies or U <= 0.
// Returns 0 when a band was found, -1 otherwise.
int inertial_subrange_fit(const double* psd, int nfreq, double df, double U, InertialFit* fit);
