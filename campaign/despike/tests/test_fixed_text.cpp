// Tests of the fixed-notation writer and of the velocity and plot lines built from it: every
// byte must be the one the C library's printf writes for the same conversion, so each expected
// text here is made by snprintf itself.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fixed_text.hpp"
#include "spiko.hpp"

namespace {

std::string by_printf(double x, int decimals) {
  char buf[FIXED_TEXT_MAX + 8];
  snprintf(buf, sizeof buf, "%.*f", decimals, x);
  return buf;
}

std::string by_put_fixed(double x, int decimals) {
  char buf[FIXED_TEXT_MAX + 8];
  memset(buf, '#', sizeof buf);
  char* end = put_fixed(buf, x, decimals);
  return std::string(buf, end);
}

TEST(FixedText, HardCasesAsPrintfWritesThem) {
  struct Case {
    double x;
    int decimals;
    const char* why;
  } cases[] = {
      {0.0, 6, "zero"},
      {-0.0, 6, "negative zero keeps its sign"},
      {-1.0e-7, 6, "a negative value rounding to zero keeps its sign"},
      {1.0 / 128, 6, "exact tie 0.0078125: even last digit, down"},
      {3.0 / 128, 6, "exact tie 0.0234375: even last digit, up"},
      {0.125, 2, "exact tie at two decimals, down"},
      {0.375, 2, "exact tie at two decimals, up"},
      {-0.625, 2, "negative exact tie"},
      {2.5, 0, "tie without decimals: no point written"},
      {3.5, 0, "tie without decimals, up"},
      {0.015, 2, "not a tie in binary: 0.01499999..."},
      {0.9999995, 6, "carry into the units"},
      {999999.99999951, 6, "carry through every digit"},
      {0.02 + 0.04 * 749, 2, "a time stamp of the rewritten file"},
      {30.123456, 6, "an instrument field"},
      {-85.0000005, 6, "near a tie, below it in binary"},
      {1.0e22, 6, "largest exact power of ten"},
      {1.0e23, 6, "first inexact power of ten"},
      {DBL_MAX, 6, "309 digits before the point"},
      {-DBL_MAX, 17, "the longest text"},
      {DBL_MIN, 6, "smallest normal rounds to zero"},
      {5e-324, 17, "smallest subnormal"},
      {INFINITY, 6, "infinity"},
      {-INFINITY, 2, "negative infinity"},
      {NAN, 6, "NaN"},
      {-NAN, 6, "NaN with the sign bit"},
      {999999999.9999999, 2, "just below the bound of the integer rounding"},
      {1e9, 2, "at the bound"},
      {-0.0000005, 6, "near half a unit, negative"},
      {0.5e-9, 9, "near half a unit of the ninth decimal"},
      {7.0 / 1024, 9, "exact tie at nine decimals: 0.0068359375"},
      {1.0e-20, 9, "far below the last decimal"},
      {std::ldexp(1.0, -60), 6, "a tiny power of two"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(by_put_fixed(c.x, c.decimals), by_printf(c.x, c.decimals)) << c.why;
}

// Many values of the kinds a velocity file holds, and arbitrary bit patterns: a rounding rule
// that differs from printf's anywhere shows up here.
TEST(FixedText, AgreesWithPrintfOnManyValues) {
  uint64_t state = 0x9e3779b97f4a7c15u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int differences = 0;
  for (int k = 0; k < 250000 && differences < 5; k++) {
    uint64_t r = next();
    double x;
    switch (k % 5) {
      case 0:  // micro-units as read from six decimals, one ulp either way
        x = static_cast<double>(static_cast<int64_t>(r % 2000000000) - 1000000000) / 1e6;
        x = std::nextafter(x, (r >> 40) & 1 ? INFINITY : -INFINITY);
        break;
      case 1:  // halves of the last printed digit: the ties and their neighbours
        x = (static_cast<double>(r % 20000000) + 0.5) / 1e6;
        break;
      case 2: {  // any finite double with a moderate exponent
        uint64_t bits = (r & 0x800fffffffffffffu) | ((1023 - 40 + (r >> 52) % 80) << 52);
        memcpy(&x, &bits, sizeof x);
        break;
      }
      case 3:  // multiples of 1/128: every exact tie at two and at six decimals is one
        x = static_cast<double>(static_cast<int64_t>(r % (1ull << 40)) - (1ll << 39)) / 128.0;
        break;
      default:  // sums as the time stamps and the spline fills make them
        x = static_cast<double>(static_cast<float>(static_cast<double>(r % 100000) * 0.0137));
        break;
    }
    for (int decimals : {0, 2, 6, 9}) {
      std::string got = by_put_fixed(x, decimals), want = by_printf(x, decimals);
      if (got != want) {
        differences++;
        char shown[40];
        snprintf(shown, sizeof shown, "%.17g", x);
        ADD_FAILURE() << shown << " at " << decimals << " decimals: " << got << " instead of " << want;
      }
    }
  }
}

TEST(FixedText, IntegersAsPrintfWritesThem) {
  for (int k : {0, 7, -1, 10, 29999, -29999, INT_MAX, INT_MIN}) {
    char buf[16];
    char want[16];
    snprintf(want, sizeof want, "%i", k);
    EXPECT_EQ(std::string(buf, put_int(buf, k)), want) << k;
  }
}

TEST(FixedText, VelocityAndPlotLines) {
  struct Case {
    double t, vx, vy, vz;
    int j;
  } cases[] = {
      {0.02, 30.0, -2.5, 0.0, 1},
      {1199.98, -0.0000004, 1.0 / 128, -85.0000005, 29999},
      {0.06, 1e300, -1e-300, NAN, -3},
  };
  for (const Case& c : cases) {
    char want[2048], buf[2048];
    snprintf(want, sizeof want, "%.2lf\t%i\t%i\t%lf\t%lf\t%lf\n", c.t, 0, 0, c.vx, c.vy, c.vz);
    EXPECT_EQ(std::string(buf, spiko_velocity_line(buf, c.t, c.vx, c.vy, c.vz)), want);
    snprintf(want, sizeof want, "%i\t%lf\n", c.j, c.vy);
    EXPECT_EQ(std::string(buf, spiko_plot_line(buf, c.j, c.vy)), want);
  }
}

}  // namespace
