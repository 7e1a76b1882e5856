// Plausibility warnings about the input of a run.
//
// Per reach r (segments s..e), with u_i = Q_i/A_i at the segment centres, D_i the dispersion
// coefficient and dx_i the segment length:
//   Pe_r = max_i |u_i| dx_i / D_i  (D_i > 0);  the longest segment keeping Pe <= 2 is
//          min_i 2 D_i / |u_i|,
//   Cr_r = max_i |u_i| dt / dx_i  (dt in seconds),
// and the extremes of |u_i| and of D_i are compared with their plausible ranges.  Above a cell
// Peclet number of 2 the centred differences of the advection term no longer keep the solution
// free of wiggles (overshoot at a front); above a Courant number of 1 a front moves more than
// one segment per step.
#include "model/input_warnings.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/state.hpp"

namespace kavo {

namespace {

constexpr double PECLET_MAX = 2.0;
constexpr double COURANT_MAX = 1.0;
constexpr double U_MIN = 0.001, U_MAX = 10.0;    // [m/s]
constexpr double D_MIN = 0.001, D_MAX = 1000.0;  // [m^2/s]
constexpr double DT_MAX = 1.0;                   // [hour]

bool dynamic_run() { return std::strncmp(kavo2.RUNTYPE, "Steady-State", 12) != 0; }

void warn(const char* text) { warning(text); }

void reach_warnings(int r, bool dynamic) {
  const int s = kavo1.REACHEND[r - 1] + 1;
  const int e = kavo1.REACHEND[r];
  const double dtsec = kavo1.DT * 3600.0;
  double pe = 0.0, pe_u = 0.0, pe_dx = 0.0, pe_d = 0.0, dx_keep = HUGE_VAL;
  double cr = 0.0, cr_u = 0.0, cr_dx = 0.0;
  double umin = HUGE_VAL, umax = 0.0, dmin = HUGE_VAL, dmax = -HUGE_VAL;
  for (int i = s; i <= e; ++i) {
    const double u = std::fabs(kavo1.QSEG[i] / kavo1.ACHAN[i]);
    const double dx = kavo1.SEGLEN[i];
    const double d = kavod.DCOEF[i];
    if (u < umin) umin = u;
    if (u > umax) umax = u;
    if (d < dmin) dmin = d;
    if (d > dmax) dmax = d;
    if (d > 0.0) {
      const double p = u * dx / d;
      if (p > pe) {
        pe = p;
        pe_u = u;
        pe_dx = dx;
        pe_d = d;
      }
      if (u > 0.0 && 2.0 * d / u < dx_keep) dx_keep = PECLET_MAX * d / u;
    }
    if (dx > 0.0 && u * dtsec / dx > cr) {
      cr = u * dtsec / dx;
      cr_u = u;
      cr_dx = dx;
    }
  }
  char text[512];
  if (pe > PECLET_MAX) {
    std::snprintf(text, sizeof text,
                  "reach %d: cell Peclet number u*dx/D = %.3g above 2 (u = %.4g m/s, dx = %.4g m, "
                  "D = %.4g m2/s): the solution may overshoot at a front; segments of at most "
                  "%.4g m keep it at 2",
                  r, pe, pe_u, pe_dx, pe_d, dx_keep);
    warn(text);
  }
  if (dynamic && cr > COURANT_MAX) {
    std::snprintf(text, sizeof text,
                  "reach %d: Courant number u*dt/dx = %.3g above 1 (u = %.4g m/s, dt = %.4g s, "
                  "dx = %.4g m)",
                  r, cr, cr_u, dtsec, cr_dx);
    warn(text);
  }
  if (umin < U_MIN) {
    std::snprintf(text, sizeof text,
                  "reach %d: velocity Q/A = %.4g m/s below 0.001 m/s (discharge and area in "
                  "m3/s and m2?)",
                  r, umin);
    warn(text);
  }
  if (umax > U_MAX) {
    std::snprintf(text, sizeof text,
                  "reach %d: velocity Q/A = %.4g m/s above 10 m/s (a discharge in L/s instead "
                  "of m3/s?)",
                  r, umax);
    warn(text);
  }
  if (dmin < D_MIN) {
    std::snprintf(text, sizeof text,
                  "reach %d: dispersion coefficient D = %.4g m2/s below 0.001 m2/s", r, dmin);
    warn(text);
  }
  if (dmax > D_MAX) {
    std::snprintf(text, sizeof text,
                  "reach %d: dispersion coefficient D = %.4g m2/s above 1000 m2/s", r, dmax);
    warn(text);
  }
}

}  // namespace

void input_warnings() {
  const bool dynamic = dynamic_run();
  if (dynamic && kavo1.DT > DT_MAX) {
    char text[2048];
    std::snprintf(text, sizeof text,
                  "%s: integration time step DT = %.6g h above 1 hour in a dynamic run (times "
                  "are in hours; %.6g seconds would be %.6g h)",
                  ldevices.unit[LD_PARAM].name, kavo1.DT, kavo1.DT, kavo1.DT / 3600.0);
    warn(text);
  }
  for (int r = 1; r <= kavo1.NRCH; ++r) reach_warnings(r, dynamic);
}

void warn_unaligned_change(double requested, double effective) {
  char text[512];
  std::snprintf(text, sizeof text,
                "the boundary condition or flow change requested at %.6g hours is not aligned "
                "with the time step; it takes effect at %.6g hours (see echo.out)",
                requested, effective);
  warn(text);
}

}  // namespace kavo
