// Spectra, dissipation, flow-axes statistics, log law and discharge against analytic truth on
// records and sections built here, and the four programs as commands.
#include <fftw3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "discharge.hpp"
#include "fixture.hpp"
#include "flow_axes.hpp"
#include "inertial_subrange.hpp"
#include "log_law.hpp"
#include "section.hpp"
#include "welch_spectrum.hpp"

using fixture::bin;
using fixture::data_lines;
using fixture::num;
using fixture::run;
using fixture::TempDir;
using testsupport::write_file;

namespace {

// First-order autoregressive record x_i = a x_{i-1} + e_i with Gaussian e of variance s2.
// Its one-sided spectral density at the interval dt is 2 s2 dt / (1 - 2a cos(2π f dt) + a²).
std::vector<double> ar1(int n, double a, double s2, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> e(0.0, std::sqrt(s2));
  std::vector<double> x(n);
  double prev = 0.0;
  for (int i = 0; i < 200; ++i) prev = a * prev + e(rng);  // start in the stationary state
  for (int i = 0; i < n; ++i) x[i] = prev = a * prev + e(rng);
  return x;
}

double ar1_density(double f, double a, double s2, double dt) {
  return 2.0 * s2 * dt / (1.0 - 2.0 * a * std::cos(2.0 * M_PI * f * dt) + a * a);
}

double mean_of(const std::vector<double>& x) {
  double s = 0;
  for (double v : x) s += v;
  return s / x.size();
}

double variance_of(const std::vector<double>& x) {
  double m = mean_of(x), s = 0;
  for (double v : x) s += (v - m) * (v - m);
  return s / x.size();
}

// A record of n samples at fs whose one-sided density is S(f) exactly at every Fourier
// frequency k fs / n (amplitudes set, phases random), made by an inverse real FFT.
template <class Density>
std::vector<double> record_with_density(int n, double fs, Density S, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
  std::vector<std::complex<double>> X(n / 2 + 1);
  for (int k = 1; k < n / 2; ++k) {
    double f = k * fs / n;
    // Variance per line 2|X|²/n² = S Δf with Δf = fs / n.
    double amp = std::sqrt(S(f) * fs * n / 2.0);
    X[k] = std::polar(amp, phase(rng));
  }
  std::vector<double> x(n);
  fftw_plan p = fftw_plan_dft_c2r_1d(n, reinterpret_cast<fftw_complex*>(X.data()), x.data(), FFTW_ESTIMATE);
  fftw_execute(p);
  fftw_destroy_plan(p);
  for (double& v : x) v /= n;
  return x;
}

// Σ P_k Δf of the Welch density of x.
double welch_integral(const std::vector<double>& x, double fs) {
  std::vector<double> psd(WELCH_MAXFREQ);
  double df = 0;
  int seg = 0;
  EXPECT_EQ(welch_psd(x.data(), static_cast<int>(x.size()), mean_of(x), fs, psd.data(), &df, &seg), 0);
  double s = 0;
  for (int k = 0; k < welch_frequency_count(static_cast<int>(x.size())); ++k) s += psd[k] * df;
  return s;
}

TEST(WelchSpectrum, AutoregressiveRecordGivesItsAnalyticDensity) {
  // 2^17 samples at 50 Hz: 255 segments. Averages over bands of 32 lines scatter by about 2 %;
  // the bands start above the corner (1 - a)/(2π dt) ≈ 0.8 Hz so that the Hann leakage of the
  // peak at f = 0 does not enter.
  const double fs = 50.0, dt = 1.0 / fs, a = 0.9, s2 = 4.0;
  std::vector<double> x = ar1(1 << 17, a, s2, 7u);
  std::vector<double> psd(WELCH_MAXFREQ);
  double df = 0;
  int seg = 0;
  ASSERT_EQ(welch_psd(x.data(), static_cast<int>(x.size()), mean_of(x), fs, psd.data(), &df, &seg), 0);
  EXPECT_EQ(seg, 255);
  EXPECT_DOUBLE_EQ(df, fs / 1024);
  for (int band = 32; band + 32 <= 512; band += 32) {
    double est = 0, truth = 0;
    for (int k = band; k < band + 32; ++k) {
      est += psd[k];
      truth += ar1_density(k * df, a, s2, dt);
    }
    EXPECT_NEAR(est / truth, 1.0, 0.06) << "band from " << band * df << " Hz";
  }
}

TEST(WelchSpectrum, IntegralEqualsVarianceParseval) {
  // The stated tolerance: for records of ten segments or more spanning at least 500 integral
  // time scales the integral equals the variance within 2 % r.m.s. (the window weights the
  // samples unevenly and the last L/2 - 1 samples may fall outside the last segment). Checked
  // over 40 records of 30 000 samples each; T = (1 + a)/(2(1 - a)) Δt for AR(1).
  struct Case {
    const char* what;
    double a;          // AR(1) coefficient
    double sine;       // amplitude of a sine at 1.37 Hz added
  };
  const Case cases[] = {{"white noise", 0.0, 0.0}, {"sine in noise", 0.0, 3.0}, {"AR(1), T = 10 dt", 0.9, 0.0},
                        {"AR(1), T = 49 dt", 0.98, 0.0}};
  for (const Case& c : cases) {
    double sum2 = 0.0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
      std::vector<double> x = ar1(30000, c.a, 1.0, seed);
      for (int i = 0; i < 30000; ++i) x[i] += 5.0 + c.sine * std::sin(2.0 * M_PI * 1.37 * i / 25.0);
      double d = welch_integral(x, 25.0) / variance_of(x) - 1.0;
      sum2 += d * d;
    }
    EXPECT_LE(std::sqrt(sum2 / 40), 0.02) << c.what;
  }
}

