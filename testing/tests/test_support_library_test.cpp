// Tests of the shared test-support pieces: the temporary directory goes with its contents, the
// golden report points at the differing column, and a child run separates its outputs, feeds
// its input, sees its environment and is killed at its time limit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testing/child_run.hpp"
#include "testing/file_text.hpp"
#include "testing/golden.hpp"
#include "testing/temp_dir.hpp"

namespace {

using testsupport::ChildResult;
using testsupport::ChildRun;
using testsupport::run_child;

TEST(TempDir, PrivateDirectoryRemovedWithItsContentsAtScopeEnd) {
  // Declared outside the block because the path is still needed after the directory object has
  // ended.
  std::string kept;
  {
    testsupport::TempDir dir("support_test_");
    ASSERT_TRUE(dir.ok());
    kept = dir.path();
    struct stat sb;
    ASSERT_EQ(stat(kept.c_str(), &sb), 0);
    EXPECT_TRUE(S_ISDIR(sb.st_mode));
    EXPECT_EQ(sb.st_mode & 0777, 0700u) << "readable by its owner only";
    EXPECT_NE(kept.find("/support_test_"), std::string::npos) << kept;
    ASSERT_TRUE(testsupport::write_file(dir.file("a.txt"), "x"));
    // A file inside a subfolder makes the removal recursive; deleting only an empty or flat
    // directory would not pass.
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::write_file(dir.file("sub/b.txt"), "y"));
  }
  EXPECT_FALSE(testsupport::file_exists(kept)) << kept << " stayed";
}

// A test process that ends by exit() (as the child of a death test does) runs no destructors; the
// directories it made go all the same, and a forked child leaves its parent's alone.
TEST(TempDir, ExitOfTheMakingProcessRemovesItAndAForkedChildKeepsItsParents) {
  testsupport::TempDir parent("support_parent_");
  ASSERT_TRUE(parent.ok());
  const std::string program_dir = testsupport::program_temp_dir("support_program_");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The child leaves through std::exit, which flushes stdio; output still buffered at the fork
  // would be written a second time.
  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    // Never deleted, so no destructor can remove this directory and only the exit handler is left
    // to do it. The child also inherits the parent's list of owned directories, whose entries the
    // handler must skip by their process id.
    testsupport::TempDir* leaked = new testsupport::TempDir("support_child_");
    const std::string both = leaked->path() + "\n" + testsupport::program_temp_dir("support_cprog_");
    // _exit skips the exit handlers, and status 2 makes the parent's status check fail.
    if (write(fds[1], both.data(), both.size()) < 0) _exit(2);
    close(fds[1]);
    // std::exit runs the atexit handlers, which is what is being tested; _exit would leave both
    // directories behind.
    std::exit(0);
  }
  // While the parent held its own write end open, the read loop below would never see the end of
  // the pipe.
  close(fds[1]);
  std::string got;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  // The child closes the pipe before its exit handlers run, so the end of input does not yet mean
  // that the directories are gone. Only after this wait can their absence be checked.
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  const std::vector<std::string> made = testsupport::lines_of(got);
  ASSERT_EQ(made.size(), 2u) << got;
  for (const std::string& d : made) {
    // rfind with position 0 matches at the start only, so this is a prefix test; "/support_" fits
    // both names the child uses.
    EXPECT_EQ(d.rfind(testsupport::temp_root() + "/support_", 0), 0u) << d;
    EXPECT_FALSE(testsupport::file_exists(d)) << d << " stayed after the child's exit";
  }
  EXPECT_TRUE(testsupport::file_exists(parent.path())) << "the child removed its parent's directory";
  EXPECT_TRUE(testsupport::file_exists(program_dir)) << "the child removed its parent's directory";
}

