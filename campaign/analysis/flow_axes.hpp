// Statistics of one measuring point in flow axes.
//
// The horizontal probe axes are turned about z by the direction of the point's mean horizontal
// flow, θ = atan2(v̄y, v̄x) (0 without horizontal mean flow), as the turned stresses are:
//   u = cos θ vx + sin θ vy   (streamwise),   v = -sin θ vx + cos θ vy,   w = vz.
// With n samples, means ū, fluctuations u' = u - ū and population moments (1/n) Σ:
//   σ_u = √<u'²>, k = (σ_u² + σ_v² + σ_w²) / 2,
//   skewness S_u = <u'³> / σ_u³, flatness F_u = <u'⁴> / σ_u⁴ (likewise for w),
//   normal stresses ρ σ², shear stresses -ρ <u'w'> and -ρ <u'v'> (ρ = 1000 kg/m³).
// Standard errors from the integral time scale T_u of u (the first zero crossing of its
// autocorrelation, as the time-scale analysis takes it): n_eff = T_record / (2 T_u), bounded to
// 1 <= n_eff <= n, T_record = t_last - t_first;
//   se(ū) = σ_u / √n_eff,   se(<u'w'>) = √( (<(u'w')²> - <u'w'>²) / n_eff ).
#pragma once

struct FlowAxesStats {
  double mean[3];         // v̄x, v̄y, v̄z (cm/s)
  double theta;           // direction of the mean horizontal flow (rad)
  double u;               // mean streamwise velocity ū (cm/s)
  double sigma[3];        // σ_u, σ_v, σ_w (cm/s)
  double k;               // turbulent kinetic energy (cm²/s²)
  double cov_uw, cov_uv;  // <u'w'>, <u'v'> (cm²/s²)
  double skew_u, flat_u, skew_w, flat_w;
  double T_u;             // integral time scale of u (s), NaN without fluctuation
  double n_eff;           // effective number of independent samples
  double se_u;            // standard error of ū (cm/s)
  double se_cov_uw;       // standard error of <u'w'> (cm²/s²)
};

// t[0..n-1] strictly increasing times (s), v[c][0..n-1] velocities (cm/s), n >= 2;
// work[0..n-1] scratch storage of the caller. Fills *out; moments that cannot be computed
// (no fluctuation) are NaN.
void flow_axes_statistics(const double* t, const double* const v[3], int n, double* work, FlowAxesStats* out);

// Streamwise series u_i = cos θ vx_i + sin θ vy_i into out[0..n-1].
void streamwise_series(const double* vx, const double* vy, int n, double theta, double* out);