TEST(WelchSpectrum, OneSegmentRecordIsTheWindowWeightedVariance) {
  // A record shorter than a segment is one Hann-weighted segment: the integral of its density is
  // Σ w² x'² / Σ w² exactly (Parseval), for even and odd lengths, where the Nyquist line is
  // single or doubled.
  for (int n : {1024, 700, 701, 3}) {
    std::vector<double> x = ar1(n, 0.5, 1.0, 5u + n);
    double m = mean_of(x), num_ = 0, den = 0;
    for (int j = 0; j < n; ++j) {
      double w = 0.5 * (1.0 - std::cos(2.0 * M_PI * j / n));
      num_ += w * w * (x[j] - m) * (x[j] - m);
      den += w * w;
    }
    EXPECT_NEAR(welch_integral(x, 10.0), num_ / den, 1e-12 * num_ / den) << n << " samples";
    EXPECT_EQ(welch_frequency_count(n), n / 2 + 1);
  }
}

TEST(InertialSubrange, DissipationFromMinusFiveThirdsBand) {
  // S(f) = C1 ε^{2/3} (U/2π)^{2/3} f^{-5/3} built into records of 32768 samples at 50 Hz,
  // U = 30 cm/s, ε = 10 cm²/s³ (1e-3 m²/s³).
  const double fs = 50.0, U = 30.0, eps = 10.0;
  const double level = KOLMOGOROV_C1 * std::pow(eps, 2.0 / 3.0) * std::pow(U / (2.0 * M_PI), 2.0 / 3.0);
  auto inertial = [&](double f) { return level * std::pow(f, -5.0 / 3.0); };
  const double floor_level = inertial(15.0);  // noise floor reached at 15 Hz
  struct Case {
    const char* what;
    std::function<double(double)> S;
    bool found;
    double f_high_max;  // the band must end below this (Hz)
  };
  const Case cases[] = {
      {"-5/3 from 0.5 Hz to Nyquist, flat below", [&](double f) { return inertial(f < 0.5 ? 0.5 : f); }, true, 25.0},
      // The floor raises S towards the top of the band: ε comes out 9 % high (measured).
      {"-5/3 with a white noise floor from 15 Hz",
       [&](double f) { return inertial(f < 0.5 ? 0.5 : f) + floor_level; }, true, 15.0},
      {"white noise only", [&](double) { return 3.0; }, false, 0.0},
      {"f^-3 everywhere", [&](double f) { return 50.0 * std::pow(f, -3.0); }, false, 0.0},
  };
  for (const Case& c : cases) {
    std::vector<double> x = record_with_density(32768, fs, c.S, 21u);
    std::vector<double> psd(WELCH_MAXFREQ);
    double df = 0;
    int seg = 0;
    welch_psd(x.data(), 32768, mean_of(x), fs, psd.data(), &df, &seg);
    InertialFit fit;
    int rc = inertial_subrange_fit(psd.data(), welch_frequency_count(32768), df, U, &fit);
    if (!c.found) {
      EXPECT_EQ(rc, -1) << c.what;
      EXPECT_TRUE(std::isnan(fit.eps) && std::isnan(fit.f_low) && std::isnan(fit.r2)) << c.what;
      continue;
    }
    ASSERT_EQ(rc, 0) << c.what;
    EXPECT_NEAR(fit.eps / eps, 1.0, 0.10) << c.what << " band " << fit.f_low << " .. " << fit.f_high << " slope " << fit.slope;
    EXPECT_NEAR(fit.slope, -5.0 / 3.0, INERTIAL_SLOPE_TOLERANCE) << c.what;
    EXPECT_GE(fit.r2, INERTIAL_MIN_R2) << c.what;
    EXPECT_GE(fit.f_low, 0.4) << c.what;
    EXPECT_LE(fit.f_high, c.f_high_max) << c.what;
    EXPECT_GE(std::log10(fit.f_high / fit.f_low), INERTIAL_MIN_DECADES) << c.what;
  }
  InertialFit fit;
  std::vector<double> psd(WELCH_MAXFREQ, 1.0);
  EXPECT_EQ(inertial_subrange_fit(psd.data(), 513, 0.05, 0.0, &fit), -1) << "no mean flow: no frozen turbulence";
}

