// Reading fields from internal records and reading lines from files.
//
// Expected values are hand calculations from the reading rules (implied point, exponent forms,
// blanks ignored); the correct-rounding cases use 2^53 + 1 = 9007199254740993, the midpoint
// between the doubles 2^53 and 2^53 + 2, whose neighbours are known exactly.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "records.hpp"
#include "testing/temp_dir.hpp"

namespace {

// A model line: the text blank-padded to 500 columns, as the line reader leaves it.
struct Line {
  char buf[500];
  explicit Line(const std::string& text) {
    // Blanks go in first, so the columns after a short text are blank. The buffer has no
    // terminating null; its length is always passed along.
    std::memset(buf, ' ', sizeof buf);
    std::memcpy(buf, text.data(), text.size() < sizeof buf ? text.size() : sizeof buf);
  }
};

// Reads `text` with `fmt` into items of the given kinds ('i', 'd', or a string length > 0)
// and renders the values: integers in decimal, doubles as %.17g, strings in brackets.
struct ReadResult {
  int rc;
  // Filled whether or not the read succeeded, so a test can also see what a failed read left in
  // its items.
  std::vector<std::string> values;
};

// `kinds` mixes letters and lengths in one int, so a string item cannot be as long as the code of
// 'i' or 'd' (105 and 100 in ASCII): it would be taken for a number.
ReadResult read_kinds(const std::string& text, const char* fmt, const std::vector<int>& kinds,
                      int len = 500) {
  std::vector<char> line(static_cast<std::size_t>(len), ' ');
  std::memcpy(line.data(), text.data(), text.size() < line.size() ? text.size() : line.size());
  // The three vectors get their full size before any item is made, because the items refer to
  // their elements and growth would move these. -777 marks a number that the read did not assign.
  std::vector<int> ints(kinds.size(), -777);
  std::vector<double> dbls(kinds.size(), -777.0);
  std::vector<std::string> strs(kinds.size());
  std::vector<records::Item> items;
  for (std::size_t j = 0; j < kinds.size(); j++) {
    if (kinds[j] == 'i') {
      items.push_back(records::I(ints[j]));
    } else if (kinds[j] == 'd') {
      items.push_back(records::D(dbls[j]));
    } else {
      // The string gets its final length before its address is taken. The '#' filler shows up in
      // the result wherever the read failed to store a character or a padding blank.
      strs[j].assign(static_cast<std::size_t>(kinds[j]), '#');
      items.push_back(records::A(strs[j].data(), kinds[j]));
    }
  }
  records::Status st;
  ReadResult r;
  r.rc = records::read_internal_st(line.data(), len, fmt, items.data(),
                                   static_cast<int>(items.size()), &st);
  EXPECT_EQ(r.rc, st.number);
  for (std::size_t j = 0; j < kinds.size(); j++) {
    char tmp[64];
    if (kinds[j] == 'i') {
      std::snprintf(tmp, sizeof tmp, "%d", ints[j]);
      r.values.push_back(tmp);
    } else if (kinds[j] == 'd') {
      // 17 significant digits tell any two different doubles apart, so comparing the texts is as
      // strict as comparing the values. It is also why 0.0025 appears as 0.0025000000000000001.
      std::snprintf(tmp, sizeof tmp, "%.17g", dbls[j]);
      r.values.push_back(tmp);
    } else {
      r.values.push_back("[" + strs[j] + "]");
    }
  }
  return r;
}

struct ReadCase {
  std::string text;
  const char* fmt;
  std::vector<int> kinds;
  std::vector<std::string> expected;
  const char* why;
};

void check_reads(const std::vector<ReadCase>& table) {
  for (const ReadCase& c : table) {
    ReadResult r = read_kinds(c.text, c.fmt, c.kinds);
    EXPECT_EQ(r.rc, 0) << c.fmt << " on [" << c.text << "] -- " << c.why;
    EXPECT_EQ(r.values, c.expected) << c.fmt << " on [" << c.text << "] -- " << c.why;
  }
}

TEST(ReadNumbers, IntegerFields) {
  // A comma moves the start of the next field: in `1,,3` the first I5 stops after the 1, the
  // second finds a comma at once and gives 0, and the third begins at the 3.
  check_reads({
      {"  1 2", "(I5)", {'i'}, {"12"}, "inner blank ignored"},
      {"   -7", "(I5)", {'i'}, {"-7"}, "sign"},
      {"+  42", "(I5)", {'i'}, {"42"}, "blanks after the sign"},
      {"", "(I5)", {'i'}, {"0"}, "blank field is 0"},
      {"1,2", "(2I5)", {'i', 'i'}, {"1", "2"}, "comma ends a field early"},
      {"1,,3", "(3I5)", {'i', 'i', 'i'}, {"1", "0", "3"}, "empty field between commas"},
      {"-2147483648", "(I11)", {'i'}, {"-2147483648"}, "most negative 32-bit value"},
      {"  12\r", "(I4)", {'i'}, {"12"}, "field ends before the carriage return"},
      {"abc  42", "(3X,I4)", {'i'}, {"42"}, "X skips columns"},
      {"  7", "(I3,I5,F8.2,A4)", {'i', 'i', 'd', 4}, {"7", "0", "0", "[    ]"},
       "fields past the end of the text read as blank"},
  });
}

TEST(ReadNumbers, RealFields) {
  // Without a point in the field, the digits are scaled by 10^-d before the exponent applies:
  // `1E2` under D13.5 is 1 * 10^-5 * 10^2 = 0.001. Values out of range become inf or 0 and are no
  // error, since check_reads expects a result of 0 for each row.
  check_reads({
      {"          2.5          250", "(2D13.5)", {'d', 'd'}, {"2.5", "0.0025000000000000001"},
       "point overrides d; 250 has the implied point: 0.00250"},
      {"12", "(D13.5)", {'d'}, {"0.00012"}, "last 5 digits are the fraction"},
      {"12345", "(F13.2)", {'d'}, {"123.45"}, "implied point"},
      {"12345", "(F13.0)", {'d'}, {"12345"}, "d = 0: whole number"},
      {"1E2", "(D13.5)", {'d'}, {"0.001"}, "implied point and exponent"},
      {"1.5-3", "(F10.0)", {'d'}, {"0.0015"}, "sign directly followed by digits"},
      {"1.5+3", "(F10.0)", {'d'}, {"1500"}, "positive signed exponent"},
      {"1.5D 3", "(F10.0)", {'d'}, {"1500"}, "blanks after the exponent letter"},
      {"1.5e-3", "(F10.0)", {'d'}, {"0.0015"}, "lower-case e"},
      {"-1.5d+2", "(E10.0)", {'d'}, {"-150"}, "lower-case d, E descriptor"},
      {"  -  1 . 5", "(F10.3)", {'d'}, {"-1.5"}, "blanks inside ignored"},
      {"+.5", "(F3.1)", {'d'}, {"0.5"}, "no integer digits"},
      {"", "(F10.2)", {'d'}, {"0"}, "blank field"},
      {"1.5,2.5", "(2F10.0)", {'d', 'd'}, {"1.5", "2.5"}, "comma in a real field"},
      {"12", "(G10.1)", {'d'}, {"1.2"}, "G reads as F"},
      {"1.5", "(1P,F5.0)", {'d'}, {"1.5"}, "the scale factor does not change what is read"},
      {"0.1", "(F5.0)", {'d'}, {"0.10000000000000001"}, "nearest double to 0.1"},
      {"9007199254740993", "(F20.0)", {'d'}, {"9007199254740992"},
       "exact midpoint: ties to even"},
      {"9007199254740993.00001", "(F25.0)", {'d'}, {"9007199254740994"},
       "just above the midpoint rounds up"},
      {"1E400", "(F10.0)", {'d'}, {"inf"}, "beyond the largest double"},
      {"1E-400", "(F10.0)", {'d'}, {"0"}, "below the smallest subnormal"},
      {"4.9406564584124654E-324", "(F30.0)", {'d'}, {"4.9406564584124654e-324"},
       "smallest subnormal"},
      {"2.2250738585072014E-308", "(E30.0)", {'d'}, {"2.2250738585072014e-308"},
       "smallest normal"},
  });
}

TEST(ReadNumbers, LongMantissaKeepsCorrectRounding) {
  // More than 800 significant digits: the dropped tail only tells "above the midpoint".
  std::string text = "9007199254740993." + std::string(900, '0') + "1";
  int w = static_cast<int>(text.size());
  // The text has 16 + 1 + 901 = 918 characters, and the width must cover them all to bring the
  // final 1 into the field. That is why the line is 1000 columns long here.
  std::string fmt = "(F" + std::to_string(w) + ".0)";
  ReadResult r = read_kinds(text, fmt.c_str(), {'d'}, 1000);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.values[0], "9007199254740994");
  // The same digits without the final 1 are exactly the midpoint.
  text.back() = '0';
  r = read_kinds(text, fmt.c_str(), {'d'}, 1000);
  EXPECT_EQ(r.values[0], "9007199254740992");
  // Integer digits beyond what is kept still scale the value.
  std::string big(851, '0');
  // A 1 followed by 850 zeros is 10^850, far above the largest double of about 1.8 * 10^308.
  big[0] = '1';
  fmt = "(F" + std::to_string(big.size()) + ".0)";
  r = read_kinds(big, fmt.c_str(), {'d'}, 1000);
  EXPECT_EQ(r.values[0], "inf");
  std::string small(932, '0');
  small[0] = '.';
  // The 1 is the 331st digit after the point, so the mantissa alone is 10^-331, which would round
  // to 0. Only with the exponent counted in before rounding does e330 bring it to 0.1.
  small[331] = '1';
  small += "e330";
  fmt = "(F" + std::to_string(small.size()) + ".0)";
  r = read_kinds(small, fmt.c_str(), {'d'}, 1000);
  EXPECT_EQ(r.values[0], "0.10000000000000001");
}

