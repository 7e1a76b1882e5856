// Machine constants of double precision, computed at run time.
#pragma once

namespace leastsq {

double mach_eps();    // relative machine precision 2^-52
double mach_tiny();   // smallest positive normalised double
double mach_huge();   // largest finite double
// 1 smallest positive magnitude, 2 largest magnitude, 3 smallest relative spacing (2^-53),
// 4 largest relative spacing (2^-52), 5 log10(2); any other argument is a fatal error.
double D1MACH(int i);

}  // namespace leastsq
