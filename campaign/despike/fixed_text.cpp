// Fixed-notation numbers as printf writes them, without the format machinery of printf.
//
// The numbers of a velocity file (|x| < 1e9, at most 9 decimals) are rounded exactly in integer
// arithmetic: |x| = M * 2^-t with the 53-bit integer M of its bits, so |x| * 10^d = M * 10^d / 2^t;
// M * 10^d < 2^83 is held in 128 bits, the quotient by 2^t is the rounded-down
// result and the remainder against 2^(t-1) decides the rounding (up above half, to even at
// exactly half). Every other finite value goes to std::to_chars with chars_format::fixed and a
// precision, which gives the same exactly rounded expansion, ties to even. This is what glibc's
// printf gives in the default rounding mode; the tests compare them over many values, ties and
// sign cases included.
#include "fixed_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t POW10[10] = {1,      10,      100,      1000,      10000,
                                100000, 1000000, 10000000, 100000000, 1000000000};

// a * 10^decimals rounded to an integer, ties to even, for 0 <= a < 1e9, decimals <= 9.
uint64_t scaled_rounded(double a, int decimals) {
  uint64_t bits;
  memcpy(&bits, &a, sizeof bits);
  int biased = static_cast<int>(bits >> 52);  // the sign bit is clear
  if (biased == 0) return 0;  // zero or subnormal: far below half a unit of the ninth decimal
  uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);  // a = m * 2^-t
  int t = 1075 - biased;  // t >= 23 since a < 2^30
  if (t > 100) return 0;  // a < 2^-47: below half a unit of the ninth decimal
  unsigned __int128 n = static_cast<unsigned __int128>(m) * POW10[decimals];  // < 2^83
  uint64_t q = static_cast<uint64_t>(n >> t);
  unsigned __int128 rem = n & ((static_cast<unsigned __int128>(1) << t) - 1);
  unsigned __int128 half = static_cast<unsigned __int128>(1) << (t - 1);
  if (rem > half || (rem == half && (q & 1))) q++;
  return q;
}

// The rounded value q = a * 10^D as "whole.fraction" with D decimals (D a constant, so the
// divisions are multiplications).
template <int D>
char* put_scaled(char* p, uint64_t q) {
  uint64_t whole = q / POW10[D], frac = q % POW10[D];
  p = std::to_chars(p, p + 20, whole).ptr;
  if (D == 0) return p;
  *p++ = '.';
  for (int k = D - 1; k >= 0; k--) {
    p[k] = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  return p + D;
}

char* put_scaled(char* p, uint64_t q, int decimals) {
  switch (decimals) {
    case 0: return put_scaled<0>(p, q);
    case 1: return put_scaled<1>(p, q);
    case 2: return put_scaled<2>(p, q);
    case 3: return put_scaled<3>(p, q);
    case 4: return put_scaled<4>(p, q);
    case 5: return put_scaled<5>(p, q);
    case 6: return put_scaled<6>(p, q);
    case 7: return put_scaled<7>(p, q);
    case 8: return put_scaled<8>(p, q);
    default: return put_scaled<9>(p, q);
  }
}

}  // namespace

char* put_fixed(char* p, double x, int decimals) {
  if (decimals <= 9 && std::fabs(x) < 1e9) {
    if (std::signbit(x)) *p++ = '-';  // also -0 and what rounds to zero, as printf writes
    return put_scaled(p, scaled_rounded(std::fabs(x), decimals), decimals);
  }
  if (!std::isfinite(x)) {
    char buf[16];
    int len = snprintf(buf, sizeof buf, "%.*f", decimals, x);
    memcpy(p, buf, static_cast<size_t>(len));
    return p + len;
  }
  // The buffer bound holds every finite double, so to_chars cannot run out of room.
  return std::to_chars(p, p + FIXED_TEXT_MAX, x, std::chars_format::fixed, decimals).ptr;
}

char* put_int(char* p, int k) { return std::to_chars(p, p + 11, k).ptr; }