// Velocities of a point whose flow-axes fluctuations are u' = a p, v' = c r, w' = b q with the
// period-3 patterns p = (-1, -1, 2), r = (0, 1, -1), q = (-1, 0, 1), a mean streamwise U and
// mean vertical W, turned by theta into the probe axes. Moments by hand over one period:
//   <p²> = 2, <p³> = 2, <p⁴> = 6; <q²> = 2/3, <q³> = 0, <q⁴> = 2/3; <r²> = 2/3;
//   <pq> = 1, <pr> = -1, <(pq)²> = 5/3.
TEST(FlowAxes, MomentsOfAPatternTurnedIntoTheProbeAxes) {
  const int n = 3000;
  const double U = 40.0, W = 0.5, a = 3.0, b = 1.5, c = 2.0, theta = 30.0 * M_PI / 180.0;
  const double p[3] = {-1, -1, 2}, r[3] = {0, 1, -1}, q[3] = {-1, 0, 1};
  std::vector<double> t(n), vx(n), vy(n), vz(n), work(n);
  for (int i = 0; i < n; ++i) {
    t[i] = 0.02 * i;
    double u = U + a * p[i % 3], v = c * r[i % 3];
    vx[i] = std::cos(theta) * u - std::sin(theta) * v;
    vy[i] = std::sin(theta) * u + std::cos(theta) * v;
    vz[i] = W + b * q[i % 3];
  }
  const double* const vel[3] = {vx.data(), vy.data(), vz.data()};
  FlowAxesStats s;
  flow_axes_statistics(t.data(), vel, n, work.data(), &s);
  const double tol = 1e-9;
  EXPECT_NEAR(s.theta, theta, tol);
  EXPECT_NEAR(s.u, U, tol);
  EXPECT_NEAR(s.sigma[0], a * std::sqrt(2.0), tol);
  EXPECT_NEAR(s.sigma[1], c * std::sqrt(2.0 / 3.0), tol);
  EXPECT_NEAR(s.sigma[2], b * std::sqrt(2.0 / 3.0), tol);
  EXPECT_NEAR(s.k, 0.5 * (2 * a * a + (2.0 / 3.0) * (b * b + c * c)), tol);
  EXPECT_NEAR(s.cov_uw, a * b, tol);
  EXPECT_NEAR(s.cov_uv, -a * c, tol);
  EXPECT_NEAR(s.skew_u, 2.0 / std::pow(2.0, 1.5), tol);
  EXPECT_NEAR(s.flat_u, 6.0 / 4.0, tol);
  EXPECT_NEAR(s.skew_w, 0.0, tol);
  EXPECT_NEAR(s.flat_w, (2.0 / 3.0) / (4.0 / 9.0), tol);
  // The biased R(1) = Σ_{i<n-1} p_i p_{i+1} / Σ p_i² = -2998/6000 (999 periods of products
  // 1, -2, -2 and the products 1, -2); R crosses zero at the fraction 1/(1 - R(1)) of the first
  // lag, T = dt/(2(1 - R(1))), about dt/3; n_eff = T_record/(2T) ≈ 4498 exceeds n, held at n.
  const double r1 = -2998.0 / 6000.0;
  EXPECT_NEAR(s.T_u, 0.02 / (2.0 * (1.0 - r1)), 1e-15);
  EXPECT_DOUBLE_EQ(s.n_eff, n);
  EXPECT_NEAR(s.se_u, a * std::sqrt(2.0) / std::sqrt(n), tol);
  EXPECT_NEAR(s.se_cov_uw, a * b * std::sqrt((5.0 / 3.0 - 1.0) / n), tol);
}