TEST(ReadStrings, WidthAgainstLength) {
  // L is the length of the item. A5 covers ABCDE and an item of 3 keeps CDE; A2 covers FG and an
  // item of 4 gets two blanks after it.
  check_reads({
      {"ABCDEFG", "(A5,A2)", {3, 4}, {"[CDE]", "[FG  ]"},
       "w >= L: rightmost L; w < L: w characters then blanks"},
      {"ABCDEFG", "(A)", {4}, {"[ABCD]"}, "A takes the length of the string"},
      {"AB", "(A4,A3)", {4, 3}, {"[AB  ]", "[   ]"}, "past the end of the text: blanks"},
      {"x,y", "(A3)", {3}, {"[x,y]"}, "a comma is an ordinary character in A"},
      {"12345", "(2X,A2)", {2}, {"[34]"}, "after X"},
  });
  // A line of 500 columns read whole, then a field reaching past the record end.
  std::string text = "first" + std::string(490, ' ') + "last!";
  ReadResult r = read_kinds(text, "(A500)", {500});
  EXPECT_EQ(r.values[0], "[" + text + "]");
  // The field spans columns 496 to 505 of a 500-column record. The five columns past the end count
  // as blanks and raise no error.
  r = read_kinds(text, "(495X,A10)", {10});
  EXPECT_EQ(r.values[0], "[last!     ]");
}

