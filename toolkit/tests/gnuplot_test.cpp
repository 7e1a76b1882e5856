// Tests of the gnuplot string literal and of starting gnuplot: a stand-in "gnuplot" first on
// PATH writes down its argument, working directory and what its standard streams are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <string>

#include "gnuplot.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

using testsupport::file_text;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

TEST(GnuplotLiteral, SingleQuotesWithQuotesDoubled) {
  struct Case {
    const char* why;
    std::string text, literal;
  } cases[] = {
      {"empty text", "", "''"},
      {"plain text", "fit.png.part", "'fit.png.part'"},
      {"one quote", "it's", "'it''s'"},
      {"quotes at both ends and side by side", "'a''b'", "'''a''''b'''"},
      {"backslashes stay single", "a\\b\\\\", "'a\\b\\\\'"},
      {"blanks and tabs stay", " a\tb ", "' a\tb '"},
      {"command substitution and backquotes are literal", "$(rm x)`y`", "'$(rm x)`y`'"},
      {"double quotes and semicolon are literal", "\"x\"; plot 1", "'\"x\"; plot 1'"},
      {"line feed is copied as it is", "two\nlines", "'two\nlines'"},
      {"bytes above 127 stay", "Trägheit", "'Trägheit'"},
  };
  for (const auto& c : cases) EXPECT_EQ(gnuplot_literal(c.text), c.literal) << c.why;
}

// The real path behind a descriptor, as /proc shows it.
std::string fd_target(const std::string& link) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  if (n < 0) return "";
  buf[n] = '\0';
  return buf;
}

class GnuplotStartTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    ASSERT_EQ(mkdir(tmp.file("bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(tmp.file("work").c_str(), 0755), 0);
    // The stand-in: records its argument, folder and streams in $REC/ (copies of the streams
    // are looked at, as the records' own redirections would hide them), says something on
    // standard error and ends with $STANDIN_STATUS.
    ASSERT_TRUE(write_file(tmp.file("bin/gnuplot"),
                           "#!/bin/sh\n"
                           "printf '%s\\n' \"$#\" \"$1\" > \"$REC/args\"\n"
                           "pwd -P > \"$REC/cwd\"\n"
                           "exec 3<&0 4>&1 5>&2\n"
                           "readlink /proc/$$/fd/3 > \"$REC/stdin\"\n"
                           "readlink /proc/$$/fd/4 > \"$REC/stdout\"\n"
                           "readlink /proc/$$/fd/5 > \"$REC/stderr\"\n"
                           "echo \"stand-in ran on $1\" >&2\n"
                           "sleep ${STANDIN_SLEEP:-0}\n"
                           "exit ${STANDIN_STATUS:-0}\n"));
    ASSERT_EQ(chmod(tmp.file("bin/gnuplot").c_str(), 0755), 0);
    old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (tmp.file("bin") + ":" + old_path).c_str(), 1);
    setenv("REC", tmp.path().c_str(), 1);
    char* r = realpath(tmp.path().c_str(), nullptr);
    ASSERT_NE(r, nullptr);
    root = r;
    free(r);
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    unsetenv("REC");
    unsetenv("STANDIN_STATUS");
    unsetenv("STANDIN_SLEEP");
  }
  // Starts and waits; the exit status of the stand-in, or -1 when it did not start or end.
  // While it is started, the test's own standard streams are the files caller.in, caller.out
  // and caller.err, so that what the stand-in inherits can be told from /dev/null.
  int run(const char* script, const GnuplotStart& how) {
    const char* names[3] = {"caller.in", "caller.out", "caller.err"};
    const int flags[3] = {O_RDONLY | O_CREAT, O_WRONLY | O_CREAT | O_APPEND,
                          O_WRONLY | O_CREAT | O_APPEND};
    int saved[3];
    fflush(nullptr);
    for (int fd = 0; fd < 3; ++fd) {
      saved[fd] = dup(fd);
      const int f = open(tmp.file(names[fd]).c_str(), flags[fd], 0600);
      dup2(f, fd);
      close(f);
    }
    pid_t pid = 0;
    const int rc = gnuplot_start(script, how, &pid);
    for (int fd = 0; fd < 3; ++fd) {
      dup2(saved[fd], fd);
      close(saved[fd]);
    }
    if (rc != 0) return -1;
    int status = 0;
    if (gnuplot_wait(pid, &status) != 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  std::string recorded(const char* what) {
    std::string t = file_text(tmp.file(what));
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }
  TempDir tmp{"gnuplot_test"};
  std::string root;  // tmp without symbolic links, as the stand-in sees it
  std::string old_path;
};

TEST_F(GnuplotStartTest, FolderStreamsAndArgument) {
  const std::string here = fd_target("/proc/self/cwd");
  const std::string in = root + "/caller.in";
  const std::string out = root + "/caller.out";
  const std::string err = root + "/caller.err";
  const std::string work = root + "/work";
  const std::string errfile = root + "/gnuplot.err";
  struct Case {
    const char* why;
    const char* script;
    const char* dir;
    bool null_stdio;
    const char* stderr_file;
    std::string arg, cwd, stdout_to, stderr_to;
  } cases[] = {
      {"all inherited", "plot.gp", nullptr, false, nullptr, "plot.gp", here, out, err},
      {"own folder", "plot.gp", work.c_str(), false, nullptr, "plot.gp", work, out, err},
      {"quiet, error file", "first.gp", work.c_str(), true, errfile.c_str(), "first.gp", work,
       "/dev/null", errfile},
      {"error file alone", "report.gp", nullptr, false, errfile.c_str(), "report.gp", here, out,
       errfile},
      {"script like an option", "-s.gp", nullptr, false, nullptr, "./-s.gp", here, out, err},
  };
  for (const auto& c : cases) {
    GnuplotStart how;
    how.dir = c.dir;
    how.null_stdio = c.null_stdio;
    how.stderr_file = c.stderr_file;
    ASSERT_EQ(run(c.script, how), 0) << c.why;
    EXPECT_EQ(recorded("args"), "1\n" + c.arg) << c.why;
    EXPECT_EQ(recorded("cwd"), c.cwd) << c.why;
    EXPECT_EQ(recorded("stdout"), c.stdout_to) << c.why;
    EXPECT_EQ(recorded("stderr"), c.stderr_to) << c.why;
    EXPECT_EQ(recorded("stdin"), c.null_stdio ? "/dev/null" : in) << c.why;
  }
  // The error file holds what gnuplot said, and only that of the last run: it is emptied. The
  // other runs spoke on the caller's standard error.
  EXPECT_EQ(file_text(errfile), "stand-in ran on report.gp\n");
  EXPECT_EQ(file_text(err),
            "stand-in ran on plot.gp\nstand-in ran on plot.gp\nstand-in ran on ./-s.gp\n");
  struct stat sb;
  ASSERT_EQ(stat(errfile.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
}

TEST_F(GnuplotStartTest, RelativeErrorFileIsTakenFromTheCaller) {
  // The caller sits in the temporary folder; gnuplot runs in work/, its errors go to
  // ./err.txt of the caller, not to work/err.txt.
  const std::string here = fd_target("/proc/self/cwd");
  ASSERT_EQ(chdir(tmp.path().c_str()), 0);
  GnuplotStart how;
  how.dir = "work";
  how.stderr_file = "err.txt";
  const int rc = run("x.gp", how);
  ASSERT_EQ(chdir(here.c_str()), 0);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(file_text(tmp.file("err.txt")), "stand-in ran on x.gp\n");
  EXPECT_FALSE(testsupport::file_exists(tmp.file("work/err.txt")));
  EXPECT_EQ(recorded("cwd"), root + "/work");
}

TEST_F(GnuplotStartTest, ExitStatusAndFailures) {
  GnuplotStart how;
  setenv("STANDIN_STATUS", "3", 1);
  EXPECT_EQ(run("a.gp", how), 3);
  unsetenv("STANDIN_STATUS");

  // No gnuplot on PATH: the start fails with ENOENT, the error number the callers report.
  setenv("PATH", tmp.file("work").c_str(), 1);
  pid_t pid = -1;
  EXPECT_EQ(gnuplot_start("a.gp", how, &pid), ENOENT);

  // A folder that does not exist fails the start too.
  setenv("PATH", (tmp.file("bin") + ":" + old_path).c_str(), 1);
  how.dir = "/nonexistent/folder/of/the/test";
  EXPECT_NE(gnuplot_start("a.gp", how, &pid), 0);

  // Waiting for a process that is not a child gives its error and leaves the status alone.
  int status = 12345;
  EXPECT_EQ(gnuplot_wait(getpid(), &status), ECHILD);
  EXPECT_EQ(status, 12345);
}

void on_alarm(int) {}

TEST_F(GnuplotStartTest, WaitGoesOnAfterASignal) {
  // A signal caught while waiting (no restart of the wait) does not end the wait early.
  struct sigaction sa = {}, old = {};
  sa.sa_handler = on_alarm;
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
  itimerval t = {};
  t.it_value.tv_usec = 100000;
  setenv("STANDIN_SLEEP", "0.5", 1);
  setenv("STANDIN_STATUS", "4", 1);
  pid_t pid = 0;
  ASSERT_EQ(gnuplot_start("s.gp", GnuplotStart{}, &pid), 0);
  ASSERT_EQ(setitimer(ITIMER_REAL, &t, nullptr), 0);
  int status = 0;
  const int rc = gnuplot_wait(pid, &status);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status;
}

}  // namespace
