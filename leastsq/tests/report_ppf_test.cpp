// Percentage points of the normal and of Student's t distribution, and the not-computed test.
#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "leastsq/reports.hpp"

namespace {

using leastsq::PPFNML;
using leastsq::PPFT;

TEST(PercentagePoints, NormalAgainstTabulatedQuantiles) {
  // Quantiles of the standard normal distribution to 7 decimals (standard tables; the
  // approximation promises an absolute error below 1.5e-8).
  struct Case { double p, z; } cases[] = {
      {0.5, 0.0},           {0.975, 1.9599640},  {0.025, -1.9599640}, {0.9, 1.2815516},
      {0.999, 3.0902323},   {0.6, 0.2533471},    {1e-6, -4.7534243},
  };
  for (const auto& c : cases) EXPECT_NEAR(PPFNML(c.p), c.z, 1e-7) << "p = " << c.p;
  EXPECT_EQ(PPFNML(0.5), 0.0);
  EXPECT_EQ(PPFNML(0.2), -PPFNML(0.8)) << "the two tails are mirror images";
}

TEST(PercentagePoints, StudentTAgainstTheTTable) {
  // Two-sided 95 % (p = 0.975) and 90 % (p = 0.95) points from the common t table (4 decimals).
  // nu = 1, 2: closed forms; 3..6: expansion refined by Newton steps; >= 7: expansion alone.
  struct Case { double p; int nu; double t; } cases[] = {
      {0.975, 1, 12.7062}, {0.975, 2, 4.3027}, {0.975, 3, 3.1824}, {0.975, 4, 2.7764},
      {0.975, 5, 2.5706},  {0.975, 6, 2.4469}, {0.975, 7, 2.3646}, {0.975, 8, 2.3060},
      {0.975, 10, 2.2281}, {0.975, 20, 2.0860}, {0.975, 30, 2.0423}, {0.975, 120, 1.9799},
      {0.95, 1, 6.3138},   {0.95, 3, 2.3534},  {0.95, 5, 2.0150},  {0.95, 6, 1.9432},
      {0.025, 4, -2.7764}, {0.05, 10, -1.8125},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(PPFT(c.p, c.nu), c.t, 6e-5) << "p = " << c.p << " nu = " << c.nu;
}

TEST(PercentagePoints, StudentTNewtonBranchSolvesTheDistributionFunction) {
  // For nu = 3..6 the result must satisfy the closed-form distribution function to rounding:
  // F_3(t) = 1/2 + (theta + sin cos)/pi and F_4(t) = 1/2 + sin(theta)(1 + cos^2/2)/2 with
  // theta = atan(t/sqrt(nu)).
  const double pi = leastsq::GETPI();
  for (double p : {0.6, 0.9, 0.975, 0.995}) {
    const double t3 = PPFT(p, 3), th3 = std::atan(t3 / std::sqrt(3.0));
    EXPECT_NEAR(0.5 + (th3 + std::sin(th3) * std::cos(th3)) / pi, p, 1e-12) << p;
    const double t4 = PPFT(p, 4), th4 = std::atan(t4 / 2.0);
    const double c = std::cos(th4);
    EXPECT_NEAR(0.5 + std::sin(th4) * (1.0 + 0.5 * c * c) / 2.0, p, 1e-12) << p;
  }
}

TEST(PercentagePoints, NoDegreesOfFreedomGiveZero) {
  EXPECT_EQ(PPFT(0.975, 0), 0.0);
  EXPECT_EQ(PPFT(0.975, -3), 0.0);
}

TEST(PercentagePoints, NotComputedMarkerNeedsSignAndMagnitude) {
  struct Case { double v, m; bool is; } cases[] = {
      {DBL_MAX, DBL_MAX, true}, {-DBL_MAX, DBL_MAX, false}, {DBL_MAX, -DBL_MAX, false},
      {1.0, DBL_MAX, false},    {-2.5, -2.5, true},
  };
  for (const auto& c : cases) EXPECT_EQ(leastsq::MVCHK(c.v, c.m), c.is) << c.v << " " << c.m;
}

}  // namespace