TEST(FlowAxes, StandardErrorsFromTheIntegralTimeScale) {
  // u' = A sin(2π i / P): R(k) = cos(2π k / P) (biased by 1 - k/n), first zero at P/4, so
  // T = P dt / (2π) up to the trapezoid and the bias (below 0.5 %).
  const int n = 20000;
  const double dt = 0.04, A = 2.0;
  struct Case {
    int period;
  };
  for (Case c : {Case{100}, Case{400}}) {
    std::vector<double> t(n), vx(n), vy(n, 0.0), vz(n), work(n);
    for (int i = 0; i < n; ++i) {
      t[i] = dt * i;
      vx[i] = 25.0 + A * std::sin(2.0 * M_PI * i / c.period);
      vz[i] = 0.3 * std::cos(2.0 * M_PI * i / c.period);
    }
    const double* const vel[3] = {vx.data(), vy.data(), vz.data()};
    FlowAxesStats s;
    flow_axes_statistics(t.data(), vel, n, work.data(), &s);
    double T = c.period * dt / (2.0 * M_PI);
    double neff = (n - 1) * dt / (2.0 * T);
    EXPECT_NEAR(s.T_u / T, 1.0, 0.005) << c.period;
    EXPECT_NEAR(s.n_eff / neff, 1.0, 0.005) << c.period;
    EXPECT_NEAR(s.se_u / (A / std::sqrt(2.0) / std::sqrt(neff)), 1.0, 0.005) << c.period;
  }
}

TEST(LogLaw, FitReturnsShearVelocityAndRoughness) {
  const double ustar = 5.0, z0 = 0.1;  // cm/s, cm
  auto law = [&](double z) { return ustar / KARMAN * std::log(z / z0); };
  struct Case {
    const char* what;
    std::vector<double> z;
    std::vector<double> wake;  // added to the law, point by point
    double depth;
    int used, all;
    double ustar, z0;  // expected; NaN z0 for a profile without shear
  };
  const Case cases[] = {
      {"four points below 0.2 h, the upper ones off the law", {2, 5, 10, 15, 30, 50, 80}, {0, 0, 0, 0, 4, 6, 9},
       100, 4, 0, ustar, z0},
      {"two points below 0.2 h: all points", {3, 8, 25, 40, 60}, {0, 0, 0, 0, 0}, 50, 5, 1, ustar, z0},
      {"no point below 0.2 h: all points", {12, 20, 30}, {0, 0, 0}, 40, 3, 1, ustar, z0},
  };
  for (const Case& c : cases) {
    std::vector<double> u;
    for (size_t i = 0; i < c.z.size(); ++i) u.push_back(law(c.z[i]) + c.wake[i]);
    LogLawFit fit;
    ASSERT_EQ(log_law_fit(c.z.data(), u.data(), static_cast<int>(u.size()), c.depth, &fit), 0) << c.what;
    EXPECT_EQ(fit.used, c.used) << c.what;
    EXPECT_EQ(fit.all_points, c.all) << c.what;
    EXPECT_NEAR(fit.ustar, c.ustar, 1e-9) << c.what;
    EXPECT_NEAR(fit.z0, c.z0, 1e-9) << c.what;
    EXPECT_NEAR(fit.r2, 1.0, 1e-12) << c.what;
  }
  // A profile without shear has no roughness length; one height cannot carry a line.
  const double zc[3] = {2, 5, 9}, uc[3] = {30, 30, 30};
  LogLawFit fit;
  ASSERT_EQ(log_law_fit(zc, uc, 3, 100, &fit), 0);
  EXPECT_EQ(fit.ustar, 0.0);
  EXPECT_TRUE(std::isnan(fit.z0) && std::isnan(fit.r2));
  EXPECT_EQ(log_law_fit(zc, uc, 1, 100, &fit), -1);
  EXPECT_TRUE(std::isnan(fit.ustar));
  EXPECT_DOUBLE_EQ(shear_velocity_stress(5.0), 2.5);  // 1000 kg/m³ · (0.05 m/s)²
}

