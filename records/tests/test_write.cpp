// Writing records: every descriptor, rounding, overflow, scale factors, format reversion.
//
// Expected records are hand-derived from the writing rules: the 17-digit (16 for F) decimal
// expansion quoted in the "why" column was computed with Python's '%.16e' / '%.15e' (an
// independent correctly rounded conversion), then rounded half-up by hand.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "helpers.hpp"
#include "records.hpp"
#include "testing/temp_dir.hpp"

using rectest::bracketed;
using rectest::va;
using rectest::Val;
using rectest::vd;
using rectest::vi;
using rectest::write_all;

namespace {

// Formats items with the record writer and compares the resulting text, column by column, with
// records worked out by hand. Most tests are tables: check_table passes the format and items of a
// row to write_all and checks its return code and text. The others call the writer directly to
// reach array items, internal records, free-form output, real files and refused writes. The _st
// calls return an error code and fill a Status instead of ending the process, so failures can be
// examined here.
struct WriteCase {
  const char* fmt;
  std::vector<Val> items;
  std::string expected;  // whole output, records ended by line feeds
  const char* why;
};

void check_table(const std::vector<WriteCase>& table) {
  for (const WriteCase& c : table) {
    rectest::Written w = write_all(c.fmt, c.items);
    // Both checks are non-fatal, so a wrong row does not hide the rows after it.
    EXPECT_EQ(w.rc, 0) << c.fmt << " -- " << c.why;
    EXPECT_EQ(bracketed(w.text), bracketed(c.expected)) << c.fmt << " -- " << c.why;
  }
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(WriteFixed, FieldsAndRounding) {
  // Width is also judged after rounding. 9.9996 with three decimals carries to 10.000, six
  // columns, which fits F6.3 but fills F5.3 with asterisks. A zero before the point is given up if
  // that saves the field: -0.50 needs five columns, so F4.2 writes -.50, and F3.2 still fails.
  check_table({
      {"(F9.2)", {vd(-0.001)}, "     0.00\n", "negative value rounding to zero has no sign"},
      {"(F5.2)", {vd(-0.004)}, " 0.00\n", "rounds to zero: no sign"},
      {"(F5.2)", {vd(-0.005)}, "-0.01\n", "5.000000000000000e-3: half-up gives -0.01"},
      {"(F9.2)", {vd(1.0e6)}, "*********\n", "integer digits need 7 > w-d-1 = 6 columns"},
      {"(F5.2)", {vd(0.125)}, " 0.13\n", "1.250000000000000e-1, half-up (not to even)"},
      {"(F5.2)", {vd(2.675)}, " 2.68\n", "16 digits 2.675000000000000 round up; 17 would not"},
      {"(F4.1)", {vd(0.35)}, " 0.4\n", "16 digits 3.500000000000000e-1 round up"},
      {"(F3.0)", {vd(0.5)}, " 1.\n", "half-up at the units digit, point always written"},
      {"(F3.0)", {vd(-0.5)}, "-1.\n", "rounding up in magnitude"},
      {"(F5.0)", {vd(0.4)}, "   0.\n", "zero integer digits and no decimals"},
      {"(F4.2)", {vd(-0.5)}, "-.50\n", "leading zero dropped to fit"},
      {"(F3.2)", {vd(-0.5)}, "***\n", "does not fit even without the leading zero"},
      {"(F4.2)", {vd(0.5)}, "0.50\n", "fits exactly with its zero"},
      {"(F6.3)", {vd(9.9996)}, "10.000\n", "carry adds an integer digit"},
      {"(F5.3)", {vd(9.9996)}, "*****\n", "carry makes it too wide"},
      {"(F12.3)", {vd(0.0)}, "       0.000\n", "zero"},
      {"(F12.3)", {vd(-0.0)}, "       0.000\n", "negative zero has no sign"},
      {"(F10.1)", {vd(123456789.0)}, "**********\n", "needs 11 columns"},
      {"(F11.1)", {vd(-12345678.96)}, "-12345679.0\n", "last shown digit rounds up"},
      {"(F25.20)", {vd(0.1)}, "   0.10000000000000000000\n", "16 digits, then zeros"},
      {"(F8.3)", {vd(1.0e-30)}, "   0.000\n", "far below the last decimal"},
      {"(F6.3)", {vd(0.0005)}, " 0.001\n", "first digit exactly at the rounding position"},
      {"(F6.3)", {vd(0.0004999)}, " 0.000\n", "just below half of the last decimal"},
  });
}

// Under F the scale factor kP changes the value shown to 10^k times the item. It is applied before
// rounding and before the sign is chosen: -0.0004 under 2P is -0.04, one decimal leaves 0.0, and
// no minus is written.
TEST(WriteFixed, ScaleFactor) {
  check_table({
      {"(1P,F8.3)", {vd(1.2345)}, "  12.345\n", "value times 10"},
      {"(-2P,F8.3)", {vd(123.45)}, "   1.235\n", "value times 10^-2, 1.2345 half-up"},
      {"(2P,F6.1)", {vd(-0.0004)}, "   0.0\n", "scaled to -0.04, only zeros shown: no sign"},
      {"(1P,F6.2)", {vd(0.99999)}, " 10.00\n", "scaled to 9.9999, the carry adds a digit"},
  });
}

TEST(WriteExponent, FieldsAndRounding) {
  check_table({
      {"(E13.5)", {vd(123.45)}, "  0.12345E+03\n", "scale factor 0"},
      {"(E9.3)", {vd(-123.4)}, "-.123E+03\n", "leading zero dropped to fit"},
      {"(E8.3)", {vd(-123.4)}, "********\n", "too wide even without the zero"},
      {"(E13.5)", {vd(1.0e100)}, "  0.10000+101\n", "three-digit exponent drops the letter"},
      {"(E12.4)", {vd(1.5e-200)}, "  0.1500-199\n", "three-digit negative exponent"},
      {"(E12.4)", {vd(1.0e200)}, "  0.1000+201\n", "9.9999999999999997e199 carries into +201"},
      {"(E10.3)", {vd(2.675)}, " 0.267E+01\n", "17 digits 2.6749999999999998 do not round up"},
      {"(E8.1)", {vd(0.35)}, " 0.3E+00\n", "17 digits 3.4999999999999998e-1"},
      {"(E10.3)", {vd(0.99999999)}, " 0.100E+01\n", "just below a power of ten carries"},
      {"(E10.3)", {vd(9.9996)}, " 0.100E+02\n", "carry raises the exponent"},
      {"(E10.3)", {vd(0.0)}, " 0.000E+00\n", "zero has exponent +00"},
      {"(E10.3)", {vd(-0.0)}, " 0.000E+00\n", "negative zero has no sign"},
      {"(E11.4)", {vd(5.0e-324)}, " 0.4941-323\n", "smallest subnormal 4.9406564584124654e-324"},
      {"(D13.5)", {vd(-2.5e-5)}, " -0.25000D-04\n", "letter D"},
      {"(D12.4)", {vd(1.0e200)}, "  0.1000+201\n", "three digits: no letter for D either"},
      {"(E6.1)", {vd(1.0)}, ".1E+01\n", "zero dropped"},
      {"(E5.1)", {vd(1.0)}, "*****\n", "too wide without the zero too"},
  });
}

// For k > 0 there are k digits before the point and d-k+1 after it, so 2P with d=5 writes 12.3450.
// For k <= 0 there are -k zeros after the point and then d+k digits, so -1P with d=4 writes
// 0.0123. The exponent drops by k to keep the value: 0.12345E+03 becomes 12.3450E+01. The valid
// range is -d < k <= d+1; outside it the field is asterisks.
TEST(WriteExponent, ScaleFactor) {
  // Under 1P the digit before the point can be dropped only when the item is zero: 0.00000E+00
  // shrinks to ten columns, 1.00000E+00 cannot. In the row with -1099P, d+k = 1 is still a valid
  // digit count, so it is the four-digit exponent 1100 alone that causes the asterisks.
  check_table({
      {"(1P,E13.5)", {vd(123.45)}, "  1.23450E+02\n", "one digit before the point"},
      {"(1P,E13.5)", {vd(0.0)}, "  0.00000E+00\n", "zero under 1P"},
      {"(1P,E10.5)", {vd(0.0)}, ".00000E+00\n", "zero under 1P one column short: 0. dropped"},
      {"(1P,D8.3)", {vd(0.0)}, ".000D+00\n", "the same for D"},
      {"(1P,E10.5)", {vd(-0.0)}, ".00000E+00\n", "negative zero: no sign, zero dropped"},
      {"(1P,E11.5)", {vd(0.0)}, "0.00000E+00\n", "fits exactly with its zero"},
      {"(1P,E9.5)", {vd(0.0)}, "*********\n", "two columns short"},
      {"(1P,E10.5)", {vd(1.0)}, "**********\n", "1.00000E+00 has no zero to drop"},
      {"(2P,E13.5)", {vd(123.45)}, "  12.3450E+01\n", "k=2: d+1 significant digits"},
      {"(6P,E13.5)", {vd(123.45)}, "  123450.E-03\n", "k=d+1: no digit after the point"},
      {"(-1P,E12.4)", {vd(123.45)}, "  0.0123E+04\n", "k=-1: one zero, d+k digits"},
      {"(-3P,E12.4)", {vd(123.45)}, "  0.0001E+06\n", "k=-d+1: a single significant digit"},
      {"(-1P,E12.4)", {vd(0.0)}, "  0.0000E+00\n", "zero under a negative scale"},
      {"(7P,E13.5)", {vd(123.45)}, "*************\n", "k beyond d+1 cannot be shown"},
      {"(-5P,E13.5)", {vd(123.45)}, "*************\n", "k=-d leaves no significant digit"},
      {"(1P,E12.4)", {vd(1.0e-100)}, "  1.0000-100\n", "scaled three-digit exponent"},
      {"(1P,D14.6)", {vd(-9.99999996)}, " -1.000000D+01\n", "carry under 1P"},
      {"(-1099P,E1110.1100)", {vd(1.0)}, std::string(1110, '*') + "\n",
       "exponent 1+1099 needs four digits"},
  });
}

// The form depends on p, where 10^(p-1) <= |x| < 10^p before rounding. For 0 <= p <= d it is F
// with d-p decimals in w-4 columns, then four blanks; otherwise it is E. So 12.5 under G15.8 has
// p=2 and gets six decimals in 11 columns. For 9.99999999, p=1 would give seven decimals, but
// rounding to 10 adds an integer digit and one decimal is taken away. If the F form is too wide,
// the asterisks fill only the w-4 columns and the four blanks remain.
TEST(WriteGeneral, FormChoice) {
  check_table({
      {"(G15.8)", {vd(0.0)}, " 0.00000000E+00\n", "zero is written in E form"},
      {"(G15.8)", {vd(12.5)}, "  12.500000    \n", "F form, d-p decimals, 4 blanks"},
      {"(G15.8)", {vd(0.099999999999)}, " 0.10000000E+00\n",
       "below 0.1 before rounding: E form even though it rounds to 0.1"},
      {"(G15.8)", {vd(0.1)}, " 0.10000000    \n", "0.1 is p=0: F form with 8 decimals"},
      {"(G15.8)", {vd(9.99999999)}, "  10.000000    \n",
       "p=1 from 9.9999999899999992; rounding adds a digit so 6 decimals"},
      {"(G15.8)", {vd(0.999999999)}, "  1.0000000    \n", "p=0; rounds to 1: 7 decimals"},
      {"(G15.8)", {vd(123456789.0)}, " 0.12345679E+09\n", "p=9 > d: E form"},
      {"(G15.8)", {vd(12345678.0)}, "  12345678.    \n", "p=d: no decimals"},
      {"(G15.8)", {vd(-0.25)}, "-0.25000000    \n", "negative F form"},
      {"(1P,G15.8)", {vd(12.5)}, "  12.500000    \n", "scale factor ignored in F form"},
      {"(1P,G15.8)", {vd(0.05)}, " 5.00000000E-02\n", "scale factor applies in E form"},
      {"(G10.3)", {vd(1.005)}, "  1.01    \n", "F form uses the 16-digit expansion 1.005000000000000"},
      {"(G11.4)", {vd(-12345.0)}, "-0.1235E+05\n", "p=5 > 4: E form, half-up"},
      {"(G6.3)", {vd(12.5)}, "**    \n", "the F form 12.5 does not fit in w-4 = 2 columns"},
      {"(G20.15)", {vd(-27.670239030579392)}, "****************    \n",
       "-27.6702390305794 needs 17 > w-4 columns: 16 asterisks, then the 4 blanks"},
      {"(G20.15)", {vd(27.670239030579392)}, "27.6702390305794    \n",
       "without the sign it fits the 16 columns exactly"},
      {"(G3.1)", {vd(0.5)}, "***\n", "w < 4"},
  });
}

// Strings and numbers treat a narrow field differently: a string is cut to its leftmost w
// characters, a number or infinity that does not fit becomes asterisks. The most negative int
// needs 11 columns, and its magnitude, 2147483648, is one more than an int can hold, so negating
// it as an int would overflow.
TEST(WriteSpecial, NotFiniteAndIntegersAndStrings) {
  check_table({
      {"(F8.3,F5.0,F4.1)", {vd(kInf), vd(-kInf), vd(kNan)}, "     inf -inf nan\n",
       "right-justified, minus only for negative infinity"},
      {"(E3.1)", {vd(-kInf)}, "***\n", "-inf needs 4 columns"},
      {"(G10.3,D5.1)", {vd(kInf), vd(kNan)}, "       inf  nan\n", "G and D alike"},
      {"(I5)", {vi(0)}, "    0\n", "zero is one digit"},
      {"(I5)", {vi(-42)}, "  -42\n", "minus sign, no plus sign ever"},
      {"(I3)", {vi(1000)}, "***\n", "too many digits"},
      {"(I3)", {vi(-100)}, "***\n", "the sign does not fit"},
      {"(I3)", {vi(-99)}, "-99\n", "exactly fits"},
      {"(I11)", {vi(std::numeric_limits<int>::min())}, "-2147483648\n", "most negative"},
      {"(A3)", {va("ABCDE")}, "ABC\n", "cut to the leftmost w"},
      {"(A6)", {va("AB")}, "    AB\n", "preceded by blanks"},
      {"(A)", {va("AB  ")}, "AB  \n", "full length, trailing blanks kept"},
      {"(A1,A1)", {va(""), va("x")}, " x\n", "empty string under A1"},
  });
}

// X only moves the column; blanks appear once a later character is written, so a trailing 5X
// leaves no trace. A slash ends the current record and the end of the format ends the last, so
// four slashes make five records. With the items used up, literals, slashes and P are still
// carried out up to the next data descriptor: (3('x',I2)) with one item writes x, 1, then x, and
// stops at the second I2. Blanks in a format are ignored except inside quotes and nH texts.
TEST(WriteRecords, LiteralsColumnsAndSlashes) {
  check_table({
      {"(/,/,'text',/,/)", {}, "\n\ntext\n\n\n", "two empty lines, text, two empty lines"},
      {"(A,/)", {va("last")}, "last\n\n", "trailing slash: one empty line after the text"},
      {"(I3,5X)", {vi(1)}, "  1\n", "X at the end adds no blanks"},
      {"(I3,5X,I2)", {vi(1), vi(2)}, "  1      2\n", "X then a field: blanks inside"},
      {"(I2,5X,'')", {vi(1)}, " 1\n", "zero-length literal after X writes no column"},
      {"(I2,5X,A,1X)", {vi(1), va("")}, " 1\n", "empty string under A after X writes no column"},
      {"(10X,'PARAMETER FILE     : ',A40)", {va("param.inp")},
       std::string(10, ' ') + "PARAMETER FILE     : " + std::string(31, ' ') + "param.inp\n",
       "echo heading"},
      {"('IT''S',1X,'''')", {}, "IT'S '\n", "doubled apostrophes"},
      {"(2HAB,I2,3H C )", {vi(1)}, "AB 1 C \n", "nH takes blanks literally"},
      {"('1ERROR    1 IN SETERR - MESSAGE LENGTH NOT POSITIVE.')", {},
       "1ERROR    1 IN SETERR - MESSAGE LENGTH NOT POSITIVE.\n",
       "carriage-control character is an ordinary character"},
      {"('+',5('*'),/,1X,3('ab'))", {}, "+*****\n ababab\n", "repeated literal groups"},
      {"()", {}, "\n", "empty format writes an empty record"},
      {"(I5)", {}, "\n", "no items: stops at the first data descriptor"},
      {"(I3,' a',I3,' b')", {vi(1)}, "  1 a\n", "items used up: literal, then stop"},
      {"(3('x',I2))", {vi(1)}, "x 1x\n", "group repeat goes on up to the next descriptor"},
      {"(I2,1P,' s',/)", {vi(1)}, " 1 s\n\n", "P, literal and slash are carried out"},
      {"( 2 I 3 , 1X ,F 6 . 2 )", {vi(1), vi(2), vd(3.0)}, "  1  2   3.00\n",
       "blanks are ignored"},
      {"(i3,f6.2,1p,e10.2)", {vi(1), vd(2.0), vd(3.0)}, "  1  2.00  3.00E+00\n",
       "lower-case letters"},
      {"(I2/I2)", {vi(1), vi(2)}, " 1\n 2\n", "no comma needed around a slash"},
      {"(1PE10.2)", {vd(3.0)}, "  3.00E+00\n", "no comma needed after kP"},
      {"(I2,2/,I2)", {vi(1), vi(2)}, " 1\n\n 2\n", "repeated slash"},
      {"(I3) trailing text", {vi(7)}, "  7\n", "characters after the closing parenthesis"},
  });
}

// Items left over at the closing parenthesis end the record, and the format resumes at its last
// outermost group, with the repeat count, or at its start if it has no group. With (I2,2(I3)) and
// seven items, 1 goes under I2, then the records take 2 3, 4 5 and 6 7. Whatever follows the group
// runs again too, such as the I4 after a nested group. The scale factor is not reset by this.
TEST(WriteRecords, FormatReversion) {
  check_table({
      {"(1P,6(E13.5,1X))",
       {vd(1), vd(2), vd(3), vd(4), vd(5), vd(6), vd(7), vd(8)},
       "  1.00000E+00   2.00000E+00   3.00000E+00   4.00000E+00   5.00000E+00   6.00000E+00\n"
       "  7.00000E+00   8.00000E+00\n",
       "two lines, the second with two fields, both scaled"},
      {"(2I3)", {vi(1), vi(2), vi(3), vi(4), vi(5)}, "  1  2\n  3  4\n  5\n",
       "no group: back to the start"},
      {"(I2,2(I3))", {vi(1), vi(2), vi(3), vi(4), vi(5), vi(6), vi(7)},
       " 1  2  3\n  4  5\n  6  7\n", "back to the last outer group with its repeat count"},
      {"('0    I     INITIAL X(I)',7X,'D(I)',/,/,(1X,I5,D17.6,D14.3))",
       {vi(1), vd(2.0), vd(3.0), vi(2), vd(4.5), vd(-6.0)},
       "0    I     INITIAL X(I)       D(I)\n\n"
       "     1     0.200000D+01     0.300D+01\n"
       "     2     0.450000D+01    -0.600D+01\n",
       "heading once, then one line per triple"},
      {"(I1,(I2,(I3)),I4)", {vi(1), vi(2), vi(3), vi(4), vi(5), vi(6), vi(7)},
       "1 2  3   4\n 5  6   7\n", "the last outer group holds a nested group"},
      {"(' A',I2,(' B',I2),' C')", {vi(1), vi(2), vi(3)}, " A 1 B 2 C\n B 3 C\n",
       "literals after the reverted group are written again"},
      {"(1P,E10.2,(E10.2),0P)", {vd(1.0), vd(2.0), vd(3.0)},
       "  1.00E+00  2.00E+00\n  0.30E+01\n",
       "the scale factor in force at reversion (0P, set after the group) stays"},
  });
}

TEST(WriteRecords, ArraysAndRepeatedItems) {
  std::ostringstream os;
  records::Unit u = records::ostream_unit(os, 7);
  const double v[5] = {1.0, 2.0, 3.0, 4.0, 5.0};
  const int n[2] = {7, 8};
  // The strings lie side by side without separators; Aarr gets length 3 and count 2 and splits
  // them into ABC and DEF.
  const char names[] = "ABCDEF";  // two strings of three
  records::Status st;
  // Arrays use up descriptors element by element: two ints, three doubles and two strings fill the
  // first record, and the single items after them fill the record after the slash.
  ASSERT_EQ(records::write_st(u, "(2I2,3F4.1,2A4/F4.1,A2)",
                              {records::Iarr(n, 2), records::Darr(v, 3), records::Aarr(names, 3, 2),
                               records::D(v[4]), records::Astr("Z")},
                              &st),
            0);
  EXPECT_EQ(bracketed(os.str()), bracketed(" 7 8 1.0 2.0 3.0 ABC DEF\n 5.0 Z\n"));
  EXPECT_EQ(u.records, 2);
}

TEST(WriteRecords, ConstantFormatReusedAndInterleaved) {
  // The same text twice in a row, and interleaved with another text: per-statement state
  // (scale factor, repeat counters, reversion point) must start afresh each time.
  const char* a = "(1P,2(E10.2))";
  // No P here, so a 1P left over from the other format would show at once: 1.00E+00 in place of
  // 0.10E+01.
  const char* b = "(E10.2,I3)";
  std::string first = write_all(a, {vd(1.0), vd(2.0), vd(3.0)}).text;
  EXPECT_EQ(bracketed(first), bracketed("  1.00E+00  2.00E+00\n  3.00E+00\n"));
  EXPECT_EQ(write_all(a, {vd(1.0), vd(2.0), vd(3.0)}).text, first);
  EXPECT_EQ(write_all(b, {vd(1.0), vi(4)}).text, "  0.10E+01  4\n");
  EXPECT_EQ(write_all(a, {vd(1.0), vd(2.0), vd(3.0)}).text, first);
  EXPECT_EQ(write_all(b, {vd(1.0), vi(4)}).text, "  0.10E+01  4\n");
}

TEST(WriteInternal, RecordAndRuntimeFormat) {
  // A run-time format text built by a write into an internal record, then used.
  char fmt[161];
  // Twenty characters including the seven trailing blanks, the length passed to A and the width of
  // A20, so the text is copied without padding or cutting.
  const char* prefix = "1X,I4,3G15.8,       ";
  records::Status st;
  ASSERT_EQ(records::write_internal_st(fmt, 160, "('(',A20,'4G16.8,1X,F7.2,1X,E9.3)')",
                                       {records::A(prefix, 20)}, &st),
            0);
  // The internal write fills its 160 columns and adds no terminator; the extra byte of the array
  // is for this one, which the C string uses below need.
  fmt[160] = '\0';
  EXPECT_EQ(std::string(fmt, 47), "(1X,I4,3G15.8,       4G16.8,1X,F7.2,1X,E9.3)   ");
  // The format text is 1 + 20 + 23 = 44 characters long, which leaves 160 - 44 = 116 blanks.
  EXPECT_EQ(std::string(fmt + 44), std::string(116, ' ')) << "blank filled";
  const double v[9] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 12.345, 0.5};
  rectest::Written w = write_all(fmt, {vi(3), vd(v[0]), vd(v[1]), vd(v[2]), vd(v[3]), vd(v[4]),
                                       vd(v[5]), vd(v[6]), vd(v[7]), vd(v[8])});
  ASSERT_EQ(w.rc, 0);
  // G15.8 of 1.0: F form "1.0000000" in 11 columns, then 4 blanks; G16.8 the same in 12.
  std::string expected = "    3";  // 1X, then I4
  for (const char* g : {"1", "2", "3"}) expected += std::string("  ") + g + ".0000000    ";
  for (const char* g : {"4", "5", "6", "7"}) expected += std::string("   ") + g + ".0000000    ";
  expected += std::string(" ") + "  12.35" + " " + "0.500E+00" + "\n";
  EXPECT_EQ(bracketed(w.text), bracketed(expected));

  // nH in a run-time text counted over blanks, with 4HNC *
  char rt[64];
  // The result is (  1X, 4HNC *,I2). The blanks around 1X are ignored, but 4H takes the next four
  // characters as they are, so the blank in "NC *" counts and is written.
  ASSERT_EQ(records::write_internal_st(rt, 63, "('(',A6,'4HNC *,I2)')", {records::A("  1X, ", 6)},
                                       &st),
            0);
  rt[63] = '\0';
  EXPECT_EQ(write_all(rt, {vi(5)}).text, " NC * 5\n");

  // Internal write: blank filled first, text from column 1, nothing past the end.
  char buf[8];
  // The filler would show in any column that the write failed to blank.
  std::memset(buf, '#', sizeof buf);
  ASSERT_EQ(records::write_internal_st(buf, 8, "(I3)", {records::I(42)}, &st), 0);
  EXPECT_EQ(std::string(buf, 8), " 42     ");
}

TEST(WriteFreeForm, FatalNotice) {
  testing::internal::CaptureStdout();
  records::write_freeform_stdout({records::Astr("  **** Fatal Input Error, See file echo.out ****")});
  std::string s = testing::internal::GetCapturedStdout();
  // The line starts with one blank of its own, which comes before the two blanks of the item.
  EXPECT_EQ(s, "   **** Fatal Input Error, See file echo.out ****\n");

  // 1 + 40 + 38 = 79 columns fit; the next item would bring the line to 80 and starts a new one.
  std::string a(40, 'a');
  std::string b(38, 'b');
  testing::internal::CaptureStdout();
  records::write_freeform_stdout({records::Astr(a.c_str()), records::Astr(b.c_str()),
                                  records::Astr("c")});
  s = testing::internal::GetCapturedStdout();
  // After 79 columns the third item opens a new line, which gets its own leading blank.
  EXPECT_EQ(s, " " + a + b + "\n c\n");

  // An item longer than a line on an empty line stays on it.
  std::string big(100, 'z');
  testing::internal::CaptureStdout();
  records::write_freeform_stdout({records::Astr(big.c_str())});
  s = testing::internal::GetCapturedStdout();
  EXPECT_EQ(s, " " + big + "\n");
}

}  // namespace

