// The recfmt tool end to end: its output format, its exit status, and every diagnostic of the
// record layer with its exact text on standard error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "records.hpp"
#include "testing/child_run.hpp"
#include "testing/temp_dir.hpp"

namespace {

// Runs the recfmt program as a child process and compares its exit status, standard output and
// standard error with exact expected values. A table of cases goes to check, which calls recfmt
// once per row and compares the ToolRun it gets back. The FatalLayer tests call the record
// functions directly instead. Those end the process on an error, so EXPECT_EXIT runs them in a
// forked child and matches its status and standard error. Variables changed in that child keep
// their old values in the test that goes on.
struct ToolRun {
  int status;  // exit status, -1 when killed
  std::string out;
  std::string err;
};

// Runs recfmt with `args` and `input` on standard input (no shell involved); its standard
// output goes to `out_file` when one is named (it is then not captured).
ToolRun recfmt(const std::vector<std::string>& args, const std::string& input,
               const char* out_file = nullptr) {
  testsupport::ChildRun how;
  how.argv = {RECFMT_PATH};
  // Each argument stays a separate argv entry, so the parentheses, quotes and blanks of a format
  // reach the tool unchanged.
  how.argv.insert(how.argv.end(), args.begin(), args.end());
  how.feed_input = true;
  how.input = input;
  if (out_file != nullptr) how.stdout_file = out_file;
  const testsupport::ChildResult r = testsupport::run_child(how);
  return ToolRun{r.exit_code, r.out, r.err};
}

// An empty out or err is an expectation too: the tool must print nothing on that stream. The args
// leave out the program name, which recfmt puts in front.
struct ToolCase {
  std::vector<std::string> args;
  std::string input;
  int status;
  std::string out;
  std::string err;
  const char* why;
};

void check(const std::vector<ToolCase>& table) {
  for (const ToolCase& c : table) {
    ToolRun r = recfmt(c.args, c.input);
    std::string cmd;
    // Built for the failure message and not executed; the quotes make blanks inside an argument
    // visible, as in 'a:ab '.
    for (const std::string& a : c.args) cmd += " '" + a + "'";
    EXPECT_EQ(r.status, c.status) << cmd << " -- " << c.why;
    EXPECT_EQ(r.out, c.out) << cmd << " -- " << c.why;
    EXPECT_EQ(r.err, c.err) << cmd << " -- " << c.why;
  }
}

// Two reading rows are worth tracing. Under (A3,A5) the line ABCDE gives ABC to a string of two,
// which keeps the rightmost BC, and DE to a string of five, which is padded on the right. Under
// 2D13.5 the second field, 250, has no point, so its last five digits count as decimals: 250 /
// 10^5 = 0.0025.
TEST(Recfmt, WritesAndReads) {
  check({
      {{"write", "(1P,E13.5)", "d:123.45"}, "", 0, "  1.23450E+02\n", "", "scaled E"},
      {{"write", "(I3,1X,A,F6.2)", "i:-7", "a:ab ", "d:0.125"}, "", 0, " -7 ab   0.13\n", "",
       "mixed items; a: keeps its trailing blank"},
      {{"write", "(2I2)", "i:1", "i:2", "i:3"}, "", 0, " 1 2\n 3\n", "", "reversion"},
      {{"write", "(F6.1,E10.2)", "d:-inf", "d:nan"}, "", 0, "  -inf       nan\n", "",
       "strtod literals for infinity and NaN"},
      {{"write", "(/,'x',/)"}, "", 0, "\nx\n\n", "", "no items"},
      {{"read", "(F8.2,I5)", "d", "i"}, "  12.5    7\n", 0, "12.5\n7\n", "", "two fields"},
      {{"read", "(A3,A5)", "a2", "a5"}, "ABCDE\n", 0, "[BC]\n[DE   ]\n", "",
       "strings with their blanks"},
      {{"read", "(2D13.5)", "d", "d"}, "          2.5          250", 0,
       "2.5\n0.0025000000000000001\n", "", "last line without a line feed"},
      {{"read", "(I5)", "i"}, "\n", 0, "0\n", "", "empty line reads blank"},
      {{"read", "(F10.0)", "d"}, "0.1\nsecond line\n", 0, "0.10000000000000001\n", "",
       "only the first line"},
  });
}

// An error inside a line names the internal file, while a missing line names unit 5, stdin and the
// record number. The caret lines up with the echoed format: "format " takes 7 columns and Q is the
// fifth character of (I5,Q), so 11 blanks come first. For (2(I5) it stands just past the six
// characters, after 13 blanks.
TEST(Recfmt, EveryDiagnosticEndsWithStatusOne) {
  check({
      {{"read", "(I7)", "i"}, "    5.0\n", 1, "",
       "I/O error 231 in formatted read, internal file: error on data conversion\n",
       "point in an integer field"},
      {{"read", "(I5)", "i"}, "", 1, "",
       "I/O error 217 in formatted read, unit 5: attempt to read past end of file\n"
       "file stdin, record 1\n",
       "no line on standard input"},
      {{"read", "(I1,/,I1)", "i", "i"}, "1\n2\n", 1, "",
       "I/O error 217 in formatted read, internal file: attempt to read past end of file\n",
       "second record of the line buffer"},
      {{"write", "(I3,/,70000X,I1)", "i:5", "i:1"}, "", 1, "  5\n",
       "I/O error 219 in formatted write, unit 6: attempt to read/write past end of record\n",
       "record longer than the longest record; the first record was already written"},
      {{"read", "(600X,65000X,I1)", "i"}, "1\n", 1, "",
       "I/O error 219 in formatted read, internal file: attempt to read/write past end of "
       "record\n",
       "field beyond the longest record"},
      {{"write", "(I2,F5.1)", "i:1", "i:2"}, "", 1, "",
       "I/O error 235 in formatted write, unit 6: edit descriptor does not match item type\n",
       "integer under F; the unfinished record is not written"},
      {{"read", "(A4)", "d"}, "abcd\n", 1, "",
       "I/O error 235 in formatted read, internal file: edit descriptor does not match item "
       "type\n",
       "double under A"},
      {{"write", "('x')", "i:1"}, "", 1, "",
       "I/O error 246 in formatted write, unit 6: infinite format scan for edit descriptor\n",
       "no data descriptor for the item"},
      {{"write", "(I5,Q)", "i:1"}, "", 1, "",
       "I/O error 221 in formatted write, unit 6: syntax error in format string\n"
       "format (I5,Q)\n"
       "           ^\n",
       "unknown descriptor, caret under it"},
      {{"read", "(2(I5)", "i"}, "1\n", 1, "",
       "I/O error 222 in formatted read, internal file: unbalanced parentheses in format "
       "string\n"
       "format (2(I5)\n"
       "             ^\n",
       "unclosed parenthesis, caret after the end"},
  });
}

TEST(Recfmt, OutputRefusedBySystemEndsWithStatusOne) {
  // /dev/full can be opened but refuses writes with ENOSPC, which makes a full disk reproducible.
  ToolRun r = recfmt({"write", "(I3)", "i:1"}, "", "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "I/O error 102 in formatted write, unit 6: write to the file failed (" +
                std::string(std::strerror(ENOSPC)) + ")\n");
  r = recfmt({"read", "(I3)", "i"}, "  7\n", "/dev/full");
  EXPECT_EQ(r.status, 1) << "printing the values read is a write too";
  EXPECT_NE(r.err.find("I/O error 102 in formatted write"), std::string::npos) << r.err;
}

TEST(Recfmt, HelpAndUsage) {
  ToolRun r = recfmt({"--help"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("recfmt write FORMAT ITEM..."), std::string::npos);
  EXPECT_NE(r.out.find("recfmt read FORMAT KIND..."), std::string::npos);
  EXPECT_EQ(r.err, "");
  // These fail on their arguments, so the status is 2 and not the 1 of a failed transfer:
  // characters after a number, a value beyond a 32-bit int, an empty number, unknown kinds, a
  // string length of 0, an unknown command and a missing format.
  const std::vector<std::vector<std::string>> bad = {
      {"write", "(I5)", "i:12x"},
      {"write", "(I5)", "i:99999999999"},
      {"write", "(F5.1)", "d:"},
      {"write", "(F5.1)", "x:1"},
      {"read", "(I5)", "a0"},
      {"read", "(I5)", "q"},
      {"frobnicate", "(I5)"},
      {"write"},
  };
  for (const auto& args : bad) {
    r = recfmt(args, "");
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: recfmt"), std::string::npos);
  }
}

// Internal writes cannot be reached through recfmt; their fatal diagnostics are checked here.
TEST(FatalLayer, InternalWriteDiagnostics) {
  // One internal record of four columns. I5 needs a fifth column (219), the slash asks for a
  // second record (220), and 2I2 fills the four columns with two items, so the third sends the
  // format back to its start in a new record (220).
  char buf[4];
  EXPECT_EXIT(records::write_internal(buf, 4, "(I5)", {records::I(1)}), testing::ExitedWithCode(1),
              "^I/O error 219 in formatted write, internal file: attempt to read/write past end "
              "of record\n$");
  EXPECT_EXIT(records::write_internal(buf, 4, "(I1,/,I1)", {records::I(1), records::I(2)}),
              testing::ExitedWithCode(1),
              "^I/O error 220 in formatted write, internal file: write after last internal "
              "record\n$");
  EXPECT_EXIT(records::write_internal(buf, 4, "(2I2)", {records::I(1), records::I(2), records::I(3)}),
              testing::ExitedWithCode(1), "error 220 .*write after last internal record");
}

TEST(FatalLayer, InternalReadDiagnostic) {
  char line[500];
  std::memset(line, ' ', sizeof line);
  std::memcpy(line, "    5.0", 7);
  int n = 0;
  // I7 takes in the point and fails; I5 on the same line ends one column before it. The failing
  // read runs in the child, so n is still 0 afterwards.
  EXPECT_EXIT(records::read_internal(line, 500, "(I7)", {records::I(n)}), testing::ExitedWithCode(1),
              "^I/O error 231 in formatted read, internal file: error on data conversion\n$");
  records::read_internal(line, 500, "(I5)", {records::I(n)});
  EXPECT_EQ(n, 5) << "a field that ends before the point reads normally";
}

TEST(FatalLayer, FileDiagnosticNamesFileAndRecord) {
  testsupport::TempDir dir("records_fatal_");
  ASSERT_TRUE(dir.ok());
  const std::string path_text = dir.file("records.txt");
  const char* path = path_text.c_str();
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "a\nb\n", 4), 4);
  ::close(fd);
  records::Unit u;
  ASSERT_EQ(records::open_read(u, path, 12), 0);
  char line[500];
  // Both records of the file are used up in the test itself. The child inherits that position, so
  // its read is the third and the message says record 3.
  records::read_line(u, line, 500);
  records::read_line(u, line, 500);
  std::string expected = "^I/O error 217 in formatted read, unit 12: attempt to read past end of "
                         "file\nfile " + std::string(path) + ", record 3\n$";
  EXPECT_EXIT(records::read_line(u, line, 500), testing::ExitedWithCode(1), expected);
  records::close(u);

  records::Unit full;
  ASSERT_EQ(records::open_write(full, "/dev/full", 9), 0);
  // Written inside the statement: the test framework flushes every stream before it forks.
  EXPECT_EXIT(
      {
        records::write(full, "(I2)", {records::I(1)});
        records::close(full);
      },
      testing::ExitedWithCode(1),
      "^I/O error 102 in formatted write, unit 9: write to the file failed \\(" +
          std::string(std::strerror(ENOSPC)) + "\\)\nfile /dev/full, record 1\n$");
  // The refused write took place in the child, so this process's copy of the unit has no pending
  // record to lose at close.
  EXPECT_EQ(records::close_st(full, nullptr), 0) << "nothing was written here";

  records::Unit w;
  ASSERT_EQ(records::open_write(w, path, 9), 0);
  // Record 1 is complete before the failing statement, so the double under I2 is reported at
  // record 2.
  records::write(w, "(I2)", {records::I(1)});
  expected = "^I/O error 235 in formatted write, unit 9: edit descriptor does not match item "
             "type\nfile " + std::string(path) + ", record 2\n$";
  EXPECT_EXIT(records::write(w, "(I2)", {records::D(1.0)}), testing::ExitedWithCode(1), expected);
  records::close(w);
  std::remove(path);
}

}  // namespace
