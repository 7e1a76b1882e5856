// Statistics of velocity records against hand calculations and analytic results.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "adv_stats.hpp"

namespace {

TEST(Covariance, HandComputedCases) {
  struct Case {
    std::vector<double> x, y;
    double mean_x, cov;
    const char* why;
  };
  const Case cases[] = {
      {{5, 5, 5, 5}, {1, 2, 3, 4}, 5.0, 0.0, "a constant velocity has no fluctuation"},
      // deviations -1.5 -0.5 0.5 1.5 of x; y = 2x: (2.25+0.25+0.25+2.25)*2/4 = 2.5
      {{1, 2, 3, 4}, {2, 4, 6, 8}, 2.5, 2.5, "fully correlated, population form 1/n"},
      {{1, 2, 3, 4}, {8, 6, 4, 2}, 2.5, -2.5, "anti-correlated"},
      // x' = (1,-1,1,-1), y' = (1,1,-1,-1): products 1 -1 -1 1, sum 0
      {{1, -1, 1, -1}, {1, 1, -1, -1}, 0.0, 0.0, "orthogonal fluctuations"},
  };
  for (const Case& c : cases) {
    int n = static_cast<int>(c.x.size());
    double mx = series_mean(c.x.data(), n), my = series_mean(c.y.data(), n);
    EXPECT_DOUBLE_EQ(mx, c.mean_x) << c.why;
    EXPECT_NEAR(series_covariance(c.x.data(), c.y.data(), n, mx, my), c.cov, 1e-15) << c.why;
  }
}

TEST(IntegralTimeScale, HandComputedShortSeries) {
  struct Case {
    std::vector<double> x;
    double dt, T;
    int zero_lag;
    const char* why;
  };
  const Case cases[] = {
      // R(1) = -3/4; the line from 1 to -3/4 crosses zero after 4/7 of the step: T = 1/2 * 4/7 dt
      {{1, -1, 1, -1}, 0.5, 0.5 * (2.0 / 7.0), 1, "alternating series"},
      // c0 = 10, lag 1: 2+0+0+2 = 4 -> 0.4, lag 2: 0-1+0 = -1 -> -0.1;
      // T = dt [ (1 + 0.4)/2 + 0.4/2 * 0.4/0.5 ] = 0.86 dt
      {{2, 1, 0, -1, -2}, 0.1, 0.086, 2, "ramp, crossing between lags 1 and 2"},
      // same ramp shifted by a mean of 7: the mean is removed first
      {{9, 8, 7, 6, 5}, 0.1, 0.086, 2, "mean removed before correlating"},
  };
  for (const Case& c : cases) {
    int n = static_cast<int>(c.x.size());
    double T = 0.0;
    int k = -1;
    EXPECT_EQ(integral_time_scale(c.x.data(), n, series_mean(c.x.data(), n), c.dt, &T, &k), 0) << c.why;
    EXPECT_NEAR(T, c.T, 1e-14) << c.why;
    EXPECT_EQ(k, c.zero_lag) << c.why;
    // The coefficients of the same lags give the same time scale.
    std::vector<double> r(k + 1);
    ASSERT_EQ(series_autocorrelation(c.x.data(), n, series_mean(c.x.data(), n), k, r.data()), 0);
    EXPECT_NEAR(time_scale_from_coefficients(r.data(), k, c.dt), c.T, 1e-14) << c.why;
  }
}

TEST(IntegralTimeScale, SineOfKnownPeriod) {
  // For u = A sin(2πt/P) the autocorrelation is cos(2πτ/P): first zero at P/4 and
  // T = ∫_0^{P/4} cos(2πτ/P) dτ = P/(2π). The biased estimator scales R(τ) by (1 - τ/record),
  // here below 0.25 %, the trapezoid rule adds O(dt²).
  struct Case {
    double period, dt;
    int n;
  };
  const Case cases[] = {{1.0, 0.01, 10000}, {2.0, 0.04, 10000}, {0.5, 0.02, 5000}};
  for (const Case& c : cases) {
    std::vector<double> u(c.n);
    for (int i = 0; i < c.n; ++i) u[i] = 12.0 + 3.0 * std::sin(2.0 * M_PI * i * c.dt / c.period);
    double T = 0.0;
    int k = 0;
    ASSERT_EQ(integral_time_scale(u.data(), c.n, series_mean(u.data(), c.n), c.dt, &T, &k), 0);
    EXPECT_NEAR(T, c.period / (2.0 * M_PI), 0.005 * c.period / (2.0 * M_PI)) << "period " << c.period;
    EXPECT_NEAR(k * c.dt, c.period / 4.0, 1.5 * c.dt) << "zero crossing at a quarter period";
  }
}

TEST(IntegralTimeScale, ConstantSeriesHasNoScale) {
  std::vector<double> u(50, 31.5);
  double T = 0.0;
  int k = 7;
  EXPECT_EQ(integral_time_scale(u.data(), 50, 31.5, 0.04, &T, &k), -1);
  EXPECT_TRUE(std::isnan(T));
  EXPECT_EQ(k, 0);
  std::vector<double> r(3, 5.0);
  EXPECT_EQ(series_autocorrelation(u.data(), 50, 31.5, 2, r.data()), -1);
  EXPECT_EQ(r[0], 5.0) << "coefficients stay untouched";
}

// The coefficients by Fourier transform against the direct lagged sums, lag by lag over the
// whole record: a transform padded too little would fold the products of large lags back onto
// small ones (circular instead of linear correlation), and a wrong scale would show at once.
TEST(Autocorrelation, TransformEqualsDirectSumsAtEveryLag) {
  struct Case {
    int n;
    double phi;  // AR(1) coefficient of the record
    const char* why;
  };
  const Case cases[] = {
      {2, 0.0, "shortest record with variance"},
      {3, 0.5, "odd length"},
      {17, -0.8, "alternating correlation"},
      {250, 0.95, "2n = 500 = 2^2 5^3, no padding beyond 2n"},
      {7919, 0.99, "prime length: 2n padded to the next 2^a 3^b 5^c"},
      {12000, 0.9999, "slowly decorrelating, crossing far out"},
  };
  for (const Case& c : cases) {
    std::vector<double> x(c.n);
    double v = 0.0;
    unsigned s = 2024u + static_cast<unsigned>(c.n);
    for (int i = 0; i < c.n; ++i) {
      s = s * 1664525u + 1013904223u;
      v = c.phi * v + ((s >> 8) / 16777216.0 - 0.5);
      x[i] = 25.0 + v;
    }
    double m = series_mean(x.data(), c.n);
    std::vector<double> direct(c.n), fft(c.n);
    ASSERT_EQ(series_autocorrelation_direct(x.data(), c.n, m, c.n - 1, direct.data()), 0) << c.why;
    ASSERT_EQ(series_autocorrelation(x.data(), c.n, m, c.n - 1, fft.data()), 0) << c.why;
    double worst = 0.0;
    int worst_k = 0;
    for (int k = 0; k < c.n; ++k) {
      double d = std::fabs(fft[k] - direct[k]);
      if (d > worst) {
        worst = d;
        worst_k = k;
      }
    }
    // |R| <= 1; the transform's rounding error is a few ε · log2 N relative to R(0).
    EXPECT_LT(worst, 1e-13) << c.why << ": worst at lag " << worst_k;
    EXPECT_EQ(fft[0], 1.0) << c.why;
    double Td = 0, Tf = 0;
    int kd = -1, kf = -2;
    EXPECT_EQ(integral_time_scale_direct(x.data(), c.n, m, 0.02, &Td, &kd), 0) << c.why;
    EXPECT_EQ(integral_time_scale(x.data(), c.n, m, 0.02, &Tf, &kf), 0) << c.why;
    EXPECT_EQ(kf, kd) << c.why;
    EXPECT_NEAR(Tf, Td, 1e-12 * Td) << c.why;
  }
}

TEST(RotateCovariance, MatchesRotatedSeries) {
  // Build three correlated series, turn the horizontal axes by hand and compare the covariance
  // of the turned series with the turned covariance matrix.
  const int n = 400;
  std::vector<double> u(n), v(n), w(n);
  for (int i = 0; i < n; ++i) {
    double s = std::sin(0.37 * i), c = std::cos(0.11 * i);
    u[i] = 40.0 + 3.0 * s + 0.5 * c;
    v[i] = 10.0 - 1.0 * s + 2.0 * c;
    w[i] = 0.3 * s - 0.8 * c;
  }
  const double* const comp[3] = {u.data(), v.data(), w.data()};
  double m[3] = {series_mean(u.data(), n), series_mean(v.data(), n), series_mean(w.data(), n)};
  double c[3][3];
  covariance_matrix(comp, n, m, c);
  for (double theta : {0.0, M_PI / 6.0, std::atan2(m[1], m[0]), -2.0, M_PI / 2.0}) {
    std::vector<double> ur(n), vr(n);
    for (int i = 0; i < n; ++i) {
      ur[i] = u[i] * std::cos(theta) + v[i] * std::sin(theta);
      vr[i] = -u[i] * std::sin(theta) + v[i] * std::cos(theta);
    }
    const double* const rot[3] = {ur.data(), vr.data(), w.data()};
    double mr[3] = {series_mean(ur.data(), n), series_mean(vr.data(), n), m[2]};
    double direct[3][3], turned[3][3];
    covariance_matrix(rot, n, mr, direct);
    rotate_covariance(c, theta, turned);
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) EXPECT_NEAR(turned[a][b], direct[a][b], 1e-10) << theta << " " << a << b;
    }
  }
}