struct ReadErrorCase {
  std::string text;
  const char* fmt;
  std::vector<int> kinds;
  int rc;
  const char* why;
};

TEST(ReadErrors, NumbersAndTexts) {
  // The rows with 235 use the text `1`, which would read well as a number or a string, so the
  // fault can only come from pairing the item with the wrong descriptor. The rows with 217 need a
  // second record, which an internal record does not have.
  const std::vector<ReadErrorCase> table = {
      {"    5.0", "(I7)", {'i'}, 231, "point in an integer field"},
      {"  12\r", "(I5)", {'i'}, 231, "carriage return inside the field"},
      {"  1x", "(I4)", {'i'}, 231, "letter in an integer field"},
      {"2147483648", "(I10)", {'i'}, 231, "beyond the 32-bit range"},
      {"1.5E", "(F5.0)", {'d'}, 231, "exponent letter without digits"},
      {"1.5.2", "(F5.0)", {'d'}, 231, "two points"},
      {"1.5E2x", "(F6.0)", {'d'}, 231, "character after the exponent digits"},
      {"1.5 x", "(F6.0)", {'d'}, 231, "letter after the mantissa"},
      {"  2.5\r", "(F6.0)", {'d'}, 231, "carriage return in a real field"},
      {"1 2", "(I1,/,I1)", {'i', 'i'}, 217, "a second record of an internal record"},
      {"1 2", "(I2)", {'i', 'i'}, 217, "format reversion needs a second record"},
      {"1", "(I5)", {'d'}, 235, "double under I"},
      {"1", "(F5.0)", {'i'}, 235, "integer under F"},
      {"1", "(A5)", {'i'}, 235, "integer under A"},
      {"1", "(I5)", {3}, 235, "string under I"},
      {"1", "(I5", {'i'}, 222, "missing closing parenthesis"},
      {"1", "(I5,Q)", {'i'}, 221, "unknown descriptor"},
      {"1", "('x')", {'i'}, 246, "no data descriptor"},
      {"1", "(70000X,I5)", {'i'}, 219, "beyond the longest record"},
  };
  for (const ReadErrorCase& c : table) {
    ReadResult r = read_kinds(c.text, c.fmt, c.kinds);
    EXPECT_EQ(r.rc, c.rc) << c.fmt << " on [" << c.text << "] -- " << c.why;
  }
}

