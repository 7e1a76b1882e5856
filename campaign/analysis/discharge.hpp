// Discharge through a cross-section by velocity-area integration.
//
// Depth average of one vertical of depth h with points z_1 < ... < z_n (height above the bed)
// and velocities u_i:
//   h ū = ∫_0^{z_1} u dz + Σ_i (z_{i+1} - z_i)(u_i + u_{i+1}) / 2 + u_n (h - z_n)
// The bed part follows the fitted log law u = (u*/κ) ln(z/z0) (zero below z0):
//   ∫_0^{z_1} u dz = (u*/κ) (z_1 ln(z_1/z0) - z_1 + z0),
// when the fit has u* > 0 and 0 < z0 < z_1; otherwise u_1 is taken as constant down to the bed.
// Above the top point the velocity is taken as constant up to the surface.
//
// Panels (mid-section method): verticals at stations s_1 < ... < s_N between the water edges
// L and R; panel i reaches from the midpoint to its left neighbour to the midpoint to its right
// neighbour, the outer panels out to the water edges. Its area is the wetted area of the
// surveyed profile over the panel, A = ∫ max(0, wsp - bed(s)) ds (the bed linear between survey
// points), cut to the flowing part [L + dy_L, R - dy_R]. Q = Σ ū_i A_i.
#pragma once

#include "log_law.hpp"
#include "section.hpp"

// Depth-averaged velocity of a vertical: z[0..n-1] ascending heights (> 0), u[0..n-1], depth
// h (same unit as z, h >= z[n-1]), fit the vertical's log-law fit (may be NaN).
// *log_bed is set to 1 when the bed part followed the log law, 0 when it was held constant.
// Returns the depth average, NaN when n < 1 or h <= 0.
double depth_averaged_velocity(const double* z, const double* u, int n, double depth, const LogLawFit* fit,
                               int* log_bed);

// Wetted area (m²) of the profile under the water surface wsp between stations a <= b.
// Parts of [a, b] outside the profile count as walls (no area).
double wetted_area(const SectionProfile* p, double wsp, double a, double b);

// Panel boundaries of the mid-section method: station[0..n-1] ascending inside [left, right];
// on output from[i], to[i] bound panel i.
void mid_section_panels(const double* station, int n, double left, double right, double* from, double* to);