namespace {

TEST(WriteFile, RecordsEndWithOneLineFeed) {
  testsupport::TempDir dir("records_write_");
  ASSERT_TRUE(dir.ok());
  const std::string path_text = dir.file("records.txt");
  const char* path = path_text.c_str();
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  records::Unit u;
  ASSERT_EQ(records::open_write(u, path, 9), 0);
  records::Status st;
  ASSERT_EQ(records::write_st(u, "(I3,5X)", {records::I(1)}, &st), 0);
  // The slash ends an empty record before the text, so this one statement adds two records and the
  // count below is 3. The blanks belonging to the string are kept in the file, unlike those of the
  // 5X above.
  ASSERT_EQ(records::write_st(u, "(/,'0',A)", {records::Astr("x  ")}, &st), 0);
  EXPECT_EQ(u.records, 3);
  // Records may still be in the stream's buffer; closing writes them out before the file is read
  // back.
  records::close(u);
  std::FILE* fp = std::fopen(path, "rb");
  ASSERT_NE(fp, nullptr);
  char buf[64];
  std::size_t n = std::fread(buf, 1, sizeof buf, fp);
  std::fclose(fp);
  EXPECT_EQ(std::string(buf, n), "  1\n\n0x  \n");
  std::remove(path);
  // Opening a file in a missing directory reports errno and leaves the unit closed.
  records::Unit bad;
  EXPECT_NE(records::open_write(bad, "/nonexistent-dir/x.out", 9), 0);
  EXPECT_EQ(bad.kind, records::UNIT_CLOSED);
}

// A full disk must end a write with an error: records the system refuses are lost, and a
// write that reported success over them would leave a truncated file behind a normal run.
TEST(WriteFile, RefusedWritesAreErrorsNotSuccess) {
  // Many records: the stream's buffer fills and its refused flush shows at a later record.
  records::Unit u;
  // Opening /dev/full succeeds. The refusal comes when buffered bytes are handed to the system,
  // which may be several records after the one that caused it.
  ASSERT_EQ(records::open_write(u, "/dev/full", 9), 0);
  records::Status st;
  std::string text(100, 'x');
  int rc = 0;
  int n = 0;
  // The limit ends the loop even if no error is ever reported; rc is then still 0 and the check
  // below fails. A thousand records of 101 bytes are about 100 kB.
  while (rc == 0 && n < 1000) {
    rc = records::write_st(u, "(A)", {records::A(text.data(), 100)}, &st);
    n++;
  }
  EXPECT_EQ(rc, records::ERR_WRITE_FAILED) << "after " << n << " records";
  EXPECT_EQ(st.number, records::ERR_WRITE_FAILED);
  EXPECT_EQ(st.os_error, ENOSPC);
  EXPECT_EQ(st.is_write, 1);
  EXPECT_EQ(st.internal, 0);
  EXPECT_EQ(st.unit, 9);
  EXPECT_STREQ(st.file, "/dev/full");
  // An earlier failure is reported again at close, and the unit ends up closed all the same, so it
  // can be opened again below.
  EXPECT_EQ(records::close_st(u, &st), records::ERR_WRITE_FAILED) << "the stream stays refused";
  EXPECT_EQ(u.kind, records::UNIT_CLOSED);

  // One short record is only buffered: the refusal shows when the unit is closed.
  ASSERT_EQ(records::open_write(u, "/dev/full", 9), 0);
  // Four bytes stay in the buffer, so the write itself reports success and close_st is the first
  // call that can see the error.
  ASSERT_EQ(records::write_st(u, "(I3)", {records::I(1)}, &st), 0);
  EXPECT_EQ(records::close_st(u, &st), records::ERR_WRITE_FAILED);
  EXPECT_EQ(st.os_error, ENOSPC);
  EXPECT_EQ(st.record, 1) << "the last record handed to the unit";
  EXPECT_STREQ(st.file, "/dev/full");

  // Units that had nothing refused close without an error, also one open for reading.
  testsupport::TempDir dir("records_close_");
  ASSERT_TRUE(dir.ok());
  const std::string path_text = dir.file("records.txt");
  const char* path = path_text.c_str();
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(records::open_write(u, path, 9), 0);
  ASSERT_EQ(records::write_st(u, "(I3)", {records::I(1)}, &st), 0);
  EXPECT_EQ(records::close_st(u, &st), 0);
  // The status still held the ENOSPC failure from above, so 0 here shows that a successful call
  // clears it.
  EXPECT_EQ(st.number, 0);
  ASSERT_EQ(records::open_read(u, path, 10), 0);
  EXPECT_EQ(records::close_st(u, &st), 0);
  EXPECT_EQ(records::close_st(u, &st), 0) << "closing a closed unit does nothing";
  std::remove(path);
}

}  // namespace