TEST(RotateCovariance, QuarterTurnSwapsAxes) {
  // x' = y, y' = -x: C'xx = Cyy, C'yy = Cxx, C'xy = -Cxy, C'xz = Cyz, C'yz = -Cxz.
  double c[3][3] = {{4, 1, 2}, {1, 9, 3}, {2, 3, 16}};
  double q[3][3];
  rotate_covariance(c, M_PI / 2.0, q);
  EXPECT_NEAR(q[0][0], 9, 1e-14);
  EXPECT_NEAR(q[1][1], 4, 1e-14);
  EXPECT_NEAR(q[0][1], -1, 1e-14);
  EXPECT_NEAR(q[0][2], 3, 1e-14);
  EXPECT_NEAR(q[1][2], -2, 1e-14);
  EXPECT_NEAR(q[2][2], 16, 1e-14);
}

TEST(ReynoldsStress, UnitsAndSign) {
  // -ρ u'v' with ρ = 1000 kg/m³ and 10 cm²/s² = 1e-3 m²/s²: -1 N/m².
  EXPECT_DOUBLE_EQ(reynolds_stress(10.0), -1.0);
  EXPECT_DOUBLE_EQ(reynolds_stress(-2.5), 0.25);
  EXPECT_DOUBLE_EQ(reynolds_stress(0.0), 0.0);
}

}  // namespace
