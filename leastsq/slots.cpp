// Layout of the arrays that follow the scalar slots of the real state vector V.
#include "leastsq/slots.hpp"

namespace leastsq {

VLayout nl_layout(int p, int n) {
  VLayout L;
  int tri = p * (p + 1) / 2;
  int o = V_FIXED_LEN;
  L.s = o; o += tri;
  L.lmat = o; o += tri;
  L.cmat = o; o += tri;
  int* vec[14] = {&L.g, &L.g0, &L.y, &L.jtol, &L.d0, &L.step, &L.best, &L.x0, &L.rd,
                  &L.qraux, &L.w1, &L.w2, &L.w3, &L.w4};
  for (int k = 0; k < 14; ++k) { *vec[k] = o; o += p; }
  L.rlstgd = o; o += n;
  L.qtr = o; o += n;
  L.d = o;   // = p(3p+31)/2 + 2n + 93 (0-based), i.e. IV(27) = p(3p+31)/2 + 2n + 94
  return L;
}

}  // namespace leastsq
