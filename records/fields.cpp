// Field converters.
//
// Writing a double: the magnitude is expanded to a fixed number of significant decimal digits,
// correctly rounded (17 digits, 16 for the fixed-point form), which gives a digit string
// 0.d1 d2 ... dn x 10^e. That string is then rounded half-up to the digits the field shows. The
// field is laid out by counting first (sign, integer digits, point, fraction, exponent); text
// that does not fit in w columns, even after dropping a leading "0" before the point, becomes w
// asterisks. The decimal point is always '.', whatever the locale.
//
// Reading a double: blanks are removed, the mantissa digits and the decimal exponent are
// collected (an implied point puts the last d digits behind the point), and the decimal number
// is converted with correct rounding to the nearest double.
#include "fields.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace records::fields {

namespace {

// A decimal digit string: value = 0.dig[0] dig[1] ... x 10^e; digits past n are zeros.
struct Dec {
  char dig[24];
  int n;
  int e;
  bool zero;
};

// Correctly rounded expansion of a > 0 (finite) to ndig significant digits.
void expand(double a, int ndig, Dec& x) {
  char buf[64];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific,
                                         ndig - 1);
  const char* q = buf;
  const char* end = r.ptr;
  int j = 0;
  x.dig[j++] = *q++;
  if (q < end && *q == '.') {
    q++;
    while (q < end && *q != 'e') x.dig[j++] = *q++;
  }
  q++;  // 'e'
  bool neg = *q == '-';
  q++;
  int ex = 0;
  while (q < end) ex = ex * 10 + (*q++ - '0');
  x.n = j;
  x.e = (neg ? -ex : ex) + 1;
  x.zero = false;
}

void set_zero(Dec& x) {
  x.n = 0;
  x.e = 0;
  x.zero = true;
}

// Rounds half-up to m significant digits (m may be 0 or negative: rounding above the first
// digit). A carry out of the first digit gives 1 followed by zeros one decade higher.
void round_sig(Dec& x, long m) {
  if (x.zero || m >= x.n) return;
  if (m < 0) {
    set_zero(x);
    return;
  }
  bool up = x.dig[m] >= '5';
  x.n = static_cast<int>(m);
  if (up) {
    int i = x.n - 1;
    while (i >= 0 && x.dig[i] == '9') {
      x.dig[i] = '0';
      i--;
    }
    if (i >= 0) {
      x.dig[i]++;
    } else {
      x.dig[0] = '1';
      for (int k = 1; k < x.n; k++) x.dig[k] = '0';
      if (x.n == 0) x.n = 1;
      x.e++;
    }
  }
  if (x.n == 0) set_zero(x);
}

char digit(const Dec& x, long j) { return (j >= 0 && j < x.n) ? x.dig[j] : '0'; }

void stars(char* dst, long w) { std::memset(dst, '*', static_cast<size_t>(w)); }

void blanks(char* dst, long w) {
  if (w > 0) std::memset(dst, ' ', static_cast<size_t>(w));
}

// Fixed-point text of the rounded digits x with d decimals, right-justified in w columns.
// Returns false (writing nothing) when it does not fit.
bool put_fixed(char* dst, long w, long d, bool neg, const Dec& x) {
  long intd = (!x.zero && x.e > 0) ? x.e : 0;
  bool sign = neg && !x.zero;
  bool lead0 = intd == 0;
  long len = (sign ? 1 : 0) + (lead0 ? 1 : intd) + 1 + d;
  if (len > w && lead0) {
    lead0 = false;
    len--;
  }
  if (len > w) return false;
  char* q = dst;
  blanks(q, w - len);
  q += w - len;
  if (sign) *q++ = '-';
  if (lead0) *q++ = '0';
  for (long j = 0; j < intd; j++) *q++ = digit(x, j);
  *q++ = '.';
  for (long i = 1; i <= d; i++) *q++ = digit(x, x.e - 1 + i);
  return true;
}

// Digits of |v| rounded to d decimals after scaling by 10^k (16-digit expansion).
void fixed_digits(double a, long d, long k, Dec& x) {
  if (a == 0) {
    set_zero(x);
    return;
  }
  expand(a, 16, x);
  x.e = static_cast<int>(x.e + k);
  round_sig(x, static_cast<long>(x.e) + d);
}

void write_f(char* dst, long w, long d, long k, double v) {
  Dec x;
  fixed_digits(std::fabs(v), d, k, x);
  if (!put_fixed(dst, w, d, std::signbit(v), x)) stars(dst, w);
}

