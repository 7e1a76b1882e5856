// Machine constants of double precision (D1MACH) and the three the engine asks for by name.
#include <cfloat>

#include "leastsq/checks.hpp"
#include "leastsq/machine.hpp"

namespace leastsq {

// Machine constants of double precision: 1 smallest positive magnitude, 2 largest magnitude,
// 3 smallest relative spacing (2^-53), 4 largest relative spacing (2^-52), 5 log10(2).
double D1MACH(int i) {
  switch (i) {
    case 1: return DBL_MIN;
    case 2: return DBL_MAX;
    case 3: return DBL_EPSILON / 2.0;
    case 4: return DBL_EPSILON;
    case 5: return 0.30102999566398119521;
    default:
      SETERR("D1MACH - I OUT OF BOUNDS", 24, 1, 2);
      return 0.0;
  }
}

double mach_eps() { return D1MACH(4); }
double mach_tiny() { return D1MACH(1); }
double mach_huge() { return D1MACH(2); }

}  // namespace leastsq
