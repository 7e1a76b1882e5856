// Percentage points for the confidence limits of the final report.
//
// Normal: z(p) with Phi(z) = p, from the rational approximation of Odeh and Evans,
//   q = min(p, 1-p),  y = sqrt(-2 ln q),  z = y + P(y)/Q(y),
// with quartic P and Q; the sign is negative for p < 1/2.  Absolute error below 1.5e-8 for
// 1e-20 < q <= 1/2.
//
// Student's t: t(p, nu) with F_nu(t) = p.
//   nu = 1: t = -cos(pi p)/sin(pi p) (Cauchy);
//   nu = 2: t = (2p-1) / sqrt(2 p (1-p));
//   nu >= 3: the Cornish-Fisher expansion of t in z = z(p) to the order nu^-4 (Abramowitz and
//   Stegun 26.7.5); for nu = 3..6 four Newton steps on theta = atan(t/sqrt(nu)) with the
//   closed forms of the distribution function,
//     nu = 3: theta + sin(theta)cos(theta)                   = pi (p - 1/2)
//     nu = 4: sin(theta)(1 + cos^2/2)                          = 2 (p - 1/2)
//     nu = 5: theta + sin(theta)(cos + 2/3 cos^3)              = pi (p - 1/2)
//     nu = 6: sin(theta)(1 + cos^2/2 + 3/8 cos^4)              = 2 (p - 1/2)
//   whose derivatives in theta are 2cos^2, 1.5cos^3, 8/3 cos^4 and 1.875cos^5.
#include <cmath>

#include "leastsq/reports.hpp"

namespace leastsq {

double GETPI() { return 3.14159265358979323846264338327950; }

bool MVCHK(double value, double marker) {
  return std::signbit(value) == std::signbit(marker) && std::fabs(value) == std::fabs(marker);
}

double PPFNML(double p) {
  if (p == 0.5) return 0.0;
  const double p0 = -0.322232431088, p1 = -1.0, p2 = -0.342242088547, p3 = -0.0204231210245,
               p4 = -0.453642210148e-4;
  const double q0 = 0.0993484626060, q1 = 0.588581570495, q2 = 0.531103462366,
               q3 = 0.103537752850, q4 = 0.38560700634e-2;
  const double q = p < 0.5 ? p : 1.0 - p;
  const double y = std::sqrt(-2.0 * std::log(q));
  const double num = (((p4 * y + p3) * y + p2) * y + p1) * y + p0;
  const double den = (((q4 * y + q3) * y + q2) * y + q1) * y + q0;
  const double z = y + num / den;
  return p < 0.5 ? -z : z;
}

double PPFT(double p, int nu) {
  if (nu <= 0) return 0.0;
  const double pi = GETPI();
  if (nu == 1) return -std::cos(pi * p) / std::sin(pi * p);
  if (nu == 2) return (2.0 * p - 1.0) * (1.0 / std::sqrt(2.0)) / std::sqrt(p * (1.0 - p));

  const double z = PPFNML(p);
  const double z2 = z * z;
  const double z3 = z2 * z, z5 = z3 * z2, z7 = z5 * z2, z9 = z7 * z2;
  const double df = nu;
  double t = z + (z3 + z) / (4.0 * df) + (5.0 * z5 + 16.0 * z3 + 3.0 * z) / (96.0 * df * df) +
             (3.0 * z7 + 19.0 * z5 + 17.0 * z3 - 15.0 * z) / (384.0 * df * df * df) +
             (79.0 * z9 + 776.0 * z7 + 1482.0 * z5 - 1920.0 * z3 - 945.0 * z) /
                 (92160.0 * df * df * df * df);
  if (nu >= 7) return t;

  const double sq = std::sqrt(df);
  double th = std::atan(t / sq);
  for (int it = 0; it < 4; ++it) {
    const double s = std::sin(th), c = std::cos(th);
    double fun = 0.0, der = 1.0;
    switch (nu) {
      case 3:
        fun = th + s * c - pi * (p - 0.5);
        der = 2.0 * c * c;
        break;
      case 4:
        fun = s * (1.0 + 0.5 * c * c) - 2.0 * (p - 0.5);
        der = 1.5 * c * c * c;
        break;
      case 5:
        fun = th + s * (c + (2.0 / 3.0) * c * c * c) - pi * (p - 0.5);
        der = (8.0 / 3.0) * c * c * c * c;
        break;
      default:  // 6
        fun = s * (1.0 + 0.5 * c * c + 0.375 * c * c * c * c) - 2.0 * (p - 0.5);
        der = 1.875 * c * c * c * c * c;
        break;
    }
    th = th - fun / der;
  }
  return sq * std::tan(th);
}

}  // namespace leastsq