void write_e(char* dst, long w, long d, long k, char letter, double v) {
  // k digits before the point (k > 0) or -k zeros after "0." (k <= 0): d+1 or d+k digits shown.
  if (k > d + 1 || k <= -d) {
    stars(dst, w);
    return;
  }
  long m = k > 0 ? d + 1 : d + k;
  double a = std::fabs(v);
  Dec x;
  if (a == 0) {
    set_zero(x);
  } else {
    expand(a, 17, x);
    round_sig(x, m);
  }
  long ex = x.zero ? 0 : x.e - k;
  long ax = ex < 0 ? -ex : ex;
  if (ax > 999) {
    stars(dst, w);
    return;
  }
  bool sign = std::signbit(v) && !x.zero;
  // The text begins with "0." when k <= 0, and under k = 1 for a value of zero: that zero is
  // the one dropped when the field is one column short.
  bool lead0 = k <= 0 || (k == 1 && x.zero);
  long len = (sign ? 1 : 0) + (k > 0 ? k : 1) + 1 + (k > 0 ? d - k + 1 : d) + 4;
  if (len > w && lead0) {
    lead0 = false;
    len--;
  }
  if (len > w) {
    stars(dst, w);
    return;
  }
  char* q = dst;
  blanks(q, w - len);
  q += w - len;
  if (sign) *q++ = '-';
  if (k > 0) {
    long j0 = 0;
    if (k == 1 && x.zero && !lead0) j0 = 1;
    for (long j = j0; j < k; j++) *q++ = digit(x, j);
    *q++ = '.';
    for (long j = k; j <= d; j++) *q++ = digit(x, j);
  } else {
    if (lead0) *q++ = '0';
    *q++ = '.';
    for (long j = 0; j < -k; j++) *q++ = '0';
    for (long j = 0; j < d + k; j++) *q++ = digit(x, j);
  }
  if (ax <= 99) {
    *q++ = letter;
    *q++ = ex < 0 ? '-' : '+';
    *q++ = static_cast<char>('0' + ax / 10);
    *q++ = static_cast<char>('0' + ax % 10);
  } else {
    *q++ = ex < 0 ? '-' : '+';
    *q++ = static_cast<char>('0' + ax / 100);
    *q++ = static_cast<char>('0' + ax / 10 % 10);
    *q++ = static_cast<char>('0' + ax % 10);
  }
}

// G: F form in w-4 columns plus 4 blanks when 0.1 <= |v| and the integer digits p (taken from
// the unrounded 17-digit expansion) are at most d; otherwise the E form. An F form that does
// not fit in its w-4 columns is w-4 asterisks, still followed by the 4 blanks.
void write_g(char* dst, long w, long d, long k, double v) {
  double a = std::fabs(v);
  if (a == 0) {
    write_e(dst, w, d, k, 'E', v);
    return;
  }
  Dec x17;
  expand(a, 17, x17);
  long p = x17.e;
  if (p < 0 || p > d) {
    write_e(dst, w, d, k, 'E', v);
    return;
  }
  long decimals = d - p;
  Dec x;
  fixed_digits(a, decimals, 0, x);
  if (!x.zero && x.e > p && decimals > 0) {
    decimals--;
    fixed_digits(a, decimals, 0, x);
  }
  if (w < 4) {
    stars(dst, w);
    return;
  }
  if (!put_fixed(dst, w - 4, decimals, std::signbit(v), x)) stars(dst, w - 4);
  blanks(dst + w - 4, 4);
}

void write_special(char* dst, long w, double v) {
  const char* t = std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
  long len = static_cast<long>(std::strlen(t));
  if (len > w) {
    stars(dst, w);
    return;
  }
  blanks(dst, w - len);
  std::memcpy(dst + w - len, t, static_cast<size_t>(len));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void write_int(char* dst, int w, int v) {
  long long a = v;
  bool neg = a < 0;
  if (neg) a = -a;
  char tmp[16];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + a % 10);
    a /= 10;
  } while (a != 0);
  int len = n + (neg ? 1 : 0);
  if (len > w) {
    stars(dst, w);
    return;
  }
  blanks(dst, w - len);
  char* q = dst + (w - len);
  if (neg) *q++ = '-';
  while (n > 0) *q++ = tmp[--n];
}