TEST(ReadErrors, ItemsBeforeTheFaultAreAssigned) {
  // I5 takes `   12` and I3 takes `  x`, so the fault comes after the first item has been stored.
  ReadResult r = read_kinds("   12  x", "(I5,I3)", {'i', 'i'});
  EXPECT_EQ(r.rc, 231);
  EXPECT_EQ(r.values[0], "12");
  EXPECT_EQ(r.values[1], "-777") << "the failed item keeps its value";
}

// The trace of a read names each field by its columns, descriptor and value index, so that a
// caller can point at the field that failed: columns counted by hand from the formats.
TEST(ReadTrace, ColumnsDescriptorsAndTheFailedField) {
  struct TraceCase {
    const char* text;
    const char* fmt;
    int nint, ndouble;          // items: nint ints, then ndouble doubles (one item each)
    int rc;
    const char* spans;          // "column:width:kind:w.d" per field, blank separated
    // 1 when the last field recorded is the one that failed, 0 when no recorded field is to blame.
    int failed;
    const char* why;
  };
  // The width recorded is what the field really used, while w.d stays that of the descriptor: in
  // `2.5,7` the comma in column 6 cuts the first field to 5 columns, and the next starts in 7.
  const std::vector<TraceCase> table = {
      {"    4         100.          0.5", "(I5,2F13.0)", 1, 2, 0,
       "1:5:I:5.0 6:13:F:13.0 19:13:F:13.0", 0, "every field in turn"},
      {"   30\t150.", "(I5,F13.0)", 1, 1, 231, "1:5:I:5.0 6:13:F:13.0", 1,
       "the tab field fails and is the last one recorded"},
      {"  2.5,7", "(2D13.5)", 0, 2, 0, "1:5:D:13.5 7:13:D:13.5", 0,
       "a comma ends the first field early"},
      {"  1.0  2.0", "(1X,D4.1,1X,D4.1)", 0, 2, 0, "2:4:D:4.1 7:4:D:4.1", 0,
       "columns passed over by X are no field"},
      {"  1x", "(I4)", 1, 0, 231, "1:4:I:4.0", 1, "a single failing field"},
      {"1", "(65534X,F5.0)", 0, 1, 219, "65535:5:F:5.0", 1, "a field beyond the longest record"},
  };
  for (const TraceCase& c : table) {
    std::string text = c.text;
    Line line(text);
    int iv[4] = {0, 0, 0, 0};
    double dv[4] = {0, 0, 0, 0};
    std::vector<records::Item> items;
    for (int k = 0; k < c.nint; ++k) items.push_back(records::I(iv[k]));
    for (int k = 0; k < c.ndouble; ++k) items.push_back(records::D(dv[k]));
    records::Status st;
    records::FieldTrace trace;
    trace.n = 99;  // the read clears it
    int rc;
    // A braced list has its length fixed where the call is written, so each item count has its own
    // call. A row must therefore have one to three items; the last branch passes just the first.
    if (items.size() == 2)
      rc = records::read_internal_st(line.buf, 500, c.fmt, {items[0], items[1]}, &st, &trace);
    else if (items.size() == 3)
      rc = records::read_internal_st(line.buf, 500, c.fmt, {items[0], items[1], items[2]}, &st,
                                     &trace);
    else
      rc = records::read_internal_st(line.buf, 500, c.fmt, {items[0]}, &st, &trace);
    EXPECT_EQ(rc, c.rc) << c.why;
    std::string spans;
    for (int k = 0; k < trace.n; ++k) {
      const records::FieldSpan& f = trace.field[k];
      const char kind = "?IFEDGA"[f.kind <= records::NODE_A ? f.kind : 0];
      char one[64];
      std::snprintf(one, sizeof one, "%s%d:%d:%c:%d.%d", k ? " " : "", f.column, f.width, kind,
                    f.w, f.d);
      spans += one;
      EXPECT_EQ(f.item, k) << c.why;
    }
    EXPECT_EQ(spans, c.spans) << c.why;
    EXPECT_EQ(trace.failed, c.failed) << c.why;
  }
}