TEST(TempDir, MadeBelowTmpdirWhenItIsSet) {
  testsupport::TempDir base("support_base_");
  ASSERT_TRUE(base.ok());
  const char* old = getenv("TMPDIR");
  // Copied, because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  const std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", base.path().c_str(), 1);
  const std::string d = testsupport::make_temp_dir("inner_");
  // The variable is restored before the first assertion on the result: a failing ASSERT returns at
  // once and would leave later tests with a TMPDIR that has been removed.
  if (old != nullptr)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d.rfind(base.path() + "/inner_", 0), 0u) << d;
  // mkdtemp replaces the six X in place, so the length stays that of the template.
  EXPECT_EQ(d.size(), base.path().size() + std::string("/inner_XXXXXX").size());
}

TEST(FileText, ReadsBackBytesAndTellsAMissingFile) {
  testsupport::TempDir dir("support_text_");
  // The length 9 is given explicitly, as the zero byte would otherwise end the string after "a".
  const std::string bytes("a\0b\r\nlast", 9);
  ASSERT_TRUE(testsupport::write_file(dir.file("f"), bytes));
  bool exists = false;
  EXPECT_EQ(testsupport::file_text(dir.file("f"), &exists), bytes);
  EXPECT_TRUE(exists);
  // `exists` is still true from the read above, so the check below shows that a failed open resets
  // it.
  EXPECT_EQ(testsupport::file_text(dir.file("none"), &exists), "");
  EXPECT_FALSE(exists);
  EXPECT_FALSE(testsupport::write_file(dir.file("no/such/folder"), "x"));
}