TEST(Discharge, DepthAverageFollowsTheLogLawToTheBed) {
  // Points every cm of a log profile of depth 60 cm: the trapezoids above the lowest point and
  // the closed form below it together give the analytic depth average within 0.1 %.
  const double ustar = 4.0, z0 = 0.05, h = 60.0;
  std::vector<double> z, u;
  for (double zz = 3.0; zz <= 57.0; zz += 1.0) {
    z.push_back(zz);
    u.push_back(ustar / KARMAN * std::log(zz / z0));
  }
  LogLawFit fit;
  ASSERT_EQ(log_law_fit(z.data(), u.data(), static_cast<int>(z.size()), h, &fit), 0);
  int log_bed = -1;
  double ubar = depth_averaged_velocity(z.data(), u.data(), static_cast<int>(z.size()), h, &fit, &log_bed);
  // ∫_0^{57} (u*/κ) ln(z/z0) dz + u(57) · 3, divided by h.
  double exact = (ustar / KARMAN * (57.0 * std::log(57.0 / z0) - 57.0 + z0) + u.back() * 3.0) / h;
  EXPECT_EQ(log_bed, 1);
  EXPECT_NEAR(ubar / exact, 1.0, 1e-3);
  // Without a usable fit the lowest velocity is held down to the bed.
  LogLawFit none;
  none.ustar = none.z0 = NAN;
  const double z2[2] = {10, 30}, u2[2] = {20, 40};
  EXPECT_DOUBLE_EQ(depth_averaged_velocity(z2, u2, 2, 50, &none, &log_bed), (20 * 10 + 30 * 20 + 40 * 20) / 50.0);
  EXPECT_EQ(log_bed, 0);
}

TEST(Discharge, WettedAreaOfAnUnevenBedWithADryBank) {
  // Bed (0, 102) (2, 100) (4, 100.5) (6, 103), water at 101: wet from s = 1 to s = 4.4.
  // By hand: triangle 1·1/2 on [1, 2], trapezoid (1 + 0.5)/2 · 2 on [2, 4], triangle
  // 0.5 · 0.4 / 2 on [4, 4.4].
  SectionProfile p{};
  p.n = 4;
  const double s[4] = {0, 2, 4, 6}, e[4] = {102, 100, 100.5, 103};
  for (int i = 0; i < 4; ++i) p.station[i] = s[i], p.bed[i] = e[i];
  struct Case {
    double a, b, area;
  };
  const Case cases[] = {{0, 6, 2.1}, {1.5, 3, 0.375 + 0.875}, {5, 6, 0.0}, {-1, 0.5, 0.0}, {4.2, 9, 0.025}};
  for (const Case& c : cases) EXPECT_NEAR(wetted_area(&p, 101.0, c.a, c.b), c.area, 1e-12) << c.a << " .. " << c.b;
  double from[3], to[3];
  const double st[3] = {1.5, 2.5, 4.0};
  mid_section_panels(st, 3, 1.0, 4.4, from, to);
  EXPECT_DOUBLE_EQ(from[0], 1.0);
  EXPECT_DOUBLE_EQ(to[0], 2.0);
  EXPECT_DOUBLE_EQ(from[2], 3.25);
  EXPECT_DOUBLE_EQ(to[2], 4.4);
}

// A campaign of three lamellae in a rectangular channel 4 m wide and 1 m deep (the profile ends
// under water are its walls), velocities constant over each vertical.
struct RectangularChannel {
  TempDir tmp;
  std::string campaign, geometry, basedata;
  explicit RectangularChannel(double dy_l) {
    campaign = tmp.path + "/camp";
    mkdir(campaign.c_str(), 0755);
    geometry = tmp.path + "/prof.txt";
    write_file(geometry, "# rectangle\n101.5\n0.0 100.0\n4.0 100.0\n");
    basedata = campaign + "/Grunddaten.txt";
    char line[256];
    snprintf(line, sizeof line, "%s\t0.500000\t0.500000\t%f\t0.000000\t7.000000\n", campaign.c_str(), dy_l);
    write_file(basedata, line);
    const char* lamellae[3] = {"0_50", "1_50", "2_50"};
    const double speed[3] = {20.0, 30.0, 25.0};
    for (int l = 0; l < 3; ++l) {
      const double z[4] = {5, 20, 50, 85};
      for (int m = 0; m < 4; ++m) {
        double u = speed[l];
        fixture::write_mp(campaign, lamellae[l], m + 1, l + 1, z[m], 50, 0.04, [u](int i, double, double v[3]) {
          v[0] = u, v[1] = (i % 2) ? 0.5 : -0.5, v[2] = 0.0;
        });
      }
    }
  }
};

