// Fuzz target: NLSWC with arbitrary controls (sizes, workspace length, fixed flags, weights,
// steps, scales, limits, covariance choice, print controls) and a model whose values may turn
// infinite, NaN or into the invalid-parameter markers in regions of the parameter space.  The
// engine must return every time without reading or writing outside the arrays it was given.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

#include "leastsq/nlswc.hpp"

namespace {

// Turns the fuzz input into settings one byte at a time. Once the input runs out every read yields
// 0, so an input of any length, even an empty one, gives a complete and repeatable case.
struct Bytes {
  const uint8_t* p;
  size_t n, at;
  int next() { return at < n ? p[at++] : 0; }
  // Both ends are included, and hi must not be below lo. One byte covers at most 256 different
  // values.
  int signed_small(int lo, int hi) { return lo + next() % (hi - lo + 1); }
  double value() {
    static const double table[16] = {0.0, 1.0, -1.0, 0.5, 2.0, 10.0, -3.0, 1e-8,
                                     1e8, 100.0, 0.1, -0.25, 7.0, 1e-300, 1e300, 3.0};
    return table[next() % 16];
  }
};

}  // namespace

// The order of the reads below is the input format: inserting or moving one changes what saved
// inputs mean.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes b{data, size, 0};
  const int n = b.signed_small(-1, 12);
  const int npar = b.signed_small(-1, 5);
  const int m = b.signed_small(0, 2);
  const int ixm = n + b.signed_small(-1, 2);
  const int ldsel = b.next();
  // The range -5..250 has exactly 256 values, so one byte reaches each of them.
  const int ldstak = (ldsel < 64) ? b.signed_small(-5, 250) : (ldsel < 128 ? 600 : 5000);
  const int mit = b.signed_small(-1, 8);
  const int ivaprx = b.signed_small(-1, 8);
  static const int nprts[4] = {0, 10000, 11000, -1};
  const int nprt = nprts[b.next() % 4];
  const int poison = b.next() % 5;   // 0 none, 1 inf, 2 NaN, 3 marker values, 4 huge

  const int cap_n = 16, cap_p = 8;
  // At least one row even when n and ixm are zero or negative, which keeps the size of xm
  // positive.
  const int rows = (ixm > n ? ixm : n) > 0 ? (ixm > n ? ixm : n) : 1;
  std::vector<double> y(cap_n), wt(cap_n), res(cap_n), xm((size_t)rows * 3 + cap_n);
  std::vector<double> par(cap_p), stp(cap_p), scale(cap_p);
  std::vector<int> ifixed(cap_p);
  for (int i = 0; i < cap_n; ++i) {
    y[i] = b.value();
    // The second byte is read only when the first is not a multiple of 7, so the bytes used per
    // row vary.
    wt[i] = (b.next() % 7 == 0) ? -1.0 : ((b.next() % 5 == 0) ? 0.0 : 1.0);
  }
  for (double& v : xm) v = b.value();
  bool all_free = b.next() % 2;
  for (int k = 0; k < cap_p; ++k) {
    par[k] = b.value();
    ifixed[k] = (b.next() % 4 == 0) ? 1 : 0;
    stp[k] = (b.next() % 3 == 0) ? 0.0 : 1e-6 * (1 + k);
    scale[k] = (b.next() % 3 == 0) ? 0.0 : b.value();
  }
  if (all_free) ifixed[0] = -1;
  if (b.next() % 2) stp[0] = 0.0;
  const double stopss = b.value(), stopp = b.value(), delta = b.value();
  const double threshold = b.value();

  int calls = 0;
  leastsq::ModelFunction f = [&](double* p, int np, const double* x, int nn, int mm, int ld,
                                 double* pv, double*) {
    ++calls;
    double s = 0.0;
    for (int k = 0; k < np; ++k) s += p[k] * (k + 1);
    // With parameters (1, 2) the sum is 1 + 4 = 5, so a threshold of 3 spoils every row of that
    // call. A NaN sum compares false and leaves the values alone.
    bool bad = poison != 0 && s > threshold;
    for (int i = 0; i < nn; ++i) {
      double xi = mm > 0 ? x[i] : 1.0;
      if (mm > 1) xi += x[i + ld];
      double t = 0.0;
      // Horner's rule with p[0] on the highest power: p = (2, 3) at xi = 10 gives 23.
      for (int k = 0; k < np; ++k) t = t * xi + p[k];
      // Makes the model nonlinear; a negative xi can overflow this to infinity even when poison is
      // 0.
      if (np > 1) t += std::exp(-std::fabs(p[np - 1]) * xi);
      if (bad) {
        switch (poison) {
          case 1: t = std::numeric_limits<double>::infinity(); break;
          case 2: t = std::numeric_limits<double>::quiet_NaN(); break;
          case 3: t = -9999999.99; break;
          // Finite, but its square overflows a double.
          default: t = 1e200; break;
        }
      }
      pv[i] = t;
    }
  };
  // Collects the printed report in memory.
  std::ostringstream report;
  leastsq::NLSWC(y.data(), wt.data(), xm.data(), n, m, ixm, f, par.data(), npar, res.data(),
                 ldstak, ifixed.data(), stp.data(), mit, stopss, stopp, scale.data(), delta,
                 ivaprx, nprt, report);
  (void)leastsq::errchk_code();
  return 0;
}