// A record of more fields than the trace holds: a failure in a field past the last one recorded
// must not blame the last field recorded, which read well.
TEST(ReadTrace, FailurePastTheRecordedFieldsBlamesNoField) {
  // Two more than the trace holds: the first extra field reads well and the second fails, both
  // unrecorded. With one column per field, this count must stay within the 500 columns of Line, or
  // the 'x' would be cut off.
  const int nfields = records::MAX_TRACE + 2;
  std::string text(static_cast<size_t>(nfields), '1');
  text[static_cast<size_t>(nfields - 1)] = 'x';
  Line line(text);
  std::vector<int> iv(static_cast<size_t>(nfields), 0);
  records::Status st;
  records::FieldTrace trace;
  const std::string fmt = "(" + std::to_string(nfields) + "I1)";
  EXPECT_EQ(records::read_internal_st(line.buf, 500, fmt.c_str(), {records::Iarr(iv.data(), nfields)},
                                      &st, &trace),
            231);
  EXPECT_EQ(trace.n, records::MAX_TRACE);
  EXPECT_EQ(trace.failed, 0);
  EXPECT_EQ(iv[static_cast<size_t>(records::MAX_TRACE - 1)], 1);
}

TEST(ReadLine, PaddingCuttingAndEndOfFile) {
  testsupport::TempDir dir("records_readline_");
  ASSERT_TRUE(dir.ok());
  const std::string path_text = dir.file("records.txt");
  const char* path = path_text.c_str();
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::string longline(600, 'L');
  // 'E' is in column 500, the last one kept, and 'X' in column 501, the first one dropped, so a
  // cut that is off by one shows.
  longline[499] = 'E';
  longline[500] = 'X';
  std::string content = "abc\n\n" + longline + "\nwin\r\nlast";
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);

  records::Unit u;
  ASSERT_EQ(records::open_read(u, path, 11), 0);
  char buf[500];
  records::Status st;
  ASSERT_EQ(records::read_line_st(u, buf, 500, &st), 0);
  EXPECT_EQ(std::string(buf, 500), "abc" + std::string(497, ' '));
  ASSERT_EQ(records::read_line_st(u, buf, 500, &st), 0);
  // The buffer still held `abc` from the previous read; comparing all 500 columns shows that an
  // empty line overwrites it.
  EXPECT_EQ(std::string(buf, 500), std::string(500, ' ')) << "empty line";
  ASSERT_EQ(records::read_line_st(u, buf, 500, &st), 0);
  EXPECT_EQ(std::string(buf, 500), longline.substr(0, 500)) << "cut to 500 columns";
  ASSERT_EQ(records::read_line_st(u, buf, 500, &st), 0);
  // This read also shows that the 100 characters cut from the long line were skipped and did not
  // come back as a record of their own.
  EXPECT_EQ(std::string(buf, 5), "win\r ") << "carriage return is an ordinary character";
  ASSERT_EQ(records::read_line_st(u, buf, 500, &st), 0);
  EXPECT_EQ(std::string(buf, 5), "last ") << "last line without a line feed";
  EXPECT_EQ(records::read_line_st(u, buf, 500, &st), 217);
  EXPECT_EQ(st.number, 217);
  EXPECT_EQ(st.is_write, 0);
  EXPECT_EQ(st.internal, 0);
  EXPECT_EQ(st.unit, 11);
  // The file has five records, and the status names the sixth, the one that was asked for and not
  // found.
  EXPECT_EQ(st.record, 6);
  EXPECT_STREQ(st.file, path);

  // Rewinding starts again at the first record.
  records::rewind(u);
  ASSERT_EQ(records::read_line_st(u, buf, 500, &st), 0);
  EXPECT_EQ(std::string(buf, 3), "abc");
  // Rewinding restarts the record count as well, and it works after the end of the file was met.
  EXPECT_EQ(u.records, 1);
  records::close(u);
  EXPECT_EQ(records::read_line_st(u, buf, 500, &st), records::ERR_UNIT_CLOSED);
  std::remove(path);
}

}  // namespace

