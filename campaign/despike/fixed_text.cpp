// Fixed-notation numbers as printf writes them, without the format machinery of printf.
//
// std::to_chars with chars_format::fixed and a precision gives the exactly rounded decimal
// expansion of the binary value, ties to even, which is what glibc's printf gives in the default
// rounding mode; the tests compare the two over many values, ties and sign cases included.
#include "fixed_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

char* put_fixed(char* p, double x, int decimals) {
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
