// Fit of the logarithmic law of the wall to the mean velocities of one vertical.
//
//   u(z) = (u* / κ) ln(z / z0),  κ = 0.41,
// fitted by least squares as the line u = a + b ln z (b = u*/κ, a = -b ln z0) over the points
// below 20 % of the local depth h, or over all points of the vertical when fewer than three lie
// there. R² = 1 - Σ(u - û)² / Σ(u - ū)² over the points used.
#pragma once

constexpr double KARMAN = 0.41;
constexpr double LOG_LAW_LAYER = 0.2;  // part of the depth the fit takes when it holds 3 points

struct LogLawFit {
  double ustar;    // shear velocity, unit of u
  double z0;       // roughness length, unit of z; NaN when the fitted slope is not positive
  double r2;       // NaN when the points used have one velocity
  int used;        // points used
  int all_points;  // 1 when the fit took every point (fewer than three below 0.2 h)
  int first_used;  // index of the first point used (z ascending)
};

// z[0..n-1] heights above the bed (> 0, ascending), u[0..n-1] mean velocities, depth h in the
// unit of z. Returns 0, or -1 (every field NaN, used 0) when fewer than two distinct heights
// are available.
int log_law_fit(const double* z, const double* u, int n, double depth, LogLawFit* fit);

// Shear velocity u* (cm/s) to bed shear stress ρ u*² (N/m²).
double shear_velocity_stress(double ustar_cm);
