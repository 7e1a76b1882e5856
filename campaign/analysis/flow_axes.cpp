// Point statistics in flow axes: rotation into the mean horizontal flow, moments up to the
// fourth, kinetic energy, stresses and their standard errors (see the header).
#include "flow_axes.hpp"

#include <cmath>

#include "adv_stats.hpp"

// Turns horizontal probe velocities into the mean flow direction and derives one point's
// statistics there. flow_axes_statistics first takes the means and the angle, then gathers all
// moments in a single pass, and finally rebuilds the streamwise series in work to get the time
// scale behind the standard errors.
void streamwise_series(const double* vx, const double* vy, int n, double theta, double* out) {
  double c = std::cos(theta), s = std::sin(theta);
  for (int i = 0; i < n; ++i) out[i] = c * vx[i] + s * vy[i];
}

void flow_axes_statistics(const double* t, const double* const v[3], int n, double* work, FlowAxesStats* out) {
  for (int c = 0; c < 3; ++c) out->mean[c] = series_mean(v[c], n);
  out->theta = std::atan2(out->mean[1], out->mean[0]);
  double cs = std::cos(out->theta), sn = std::sin(out->theta);
  out->u = cs * out->mean[0] + sn * out->mean[1];
  // Zero apart from rounding, by the choice of theta: means 3 and 4 give u = 5 and -0.8·3 + 0.6·4
  // = 0.
  double vbar = -sn * out->mean[0] + cs * out->mean[1];
  double wbar = out->mean[2];
  // Moments of the turned fluctuations in one pass over the samples.
  double uu = 0, vv = 0, ww = 0, uw = 0, uv = 0, u3 = 0, u4 = 0, w3 = 0, w4 = 0, uw2 = 0;
  for (int i = 0; i < n; ++i) {
    double up = cs * v[0][i] + sn * v[1][i] - out->u;
    double vp = -sn * v[0][i] + cs * v[1][i] - vbar;
    double wp = v[2][i] - wbar;
    double u2 = up * up, w2 = wp * wp;
    uu += u2;
    vv += vp * vp;
    ww += w2;
    uw += up * wp;
    uv += up * vp;
    u3 += u2 * up;
    u4 += u2 * u2;
    w3 += w2 * wp;
    w4 += w2 * w2;
    uw2 += u2 * w2;
  }
  uu /= n, vv /= n, ww /= n, uw /= n, uv /= n, u3 /= n, u4 /= n, w3 /= n, w4 /= n, uw2 /= n;
  out->sigma[0] = std::sqrt(uu);
  out->sigma[1] = std::sqrt(vv);
  out->sigma[2] = std::sqrt(ww);
  out->k = 0.5 * (uu + vv + ww);
  out->cov_uw = uw;
  out->cov_uv = uv;
  // Without fluctuation the ratio would be 0/0, so NaN is set explicitly.
  out->skew_u = uu > 0 ? u3 / (uu * out->sigma[0]) : NAN;
  out->flat_u = uu > 0 ? u4 / (uu * uu) : NAN;
  out->skew_w = ww > 0 ? w3 / (ww * out->sigma[2]) : NAN;
  out->flat_w = ww > 0 ? w4 / (ww * ww) : NAN;

  streamwise_series(v[0], v[1], n, out->theta, work);
  double record = t[n - 1] - t[0];
  double dt = record / (n - 1);
  int zero_lag = 0;
  // Preset so that T_u stays NaN, and the errors below with it, if no time scale is stored.
  out->T_u = NAN;
  integral_time_scale(work, n, series_mean(work, n), dt, &out->T_u, &zero_lag);
  out->n_eff = NAN;
  out->se_u = out->se_cov_uw = NAN;
  if (std::isfinite(out->T_u) && out->T_u > 0.0) {
    double ne = record / (2.0 * out->T_u);
    // A 60 s record with T_u = 0.5 s gives 60 independent samples; the bounds stop the count
    // exceeding n or dropping below one.
    if (ne > n) ne = n;
    if (ne < 1.0) ne = 1.0;
    out->n_eff = ne;
    out->se_u = out->sigma[0] / std::sqrt(ne);
    double var_uw = uw2 - uw * uw;  // variance of the product u'w'
    // Rounding can push the variance slightly below zero, which would make the root NaN.
    out->se_cov_uw = std::sqrt(var_uw > 0.0 ? var_uw / ne : 0.0);
  }
}