TEST(FileText, LinesOfAText) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n\n", {"", ""}},
      {" x \n y", {" x ", " y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(testsupport::lines_of(c.text), c.lines) << c.text;
}

TEST(Golden, RulerMarksEveryFifthAndTenthColumn) {
  EXPECT_EQ(testsupport::column_ruler(0), "");
  EXPECT_EQ(testsupport::column_ruler(4), "....");
  EXPECT_EQ(testsupport::column_ruler(12), "....+....1..");
  EXPECT_EQ(testsupport::column_ruler(30), "....+....1....+....2....+....3");
  // Index 94 is column 95: '+', four dots, then '0' for column 100 and '.' for column 101.
  EXPECT_EQ(testsupport::column_ruler(101).substr(94), "+....0.");
}

TEST(Golden, ReportNamesTheFirstDifferingLineAndShowsItsColumn) {
  EXPECT_EQ(testsupport::golden_difference("a\nb\n", "a\nb\n"), "");
  const std::string d = testsupport::golden_difference("  1.50\n  2.25\n  3.00\n",
                                                       "  1.50\n  2.26\n  3.01\n");
  EXPECT_EQ(d,
            "first difference at line 2:\n"
            "          ....+.\n"
            "expected [  2.25]\n"
            "actual   [  2.26]\n");
  // The differing character stands under ruler column 6 ('+' is the fifth, so one right of it).
  const size_t ruler = d.find("\n") + 1, exp = d.find("expected [");
  // Ten blanks and four dots put the '+' at offset 14. The same offset in the expected line holds
  // the '2' after the point, and one further is the '5' that differs.
  const size_t col_in_ruler = d.find('+', ruler) - ruler;
  EXPECT_EQ(d[exp + col_in_ruler + 1], '5');
}

TEST(Golden, MissingLinesAndLineEnds) {
  const struct {
    const char *expected, *actual, *report;
  } cases[] = {
      {"a\nb\n", "a\n",
       "first difference at line 2:\n          .\nexpected [b]\nactual   <no line>\n"},
      {"a\n", "a\nzz\n",
       "first difference at line 2:\n          ..\nexpected <no line>\nactual   [zz]\n"},
      {"a\n", "a", "texts differ in their line ends (expected 2 bytes, got 1)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testsupport::golden_difference(c.expected, c.actual), c.report);
    const ::testing::AssertionResult r = testsupport::same_text(c.expected, c.actual);
    // same_text must carry the report unchanged as its failure message, so each case checks both
    // functions.
    EXPECT_FALSE(r);
    EXPECT_EQ(std::string(r.message()), c.report);
  }
  EXPECT_TRUE(testsupport::same_text("x\n", "x\n"));
}

TEST(ChildRun, OutputsAreSeparatedAndStatusKept) {
  ChildRun how;
  // The error line comes between two output lines, so a shared capture would show up in either
  // text.
  how.argv = {"/bin/sh", "-c", "echo out; echo err >&2; echo more; exit 3"};
  const ChildResult r = run_child(how);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.out, "out\nmore\n");
  EXPECT_EQ(r.err, "err\n");
}

TEST(ChildRun, InputDirectoryAndEnvironment) {
  testsupport::TempDir dir("support_child_");
  ChildRun how;
  // ${SUPPORT_B-unset} gives "unset" only when the name is absent; a variable that was merely
  // emptied would print "[]".
  how.argv = {"/bin/sh", "-c", "cat; pwd; echo \"[$SUPPORT_A][${SUPPORT_B-unset}]\""};
  how.dir = dir.path();
  how.feed_input = true;
  // cat sends the text back while it is still being fed, so writing it all before reading any
  // output would block both sides.
  how.input = std::string(200000, 'x') + "\n";  // more than a pipe holds
  how.env = {"SUPPORT_A=set"};
  // Set in the test's own environment first, so that there is something for `unset` to take out.
  setenv("SUPPORT_B", "inherited", 1);
  how.unset = {"SUPPORT_B"};
  const ChildResult r = run_child(how);
  unsetenv("SUPPORT_B");
  ASSERT_EQ(r.status, 0) << r.err;
  char real[4096];
  // The temporary folder may lie behind a symbolic link, so the output is compared with the
  // resolved path.
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(r.out, how.input + real + "\n[set][unset]\n");
}

TEST(ChildRun, WithoutInputStdinIsEmpty) {
  ChildRun how;
  how.argv = {"/bin/sh", "-c", "wc -c"};
  const ChildResult r = run_child(how);
  EXPECT_EQ(r.status, 0);
  // Some versions of wc pad the count with blanks; the first character that is not a blank must be
  // the '0'.
  EXPECT_EQ(r.out.find_first_not_of(' '), r.out.find('0'));
  EXPECT_EQ(r.out.substr(r.out.find_first_not_of(' ')), "0\n");
}

TEST(ChildRun, TimeLimitKillsTheProgramAndWhatItStarted) {
  testsupport::TempDir dir("support_timeout_");
  ChildRun how;
  // The grandchild would write its file after two seconds if it were not killed with its group.
  how.argv = {"/bin/sh", "-c", "(sleep 2; touch late) & echo started; sleep 30"};
  how.dir = dir.path();
  how.timeout_seconds = 0.5;
  const ChildResult r = run_child(how);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
  // SIGKILL is 9 on Linux, so the status is 137.
  EXPECT_EQ(r.status, 128 + SIGKILL);
  EXPECT_EQ(r.out, "started\n");
  // The grandchild's two seconds have surely passed after this sleep, so a missing file means that
  // it was killed and not just slow.
  sleep(3);
  EXPECT_FALSE(testsupport::file_exists(dir.file("late")));
}

TEST(ChildRun, ProgramThatCannotStart) {
  ChildRun how;
  how.argv = {"/no/such/program"};
  const ChildResult r = run_child(how);
  EXPECT_FALSE(r.started);
  // The -1 keeps a failed start apart from any exit status, which is never negative.
  EXPECT_EQ(r.status, -1);
  EXPECT_NE(r.err.find("/no/such/program"), std::string::npos) << r.err;
}

TEST(ChildRun, SignalEndIsReportedAsSignal) {
  ChildRun how;
  // $$ is the shell's own process id, so the started program itself ends by the signal.
  how.argv = {"/bin/sh", "-c", "kill -TERM $$"};
  const ChildResult r = run_child(how);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(r.exit_code, -1);
  EXPECT_EQ(r.status, 128 + SIGTERM);
}

}  // namespace
