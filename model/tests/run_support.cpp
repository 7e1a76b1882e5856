// Helpers of kavo's end-to-end tests: input sets copied and edited line by line in a fresh run
// directory, the program run there with its status and output, and line-by-line comparison
// with the first difference shown (the clock line of echo.out masked).
#include "run_support.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kavotest {

namespace fs = std::filesystem;

// HasFailure covers the whole current test, so a failure in an earlier pass of a table loop also
// keeps the directories of the later passes. The error_code overload keeps a failed removal from
// throwing out of the destructor.
RunDirGuard::~RunDirGuard() {
  if (!dir.empty() && !::testing::Test::HasFailure()) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

std::string case_dir(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return std::string(KAVO_CASES) + "/" + name;
}

// A file that can't be opened reads as "", the same as an empty one; only `exists` tells them
// apart. Binary mode keeps the line ends as they are on disk.
std::string slurp(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  if (exists != nullptr) *exists = static_cast<bool>(in);
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void spit(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A final newline adds no empty line: "a\nb" and "a\nb\n" both give two lines, while "a\n\n" gives
// "a" and "".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      v.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) v.push_back(cur);
  return v;
}

std::string prepare(const std::string& name, const std::vector<Edit>& edits, std::string* why) {
  // mkdtemp writes the generated name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/kavo_test_XXXXXX";
  char* d = mkdtemp(tmpl);
  if (d == nullptr) {
    *why = "mkdtemp failed";
    return "";
  }
  std::string dir = d;
  if (!name.empty()) {
    for (const auto& e : fs::directory_iterator(case_dir(name))) {
      // Golden files stay behind, so the run directory starts with inputs only. The set must be
      // flat, because copy_file throws on a subdirectory.
      if (e.path().extension() == ".expected") continue;
      fs::copy_file(e.path(), dir + "/" + e.path().filename().string());
    }
  }
  // Edits apply in order and each one rereads its file, so a later edit sees the result of the
  // earlier ones.
  for (const Edit& ed : edits) {
    std::string path = dir + "/" + ed.file;
    // The text is written as given, so it must bring its own newlines.
    if (ed.old_line[0] == '\0') {
      spit(path, ed.new_line);
      continue;
    }
    std::vector<std::string> lines = lines_of(slurp(path));
    bool done = false;
    for (std::string& l : lines) {
      // The whole line must match, blanks included, and only the first match changes.
      if (l == ed.old_line) {
        l = ed.new_line;
        done = true;
        break;
      }
    }
    if (!done) {
      *why = std::string("no line \"") + ed.old_line + "\" in " + ed.file;
      return "";
    }
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    spit(path, text);
  }
  return dir;
}

// `dir` must be absolute: the child opens the capture files after its chdir, while the parent
// reads them from its own working directory.
RunResult run_kavo(const std::string& dir) {
  RunResult r{-1, "", "", dir};
  std::string out_path = dir + "/.stdout";
  std::string err_path = dir + "/.stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int fo = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int fe = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fo < 0 || fe < 0) _exit(126);
    dup2(fo, 1);
    dup2(fe, 2);
    execl(KAVO_BIN, "kavo", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process; 126 and 127 then arrive as the run's status.
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st))
    r.status = WEXITSTATUS(st);
  else if (WIFSIGNALED(st))
    r.status = 128 + WTERMSIG(st);
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  // Removed so that the directory holds just the inputs and what the program wrote.
  fs::remove(out_path);
  fs::remove(err_path);
  return r;
}

std::string diff_lines(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  std::vector<std::string> e = lines_of(expected), a = lines_of(actual);
  size_t n = e.size() > a.size() ? e.size() : a.size();
  for (size_t i = 0; i < n; ++i) {
    std::string el = i < e.size() ? e[i] : "<no line>";
    std::string al = i < a.size() ? a[i] : "<no line>";
    // The index tests report a missing line even if the other text really contains "<no line>".
    if (el != al || i >= e.size() || i >= a.size()) {
      // Each digit is the column number modulo 10, so column 10 shows 0.
      std::string ruler;
      for (size_t c = 1; c <= (el.size() > al.size() ? el.size() : al.size()); ++c)
        ruler += static_cast<char>('0' + c % 10);
      return "first difference at line " + std::to_string(i + 1) + ":\n         " + ruler +
             "\nexpected [" + el + "]\nactual   [" + al + "]\n";
    }
  }
  // Reached when all lines agree but the bytes don't, as with "a" (1 byte) against "a\n" (2
  // bytes).
  return "texts differ in their line ends (expected " + std::to_string(expected.size()) +
         " bytes, got " + std::to_string(actual.size()) + ")\n";
}

// The last line must keep the same label and mask text as mask_clock, or masked headers no longer
// match.
const char* const kHeaderMasked =
    "\n\n          KAVO SOLUTE TRANSPORT MODEL W/ PARAMETER ESTIMATION\n"
    "                      Version: 1.0 (Dec. 2026)      \n"
    "                      --------------------------\n\n\n"
    "          Runtime Information\n"
    "          -------------------\n"
    "          Date and Time :  dd-Mon-yy hh:mm:ss\n";

std::string mask_clock(const std::string& echo) {
  const std::string key = "          Date and Time :  ";
  size_t p = echo.find(key);
  if (p == std::string::npos) return echo;
  size_t v = p + key.size();
  // The fixed positions tested below need all 18 characters.
  if (echo.size() < v + 18) return echo;
  std::string d = echo.substr(v, 18);
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  bool month_ok = false;
  for (const char* m : months) month_ok = month_ok || d.compare(3, 3, m) == 0;
  auto digit = [&](int i) { return d[i] >= '0' && d[i] <= '9'; };
  // For " 5-Mar-26 07:08:09" the day is at 0-1, the month at 3-5, the year at 7-8 and the clock at
  // 10-17. A day written "05" is rejected.
  bool ok = (d[0] == ' ' || (d[0] >= '1' && d[0] <= '3')) && digit(1) && d[2] == '-' &&
            month_ok && d[6] == '-' && digit(7) && digit(8) && d[9] == ' ' && digit(10) &&
            digit(11) && d[12] == ':' && digit(13) && digit(14) && d[15] == ':' && digit(16) &&
            digit(17);
  if (!ok) return echo;
  return echo.substr(0, v) + "dd-Mon-yy hh:mm:ss" + echo.substr(v + 18);
}

}  // namespace kavotest
