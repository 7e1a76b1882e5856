// The number readers against the C library they replace: for a table of inputs (ordinary
// numbers, every form that "%lf" and strtod accept, near misses), the scanf-rule readers give
// the count, the field end (%n) and the bits of the values of sscanf, the end-rule reader the
// end and the bits of strtod; a sweep of generated decimal numbers checks the rounding.
#include "number_text.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Same bits, so that -0 differs from 0 and NaN equals NaN of the same payload.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const char* const kInputs[] = {
    // ordinary fields as the instruments write them
    "0.02\t0\t0\t30.123456\t-1.250000\t0.000001",
    "1 2 3 4 5 6",
    "   12.5  -3.25e-2\t+7 8. .5 -0",
    "1e3 1E+3 1e-3 2.5E-07 -6.02e23 9.999999999999999e22",
    // signs, points and exponents
    "+.5", "-.5", "+0", "-0", "-0.0e0", "5.", ".", "+", "-", "--1", "+-1", "-.e1",
    "1e", "1ex", "1e+", "1e- 2", "1e 2", "1E5x", "2.5e+0300", "1.5e308x",
    // out of range
    "1e999", "-1e999", "1e-400", "4e-320", "2.4703282292062327e-324", "1.7976931348623159e308",
    "123456789012345678901234567890", "0.000000000000000000000000000000000000000001",
    // infinities and NaN
    "inf", "-INF", "infinity", "Infinityx", "infx 2", "in", "nan", "-NaN", "nan(12) 3", "nanx",
    "infinit 2", "nan( 1", "nan(12", "-nan(x_1)",
    // hexadecimal
    "0x1p3", "0x1.8p1", "-0X.8", "0x", "0x 1", "0xg", "0x1g", "0x1p", "0x1p+", "0x.p1", "0x1.p", "0x.", "-0x.e1", "0xp1",
    "1.e5", "1..2", ".e5", "0x1p99999", "-0x1p-99999",
    // white space of every kind, empty text, words, separators
    " \v\f\r\n 3", "", "   ", "Zeit", "1,5", "1;2", "3\t4 Zeit 5", "12abc 3",
    // octal- and hex-looking integers for %i
    "00012", "08", "0x1F", "-0x10", "2147483647", "2147483648", "-2147483649",
    "99999999999999999999", "+12 -13",
};

TEST(NumberText, ScanfFieldRuleEqualsSscanf) {
  for (const char* text : kInputs) {
    // six fields in a row, as the data lines are read
    double want[6], got[6];
    for (int i = 0; i < 6; ++i) want[i] = got[i] = -7.0;
    int nwant = std::sscanf(text, "%lf%lf%lf%lf%lf%lf", &want[0], &want[1], &want[2], &want[3],
                            &want[4], &want[5]);
    if (nwant == EOF) nwant = 0;
    int ngot = scan_doubles(text, got, 6);
    EXPECT_EQ(ngot, nwant) << "[" << text << "]";
    for (int i = 0; i < nwant && i < ngot; ++i)
      EXPECT_TRUE(same(got[i], want[i])) << "[" << text << "] field " << i << ": " << got[i]
                                         << " want " << want[i];

    // one field: value and field end
    double d = -7.0, dw = -7.0;
    int used = -1;
    int n = std::sscanf(text, "%lf%n", &dw, &used);
    const char* end = scan_double(text, &d);
    if (n == 1) {
      ASSERT_NE(end, nullptr) << "[" << text << "]";
      EXPECT_EQ(end - text, used) << "[" << text << "]";
      EXPECT_TRUE(same(d, dw)) << "[" << text << "]";
    } else {
      EXPECT_EQ(end, nullptr) << "[" << text << "]";
    }

    float f = -7.0f, fw = -7.0f;
    used = -1;
    n = std::sscanf(text, "%f%n", &fw, &used);
    const char* fend = scan_float(text, &f);
    if (n == 1) {
      ASSERT_NE(fend, nullptr) << "[" << text << "]";
      EXPECT_EQ(fend - text, used) << "[" << text << "]";
      EXPECT_TRUE(same(f, fw)) << "[" << text << "]";
    } else {
      EXPECT_EQ(fend, nullptr) << "[" << text << "]";
    }

    int k = -7, kw = -7;
    used = -1;
    n = std::sscanf(text, "%i%n", &kw, &used);
    const char* kend = scan_int(text, &k);
    if (n == 1) {
      ASSERT_NE(kend, nullptr) << "[" << text << "]";
      EXPECT_EQ(kend - text, used) << "[" << text << "]";
      EXPECT_EQ(k, kw) << "[" << text << "]";
    } else {
      EXPECT_EQ(kend, nullptr) << "[" << text << "]";
    }
  }
}

