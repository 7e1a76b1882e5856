// Reading numbers out of text lines with std::from_chars, by the field rules of scanf and the
// end rule of strtod.  The scanner finds the extent of the number and gathers its decimal
// digits; a number m 10^p with m and 10^|p| exact is one rounded operation, the other decimal
// numbers go to from_chars, the rare forms to strtod in the C locale.
#include "number_text.hpp"

#include <charconv>
#include <cerrno>
#include <climits>
#include <limits>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace {

// NUMBER_RARE: hexadecimal or infinity, converted by strtod; NUMBER_NAN: "nan", "nan(chars)".
enum NumberKind { NUMBER_NONE, NUMBER_DECIMAL, NUMBER_RARE, NUMBER_NAN };

// The extent of one number found by the scanner.
struct Extent {
  NumberKind kind;
  const char* begin;   // first character of the number (its sign)
  const char* digits;  // after the sign: where from_chars starts (a '-' sign is kept with it)
  const char* value_end;  // end of the characters that make the value
  const char* field_end;  // end of the scanf field (value_end plus a dangling exponent)
  // decimal numbers: the digits as an integer m and the power of ten p, value = m 10^p
  // (exact = false when m did not fit or p is far out of range)
  unsigned long long mantissa;
  int power;
  bool exact;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether p starts with the lower-case word w in any case.
bool word_at(const char* p, const char* w) {
  for (; *w; ++p, ++w)
    if (lower(*p) != *w) return false;
  return true;
}

locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Finds the number starting at p (after the white space).  A failed scan has kind NUMBER_NONE
// and, by the end rule, value_end at the first character scanned (no number).
Extent scan_extent(const char* p) {
  Extent x{NUMBER_NONE, p, p, p, p, 0, 0, false};
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  x.digits = (*p == '+') ? q : p;
  if (word_at(q, "inf")) {
    x.kind = NUMBER_RARE;
    x.value_end = q + (word_at(q, "infinity") ? 8 : 3);
    x.field_end = x.value_end;
    // scanf, having begun "infinity", fails on a part of it ("infin"); strtod reads "inf".
    if (x.value_end == q + 3 && lower(q[3]) == 'i') x.field_end = nullptr;
    return x;
  }
  if (word_at(q, "nan")) {
    // strtod also reads a following "(chars)"; scanf's field ends after "nan" and its value is
    // the NaN without payload.
    x.kind = NUMBER_NAN;
    x.value_end = q + 3;
    if (*x.value_end == '(') {
      const char* c = x.value_end + 1;
      while ((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
             *c == '_')
        ++c;
      if (*c == ')') x.value_end = c + 1;
    }
    x.field_end = q + 3;
    return x;
  }
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
    const char* h = q + 2;
    bool any = false;
    bool point = false;
    while (is_hex(*h)) { ++h; any = true; }
    if (*h == '.') {
      ++h;
      point = true;
      while (is_hex(*h)) { ++h; any = true; }
    }
    if (!any) {
      // "0x" without a digit: strtod reads the 0; scanf's field "0x" is no number, but its
      // field "0x." is the number 0.
      x.kind = NUMBER_DECIMAL;
      x.value_end = q + 1;
      x.field_end = point ? h : nullptr;
      return x;
    }
    x.kind = NUMBER_RARE;
    x.value_end = h;
    x.field_end = h;
    if (*h == 'p' || *h == 'P') {
      const char* e = h + 1;
      if (*e == '+' || *e == '-') ++e;
      if (is_digit(*e)) {
        while (is_digit(*e)) ++e;
        x.value_end = e;
      }
      x.field_end = e;  // scanf takes a dangling binary exponent into the field
    }
    return x;
  }
  // The digits are gathered into m while it stays below 10^19 (it fits 64 bits); the power of
  // ten counts the digits after the point and the exponent.
  constexpr unsigned long long kMantissaLimit = 1000000000000000000ull;  // 10^18
  const char* d = q;
  bool any = false;
  bool fits = true;
  unsigned long long m = 0;
  int power = 0;
  while (is_digit(*d)) {
    if (m < kMantissaLimit) m = m * 10 + static_cast<unsigned>(*d - '0'); else fits = false;
    ++d;
    any = true;
  }
  if (*d == '.') {
    ++d;
    while (is_digit(*d)) {
      if (m < kMantissaLimit) {
        m = m * 10 + static_cast<unsigned>(*d - '0');
        --power;
      } else {
        fits = false;
      }
      ++d;
      any = true;
    }
  }
  if (!any) return x;
  x.kind = NUMBER_DECIMAL;
  x.value_end = d;
  x.field_end = d;
  if (*d == 'e' || *d == 'E') {
    const char* e = d + 1;
    bool negative = false;
    if (*e == '+' || *e == '-') negative = *e++ == '-';
    if (is_digit(*e)) {
      int ev = 0;
      while (is_digit(*e)) {
        if (ev < 100000) ev = ev * 10 + (*e - '0');
        ++e;
      }
      power += negative ? -ev : ev;
      x.value_end = e;
    }
    x.field_end = e;  // scanf takes a dangling exponent into the field
  }
  x.mantissa = m;
  x.power = power;
  x.exact = fits;
  return x;
}

// Exact powers of ten: 10^0 .. 10^22 are exact doubles, 10^0 .. 10^10 exact floats.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The value m 10^p in one correctly rounded operation, when m and 10^|p| are both exact in T
// (m <= 2^53 and |p| <= 22 for double, m <= 2^24 and |p| <= 10 for float): the product or
// quotient of two exact numbers is rounded once, so it is the correctly rounded value of the
// decimal number, the one strtod gives.  Returns false when the number is not of that kind.
template <class T>
bool exact_value(const Extent& x, T* out) {
  constexpr bool is_float = sizeof(T) == sizeof(float);
  constexpr unsigned long long max_m = is_float ? (1ull << 24) : (1ull << 53);
  constexpr int max_p = is_float ? 10 : 22;
  if (!x.exact || x.mantissa > max_m || x.power < -max_p || x.power > max_p) return false;
  const T m = static_cast<T>(x.mantissa);
  const T scale = is_float ? static_cast<T>(kPow10f[x.power < 0 ? -x.power : x.power])
                           : static_cast<T>(kPow10[x.power < 0 ? -x.power : x.power]);
  const T v = x.power < 0 ? m / scale : m * scale;
  *out = *x.begin == '-' ? -v : v;
  return true;
}

// Converts an extent of kind NUMBER_DECIMAL or NUMBER_RARE; returns the end strtod reports.
template <class T>
const char* convert(const Extent& x, T* out) {
  if (x.kind == NUMBER_DECIMAL) {
    if (exact_value(x, out)) return x.value_end;
    T v;
    std::from_chars_result r = std::from_chars(x.digits, x.value_end, v, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == x.value_end) {
      *out = v;
      return x.value_end;
    }
    // Out of range (no value from from_chars): strtod's value below.
  }
  char* end = nullptr;
  if constexpr (sizeof(T) == sizeof(float))
    *out = strtof_l(x.begin, &end, c_locale());
  else
    *out = strtod_l(x.begin, &end, c_locale());
  return end;
}

const char* skip_space(const char* p) {
  while (is_space(*p)) ++p;
  return p;
}

template <class T>
const char* scan_real(const char* text, T* out) {
  Extent x = scan_extent(skip_space(text));
  if (x.kind == NUMBER_NONE || x.field_end == nullptr) return nullptr;
  if (x.kind == NUMBER_NAN) {
    const T nan = std::numeric_limits<T>::quiet_NaN();
    *out = *x.begin == '-' ? -nan : nan;
  } else {
    convert(x, out);
  }
  return x.field_end;
}

}  // namespace