TEST(DischargeProgram, RectangularSectionGivesQExactly) {
  // Stations 1, 2, 3 m (dy_VP 0.5 + tape 0.5, 1.5, 2.5); panels [0, 1.5], [1.5, 2.5], [2.5, 4]
  // of 1 m depth. Q = 0.20·1.5 + 0.30·1 + 0.25·1.5 = 0.975 m³/s; with dy_L = 0.5 m the first
  // panel carries flow over 1 m only: 0.875 m³/s. The wetted area is 4 m² either way.
  struct Case {
    double dy_l, Q, first_area;
  };
  for (Case c : {Case{0.0, 0.975, 1.5}, Case{0.5, 0.875, 1.0}}) {
    RectangularChannel ch(c.dy_l);
    const std::string target = ch.tmp.path + "/q";
    auto r = run(bin("discharge"), {ch.campaign, ch.geometry, ch.basedata, target});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto summary = data_lines(target + ".discharge");
    ASSERT_EQ(summary.size(), 1u);
    ASSERT_EQ(summary[0].size(), 6u);
    EXPECT_NEAR(num(summary[0][0]), c.Q, 1e-12) << c.dy_l;
    EXPECT_NEAR(num(summary[0][1]), 4.0, 1e-12);
    EXPECT_NEAR(num(summary[0][2]), c.Q / 4.0, 1e-12);
    EXPECT_EQ(summary[0][5], "3");
    auto panels = data_lines(target + ".panels");
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0][0], "0_50");
    EXPECT_EQ(panels[0][1], "0.50");
    EXPECT_NEAR(num(panels[0][6]), c.first_area, 1e-12);
    EXPECT_NEAR(num(panels[1][7]), 30.0, 1e-12);
    EXPECT_EQ(panels[1][8], "0") << "a vertical without shear holds its lowest velocity down to the bed";
    EXPECT_EQ(testsupport::file_text(target + ".discharge").substr(0, 8), "# Q_m3/s");
  }
}

TEST(LogLawProgram, ShearVelocityPerLamellaFromTheCampaign) {
  // One vertical of depth 100 cm with vx on the log law u* = 3 cm/s, z0 = 0.2 cm at 2, 5, 10,
  // 15 cm and slower above (off the law, outside 0.2 h), and -<u'w'> = 9 cm²/s² at every point
  // (u' = ±3, w' = ∓3 alternating), so that the Reynolds stress profile extrapolates to
  // 0.9 N/m² and agrees with ρ u*² = 0.9 N/m²; k = 9 cm²/s² gives 0.19 ρ k = 0.171 N/m².
  TempDir tmp;
  const std::string campaign = tmp.path + "/c";
  mkdir(campaign.c_str(), 0755);
  const std::string geo = tmp.path + "/g.txt", base = campaign + "/Grunddaten.txt";
  write_file(geo, "102.0\n0.0 101.5\n1.0 100.0\n3.0 100.0\n4.0 101.5\n");
  write_file(base, campaign + "\t1.000000\t1.000000\t0.000000\t0.000000\t7.000000\n");
  const double z[6] = {2, 5, 10, 15, 40, 70};
  for (int m = 0; m < 6; ++m) {
    double u = 3.0 / KARMAN * std::log(z[m] / 0.2) - (m >= 4 ? 5.0 : 0.0);
    fixture::write_mp(campaign, "1_00", m + 1, 1, z[m], 400, 0.02, [u](int i, double, double v[3]) {
      double s = (i % 2) ? 3.0 : -3.0;
      v[0] = u + s, v[1] = 0.0, v[2] = -s;
    });
  }
  const std::string target = tmp.path + "/ll";
  auto r = run(bin("loglaw"), {campaign, geo, base, target});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = data_lines(target + ".loglaw");
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 11u);
  EXPECT_EQ(rows[0][0], "1_00");
  EXPECT_NEAR(num(rows[0][2]), 100.0, 1e-9);            // depth
  EXPECT_NEAR(num(rows[0][3]), 3.0, 2e-6);              // u*, the .mp files hold 6 decimals
  EXPECT_NEAR(num(rows[0][4]), 0.2, 1e-6);              // z0
  EXPECT_EQ(rows[0][6], "4");                           // points used
  EXPECT_EQ(rows[0][7], "0");                           // below 0.2 h only
  EXPECT_NEAR(num(rows[0][8]), 0.9, 1e-6);              // ρ u*²
  EXPECT_NEAR(num(rows[0][9]), 0.9, 1e-9);              // extrapolated -ρ<u'w'>
  EXPECT_NEAR(num(rows[0][10]), 0.19 * 0.1 * 9.0, 1e-9);  // 0.19 ρ k
}