TEST(NumberText, EndRuleEqualsStrtod) {
  for (const char* text : kInputs) {
    char* want_end = nullptr;
    const double want = std::strtod(text, &want_end);
    double got = -7.0;
    const char* end = read_double(text, &got);
    EXPECT_EQ(end - text, want_end - text) << "[" << text << "]";
    EXPECT_TRUE(same(got, want)) << "[" << text << "]: " << got << " want " << want;
  }
}

TEST(NumberText, GeneratedDecimalsRoundAsTheCLibrary) {
  // Random mantissas of 1 to 20 digits with a point somewhere and exponents over the whole
  // range: the halfway and near-halfway cases of long mantissas are where a parser that is
  // not correctly rounded differs in the last bit.
  std::uint32_t s = 12345u;
  auto next = [&s]() { return s = s * 1664525u + 1013904223u; };
  char text[64];
  for (int trial = 0; trial < 200000; ++trial) {
    int len = 1 + static_cast<int>(next() >> 8) % 20;
    int point = static_cast<int>(next() >> 8) % (len + 1);
    int p = 0;
    if (next() & 0x100) text[p++] = '-';
    for (int i = 0; i < len; ++i) {
      if (i == point) text[p++] = '.';
      text[p++] = static_cast<char>('0' + (next() >> 8) % 10);
    }
    int e = static_cast<int>((next() >> 8) % 700) - 350;
    if (trial % 3 == 0) e = static_cast<int>((next() >> 8) % 80) - 40;
    std::snprintf(text + p, sizeof text - p, "e%d", e);
    double d = 0.0, dw = 0.0;
    float f = 0.0f, fw = 0.0f;
    ASSERT_EQ(std::sscanf(text, "%lf", &dw), 1) << text;
    ASSERT_EQ(std::sscanf(text, "%f", &fw), 1) << text;
    ASSERT_NE(scan_double(text, &d), nullptr) << text;
    ASSERT_NE(scan_float(text, &f), nullptr) << text;
    ASSERT_TRUE(same(d, dw)) << text;
    ASSERT_TRUE(same(f, fw)) << text;
  }
}

TEST(NumberText, ExactPathAndItsEdgesRoundAsTheCLibrary) {
  // Mantissas around the exact limits (2^24 for float, 2^53 for double, 10^18 where the digit
  // gathering stops) and powers of ten around the exact limits (10, 22), written with and
  // without a point and with leading zeros: the exact one-operation path and its fall-back
  // must agree with the C library on every side of each limit.
  const unsigned long long mantissas[] = {
      0ull, 1ull, 7ull, 16777215ull, 16777216ull, 16777217ull, 33554431ull, 123456789ull,
      9007199254740991ull, 9007199254740992ull, 9007199254740993ull, 18014398509481983ull,
      999999999999999999ull, 1000000000000000000ull, 1000000000000000001ull,
      9999999999999999999ull};
  char text[80];
  for (unsigned long long m : mantissas) {
    for (int p = -26; p <= 26; ++p) {
      for (int form = 0; form < 4; ++form) {
        if (form == 0)
          std::snprintf(text, sizeof text, "%llue%d", m, p);
        else if (form == 1)
          std::snprintf(text, sizeof text, "-%llu.e%+d", m, p);
        else if (form == 2)
          std::snprintf(text, sizeof text, "000%llu0e%d", m, p - 1);
        else
          std::snprintf(text, sizeof text, "0.%019llue%d", m, p + 19);
        double d = 0.0, dw = 0.0;
        float f = 0.0f, fw = 0.0f;
        ASSERT_EQ(std::sscanf(text, "%lf", &dw), 1) << text;
        ASSERT_EQ(std::sscanf(text, "%f", &fw), 1) << text;
        ASSERT_NE(scan_double(text, &d), nullptr) << text;
        ASSERT_NE(scan_float(text, &f), nullptr) << text;
        EXPECT_TRUE(same(d, dw)) << text;
        EXPECT_TRUE(same(f, fw)) << text;
        double e = 0.0;
        read_double(text, &e);
        EXPECT_TRUE(same(e, std::strtod(text, nullptr))) << text;
      }
    }
  }
}

TEST(NumberText, PointIsTheDecimalSeparatorInAnyLocale) {
  // Under a German locale strtod would stop at the "." of "1.5"; these readers do not.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  const struct {
    const char* text;
    double want;
  } cases[] = {{"1.5", 1.5}, {"-2.25e1", -22.5}, {"0x1.8p1", 3.0}, {"1,5", 1.0}};
  for (const auto& c : cases) {
    double d = 0.0, e = 0.0;
    EXPECT_NE(scan_double(c.text, &d), nullptr) << c.text;
    EXPECT_EQ(d, c.want) << c.text;
    read_double(c.text, &e);
    EXPECT_EQ(e, c.want) << c.text;
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