const char* scan_double(const char* text, double* out) { return scan_real(text, out); }

const char* scan_float(const char* text, float* out) { return scan_real(text, out); }

int scan_doubles(const char* text, double* out, int count) {
  const char* p = text;
  int got = 0;
  while (got < count) {
    p = scan_double(p, &out[got]);
    if (!p) break;
    ++got;
  }
  return got;
}

const char* read_double(const char* text, double* out) {
  Extent x = scan_extent(skip_space(text));
  if (x.kind == NUMBER_NONE) {
    *out = 0.0;
    return text;
  }
  if (x.kind == NUMBER_NAN) x.kind = NUMBER_RARE;  // strtod reads the payload
  return convert(x, out);
}

const char* scan_int(const char* text, int* out) {
  const char* p = skip_space(text);
  const char* q = p;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  int base = 10;
  const char* d = q;
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
    if (!is_hex(q[2])) {  // "0x" alone: the field "0x" reads as 0
      *out = 0;
      return q + 2;
    }
    base = 16;
    d = q + 2;
  } else if (q[0] == '0') {
    base = 8;
  }
  const char* e = d;
  while (base == 16 ? is_hex(*e) : is_digit(*e)) ++e;
  long v = 0;
  std::from_chars_result r = std::from_chars(d, e, v, base);
  if (r.ptr == d) return nullptr;
  if (r.ec != std::errc()) {
    char* end = nullptr;
    v = strtol(p, &end, 0);  // out of range: strtol's LONG_MIN or LONG_MAX
    *out = static_cast<int>(v);
    return end;
  }
  // The digits are a long; a negative value is negated as strtol does (in unsigned long).
  unsigned long u = static_cast<unsigned long>(v);
  if (negative) u = 0ul - u;
  *out = static_cast<int>(static_cast<long>(u));
  return r.ptr;
}