TEST(SpectraProgram, DensityFilesIntegrateToTheVarianceAndDissipationIsTabled) {
  TempDir tmp;
  const std::string campaign = tmp.path + "/c";
  mkdir(campaign.c_str(), 0755);
  const double fs = 50.0, U = 30.0, eps = 10.0;
  const double level = KOLMOGOROV_C1 * std::pow(eps, 2.0 / 3.0) * std::pow(U / (2.0 * M_PI), 2.0 / 3.0);
  std::vector<double> up = record_with_density(8192, fs, [&](double f) { return level * std::pow(f < 0.5 ? 0.5 : f, -5.0 / 3.0); }, 4u);
  std::vector<double> wn = ar1(8192, 0.0, 1.0, 9u);  // white: no inertial band in any direction
  fixture::write_mp(campaign, "0_20", 1, 1, 10.0, 8192, 1.0 / fs, [&](int i, double, double v[3]) {
    v[0] = U + up[i], v[1] = 0.3 * wn[i], v[2] = 0.5 * wn[(i + 77) % 8192];
  });
  fixture::write_mp(campaign, "0_20", 2, 1, 20.0, 8192, 1.0 / fs, [&](int i, double, double v[3]) {
    v[0] = U + wn[i], v[1] = 0.0, v[2] = 0.0;
  });
  const std::string target = tmp.path + "/sp";
  auto r = run(bin("spectra"), {campaign, target});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = data_lines(target + ".eps");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 10u);
  EXPECT_NEAR(num(rows[0][4]) / 1e-3, 1.0, 0.1) << "eps in m²/s³";
  EXPECT_NEAR(num(rows[0][9]), U, 0.01);
  EXPECT_EQ(rows[1][4], "nan") << "white noise has no -5/3 band";
  EXPECT_EQ(rows[1][5], "nan");
  // The density file: header, 513 lines from 0 Hz in steps of fs/1024, and its integral the
  // variance of the record within the stated 2 %.
  const std::string psd = target + "_0_20_1.psd";
  EXPECT_EQ(testsupport::file_text(psd).substr(0, 42), "# f_Hz\tSxx_(cm/s)^2/Hz\tSyy_(cm/s)^2/Hz\tSzz");
  auto lines = data_lines(psd);
  ASSERT_EQ(lines.size(), 513u);
  EXPECT_NEAR(num(lines[1][0]), fs / 1024, 1e-9);
  EXPECT_NEAR(num(lines[512][0]), fs / 2, 1e-9);
  std::vector<double> vx(8192);
  for (int i = 0; i < 8192; ++i) vx[i] = U + up[i];
  // The file holds the samples with 6 decimals; the variance of the rounded record is the same
  // to far better than the tolerance.
  double integral = 0;
  for (auto& l : lines) integral += num(l[1]) * fs / 1024;
  EXPECT_NEAR(integral / variance_of(vx), 1.0, 0.02);
}

