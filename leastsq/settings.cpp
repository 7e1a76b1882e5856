// Settings of the iteration: the default values of IV and V (DFAULT) and the check of the
// settings the iteration depends on (PARCHK), whose failure is the stop code of the first
// setting out of its range.
#include <cmath>

#include "leastsq/iteration.hpp"
#include "leastsq/machine.hpp"
#include "leastsq/slots.hpp"

namespace leastsq {

// DFAULT: default values of IV and V (the settings of the iteration and its print switches).
void DFAULT(int* iv, double* v) {
  const double eps = mach_eps();
  const double tiny = mach_tiny();
  const double huge = mach_huge();
  iv[IV_REQ] = 12;
  iv[IV_COVPRT] = 1;
  iv[IV_COVREQ] = 1;
  iv[IV_DTYPE] = 1;
  iv[IV_MXFCAL] = 200;
  iv[IV_MXITER] = 150;
  iv[IV_OUTLEV] = 1;
  iv[IV_PARPRT] = 1;
  iv[IV_PRUNIT] = 6;
  iv[IV_SOLPRT] = 1;
  iv[IV_STATPR] = 1;
  iv[IV_X0PRT] = 1;
  iv[IV_INITS] = 0;
  (void)tiny;
  v[V_EPSLON] = 0.1;
  v[V_PHMNFC] = -0.1;
  v[V_PHMXFC] = 0.1;
  v[V_DECFAC] = 0.5;
  v[V_INCFAC] = 2.0;
  v[V_RDFCMN] = 0.1;
  v[V_RDFCMX] = 4.0;
  v[V_TUNER1] = 0.1;
  v[V_TUNER2] = 1e-4;
  v[V_TUNER3] = 0.75;
  v[V_TUNER4] = 0.5;
  v[V_TUNER5] = 0.75;
  v[V_AFCTOL] = (eps > 1e-10) ? eps * eps : 1e-20;
  double rf = std::pow(eps, 2.0 / 3.0);
  v[V_RFCTOL] = rf > 1e-10 ? rf : 1e-10;
  v[V_XCTOL] = std::sqrt(0.999 * eps);
  v[V_XFTOL] = 100.0 * eps;
  v[V_LMAX0] = 100.0;
  v[V_DLTFDJ] = std::sqrt(0.999 * eps);
  v[V_D0INIT] = 1.0;
  v[V_DINIT] = 0.0;
  v[V_JTINIT] = 1e-6;
  v[V_DLTFDC] = std::cbrt(eps);
  v[V_DFAC] = 0.6;
  v[V_RLIMIT] = std::sqrt(0.999 * huge);
  v[V_COSMIN] = (100.0 * eps > 1e-6) ? 100.0 * eps : 1e-6;
  v[V_DELTA0] = std::sqrt(0.999 * eps);
  v[V_FUZZ] = 1.5;
}

// PARCHK: the settings the iteration depends on.  Returns 0, or the stop code: 16 bad sizes,
// 18 INITS out of range, 19..45 the 1-based slot of the first V setting out of its range.
int PARCHK(int* iv, int n, int p, const double* v) {
  if (n < 1 || p < 1) return 16;
  if (iv[IV_INITS] < 0 || iv[IV_INITS] > 2) return 18;
  const double eps = mach_eps();
  struct Range { int slot; double lo, hi; };
  const Range ranges[] = {
      {V_EPSLON, 1e-10, 1.0 - 1e-10}, {V_PHMNFC, -1.0 + 1e-10, 0.0},
      {V_PHMXFC, 0.0, HUGE_VAL},          {V_DECFAC, 1e-10, 1.0 - 1e-10},
      {V_INCFAC, 1.0, HUGE_VAL},          {V_RDFCMN, 1e-10, 1.0},
      {V_RDFCMX, 1.0, HUGE_VAL},          {V_TUNER1, 1e-10, 1.0 - 1e-10},
      {V_TUNER2, 1e-10, 1.0 - 1e-10}, {V_TUNER3, 1e-10, 1.0 - 1e-10},
      {V_TUNER4, 0.0, 1.0},           {V_TUNER5, 0.0, 1.0},
      {V_AFCTOL, 0.0, 1.0},           {V_RFCTOL, eps, 1.0},
      {V_XCTOL, 0.0, 1.0},            {V_XFTOL, 0.0, 1.0},
      {V_LMAX0, 0.0, HUGE_VAL},          {V_DLTFDJ, 0.0, 1.0},
      {V_D0INIT, 0.0, HUGE_VAL},         {V_DINIT, -10.0, HUGE_VAL},
      {V_JTINIT, 0.0, HUGE_VAL},         {V_DLTFDC, 0.0, 1.0},
      {V_DFAC, 0.0, 1.0},             {V_RLIMIT, 1e-10, HUGE_VAL},
      {V_COSMIN, 0.0, 1.0},           {V_DELTA0, 0.0, 1.0},
      {V_FUZZ, 1e-10, HUGE_VAL},
  };
  for (const Range& r : ranges) {
    double x = v[r.slot];
    if (!(x >= r.lo && x <= r.hi)) return r.slot + 1;
  }
  return 0;
}

}  // namespace leastsq