namespace {

TEST(RoundTrip, SeventeenDigitsReadBackExactly) {
  // Writing 17 significant digits (1P,E26.16) and reading them back must give every finite
  // double exactly: the write is correctly rounded and the read rounds correctly. Random bit
  // patterns cover subnormals and three-digit exponents.
  std::uint64_t state = 88172645463325252ULL;
  char rec[26];
  records::Status st;
  for (int n = 0; n < 200000; n++) {
    // A xorshift generator: shifts and exclusive ors never turn a nonzero state into zero, so the
    // seed must not be 0. The fixed seed gives the same values on each run.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double v;
    std::memcpy(&v, &state, sizeof v);
    // Infinities and NaNs have no digits to read back, and a NaN would fail the comparison even
    // with itself.
    if (!std::isfinite(v)) continue;
    // 1P puts one digit before the point and 16 after it, which makes 17; without it E26.16 would
    // give 16. The longest result, with a sign and a three-digit exponent, takes 23 of the 26
    // columns.
    ASSERT_EQ(records::write_internal_st(rec, 26, "(1P,E26.16)", {records::D(v)}, &st), 0);
    double back = 1.0;
    // The written field has its own point, so the 0 decimals of E26.0 play no part. Exponents of
    // three digits arrive without a letter, as in `-120`, and have to be understood in that form.
    ASSERT_EQ(records::read_internal_st(rec, 26, "(E26.0)", {records::D(back)}, &st), 0)
        << std::string(rec, 26);
    ASSERT_EQ(back, v) << std::string(rec, 26);
  }
}

}  // namespace