TEST(FlowAxesProgram, TableOfSixteenValuesWithPositiveNormalStresses) {
  TempDir tmp;
  const std::string campaign = tmp.path + "/c";
  mkdir(campaign.c_str(), 0755);
  // Flow along -y (θ = -90°): u' = ±2 alternating gives σ_u = 2 and ρσ_u² = 0.4 N/m².
  fixture::write_mp(campaign, "2_05", 3, 1, 12.5, 100, 0.04, [](int i, double, double v[3]) {
    double s = (i % 2) ? 2.0 : -2.0;
    v[0] = 0.0, v[1] = -(35.0 + s), v[2] = 0.0;
  });
  auto r = run(bin("flowaxes"), {campaign, tmp.path + "/fa"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = data_lines(tmp.path + "/fa.axes");
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 20u);
  EXPECT_EQ(rows[0][0], "2_05");
  EXPECT_EQ(rows[0][1], "3");
  EXPECT_NEAR(num(rows[0][4]), 35.0, 1e-9);   // u
  EXPECT_NEAR(num(rows[0][5]), 2.0, 1e-9);    // σ_u
  EXPECT_NEAR(num(rows[0][8]), 2.0, 1e-9);    // k = σ_u²/2
  EXPECT_NEAR(num(rows[0][9]), 0.4, 1e-9);    // ρ σ_u², positive
  EXPECT_EQ(rows[0][16], "nan") << "skewness of w without fluctuation";
}

TEST(TurbulencePrograms, CommandLines) {
  TempDir tmp;
  const std::string none = tmp.path + "/none";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string err;  // whole standard error
  };
  const Case cases[] = {
      {"spectra", {none}, 2, "spectra: wrong number of arguments; usage: spectra CAMPAIGN TARGET\n"},
      {"flowaxes", {"", "t"}, 2, "flowaxes: a path argument is empty; usage: flowaxes CAMPAIGN TARGET\n"},
      {"loglaw", {none, none, none}, 2,
       "loglaw: wrong number of arguments; usage: loglaw CAMPAIGN GEOMETRY BASEDATA TARGET\n"},
      {"spectra", {none, tmp.path + "/t"}, 1, "spectra: campaign directory " + none + " does not exist\n"},
      {"flowaxes", {none, tmp.path + "/t"}, 1, "flowaxes: campaign directory " + none + " does not exist\n"},
      {"discharge", {none, none, none, tmp.path + "/t"}, 1,
       "discharge: campaign directory " + none + " does not exist\n"},
      {"spectra", {"--version"}, 0, ""},
      {"discharge", {"--help"}, 0, ""},
  };
  for (const Case& c : cases) {
    auto r = run(bin(c.program), c.args);
    EXPECT_EQ(r.status, c.status) << c.program;
    EXPECT_EQ(r.err, c.err) << c.program;
  }
  // A bad line in a later point: nothing is written, not even the densities of the good point
  // read before it.
  const std::string bad = tmp.path + "/bad";
  mkdir(bad.c_str(), 0755);
  fixture::write_mp(bad, "0_10", 1, 1, 5.0, 64, 0.04, [](int i, double, double v[3]) {
    v[0] = 20 + (i % 3), v[1] = 0, v[2] = 0;
  });
  fixture::write_mp(bad, "0_10", 2, 1, 9.0, 64, 0.04, [](int, double, double v[3]) { v[0] = 20, v[1] = 0, v[2] = 0; });
  write_file(bad + "/0_10/2.mp", testsupport::file_text(bad + "/0_10/2.mp") + "0.5 1 9 x 0 0\n");
  for (const char* program : {"spectra", "flowaxes"}) {
    auto r = run(bin(program), {bad, tmp.path + "/s"});
    EXPECT_EQ(r.status, 1) << program;
    EXPECT_EQ(r.err, std::string(program) + ": " + bad +
                         "/0_10/2.mp line 65: expected six numbers (time, lamella, height, vx, vy, vz)\n");
  }
  EXPECT_FALSE(fixture::target_exists(tmp.path + "/s_0_10_1.psd"));
  EXPECT_FALSE(fixture::target_exists(tmp.path + "/s.eps"));
  EXPECT_FALSE(fixture::target_exists(tmp.path + "/s.axes"));

  // A geometry that does not hold the lamella: one line, status 1, no result file.
  RectangularChannel ch(0.0);
  write_file(ch.geometry, "101.5\n2.0 100.0\n4.0 100.0\n");
  auto r = run(bin("loglaw"), {ch.campaign, ch.geometry, ch.basedata, tmp.path + "/t"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "loglaw: lamella 0_50 (station 1.000 m) lies outside the profile\n");
  EXPECT_FALSE(fixture::target_exists(tmp.path + "/t.loglaw"));
}

}  // namespace