void write_real(char* dst, int w, int d, int k, NodeKind kind, double v) {
  if (!std::isfinite(v)) {
    write_special(dst, w, v);
    return;
  }
  switch (kind) {
    case NODE_F: write_f(dst, w, d, k, v); break;
    case NODE_E: write_e(dst, w, d, k, 'E', v); break;
    case NODE_D: write_e(dst, w, d, k, 'D', v); break;
    default: write_g(dst, w, d, k, v); break;
  }
}

void write_string(char* dst, int w, const char* s, int len) {
  if (len >= w) {
    std::memcpy(dst, s, static_cast<size_t>(w));
    return;
  }
  blanks(dst, w - len);
  std::memcpy(dst + (w - len), s, static_cast<size_t>(len));
}

int read_int(const char* p, int n, int* out) {
  int i = 0;
  while (i < n && p[i] == ' ') i++;
  bool neg = false;
  if (i < n && (p[i] == '+' || p[i] == '-')) {
    neg = p[i] == '-';
    i++;
  }
  long long v = 0;
  for (; i < n; i++) {
    char c = p[i];
    if (c == ' ') continue;
    if (!is_digit(c)) return ERR_CONVERSION;
    v = v * 10 + (c - '0');
    // A value outside the 32-bit range cannot be assigned: treated as a conversion error.
    if (v > 2147483648LL) return ERR_CONVERSION;
  }
  if (neg) v = -v;
  if (v > 2147483647LL) return ERR_CONVERSION;
  *out = static_cast<int>(v);
  return 0;
}

int read_real(const char* p, int n, int d, double* out) {
  // Significant digits kept; beyond them only "was anything nonzero dropped" matters for
  // correct rounding, which one extra nonzero digit preserves.
  constexpr int KEEP = 800;
  char dig[KEEP + 40];
  int nd = 0;
  long dropped_int = 0;  // digits before the point not kept
  long frac = 0;         // kept (or leading-zero) digits after the point
  bool sticky = false;
  bool point = false;
  bool neg = false;
  int i = 0;
  while (i < n && p[i] == ' ') i++;
  if (i < n && (p[i] == '+' || p[i] == '-')) {
    neg = p[i] == '-';
    i++;
  }
  for (; i < n; i++) {
    char c = p[i];
    if (c == ' ') continue;
    if (c == '.') {
      if (point) return ERR_CONVERSION;
      point = true;
      continue;
    }
    if (!is_digit(c)) break;
    if (nd == 0 && c == '0') {
      if (point) frac++;
      continue;
    }
    if (nd < KEEP) {
      dig[nd++] = c;
      if (point) frac++;
    } else {
      if (c != '0') sticky = true;
      if (!point) dropped_int++;
    }
  }
  long ex = 0;
  if (i < n) {
    char c = p[i];
    bool letter = c == 'E' || c == 'D' || c == 'e' || c == 'd';
    if (!letter && c != '+' && c != '-') return ERR_CONVERSION;
    if (letter) {
      i++;
      while (i < n && p[i] == ' ') i++;
    }
    bool eneg = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) {
      eneg = p[i] == '-';
      i++;
    }
    bool any = false;
    for (; i < n; i++) {
      char e = p[i];
      if (e == ' ') continue;
      if (!is_digit(e)) return ERR_CONVERSION;
      any = true;
      if (ex < 100000) ex = ex * 10 + (e - '0');
    }
    if (!any) return ERR_CONVERSION;
    if (eneg) ex = -ex;
  }
  if (nd == 0) {
    *out = neg ? -0.0 : 0.0;
    return 0;
  }
  long scale = ex + dropped_int - (point ? frac : d);
  if (sticky) {
    dig[nd++] = '1';
    scale--;
  }
  // The value is dig x 10^scale. Far outside the double range the answer is known at once.
  long magnitude = scale + nd;  // value < 10^magnitude, >= 10^(magnitude-1)
  double v;
  if (magnitude > 400) {
    v = HUGE_VAL;
  } else if (magnitude < -400) {
    v = 0.0;
  } else {
    char* q = dig + nd;
    *q++ = 'e';
    std::to_chars_result r = std::to_chars(q, dig + sizeof dig, scale);
    std::from_chars_result fr = std::from_chars(dig, r.ptr, v, std::chars_format::scientific);
    if (fr.ec == std::errc::result_out_of_range) v = magnitude > 0 ? HUGE_VAL : 0.0;
  }
  *out = neg ? -v : v;
  return 0;
}

}  // namespace records::fields
