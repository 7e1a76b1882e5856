// The value a number takes after being written with "%lf" (six decimals) and read back.
//
// With d the integer nearest to x * 10^6 (ties to even, as the formatted output rounds), the
// text holds the decimal d / 10^6 and reading it back gives the double nearest to d / 10^6. Both
// d and 10^6 are exact doubles when |d| < 2^53, and IEEE division is correctly rounded, so
// d / 1e6 is exactly the value read back. x * 10^6 is formed exactly as p + e (p the rounded
// product, e = fma(x, 10^6, -p) its exact error); only when the fraction lies too close to one
// half for this test, or x is very large, the text itself is made and read.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "spikoall.hpp"

double spikoall_round6(double x) {
  if (!(std::fabs(x) < 1e9)) {
    char text[512];
    snprintf(text, sizeof text, "%lf", x);
    return strtod(text, nullptr);
  }
  double p = x * 1e6;
  double e = std::fma(x, 1e6, -p);
  double d = std::nearbyint(p);  // |p| < 2^53: p - d is exact
  double r = (p - d) + e;        // fraction of the exact product, |r| <= 0.5 + |e|
  if (std::fabs(std::fabs(r) - 0.5) < 1e-6) {
    char text[64];
    snprintf(text, sizeof text, "%lf", x);
    return strtod(text, nullptr);
  }
  if (r > 0.5) d += 1.0;
  if (r < -0.5) d -= 1.0;
  if (d == 0.0) return std::signbit(x) ? -0.0 : 0.0;
  return d / 1e6;
}
