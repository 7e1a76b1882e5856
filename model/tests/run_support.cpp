// Helpers of kavo's end-to-end tests: input sets copied and edited line by line in a fresh run
// directory, the program run there with its status and output, and the clock line of echo.out
// masked (files, directories and the run itself through the shared test support).
#include "run_support.hpp"

#include <filesystem>

#include "testing/child_run.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

namespace kavotest {

namespace fs = std::filesystem;

using testsupport::file_text;
using testsupport::lines_of;
using testsupport::write_file;

RunDirGuard::~RunDirGuard() { testsupport::remove_tree_unless_failed(dir); }

std::string case_dir(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return std::string(KAVO_CASES) + "/" + name;
}

std::string prepare(const std::string& name, const std::vector<Edit>& edits, std::string* why) {
  std::string dir = testsupport::make_temp_dir("kavo_test_");
  if (dir.empty()) {
    *why = "mkdtemp failed";
    return "";
  }
  if (!name.empty()) {
    for (const auto& e : fs::directory_iterator(case_dir(name))) {
      if (e.path().extension() == ".expected") continue;
      fs::copy_file(e.path(), dir + "/" + e.path().filename().string());
    }
  }
  for (const Edit& ed : edits) {
    std::string path = dir + "/" + ed.file;
    if (ed.old_line[0] == '\0') {
      write_file(path, ed.new_line);
      continue;
    }
    std::vector<std::string> lines = lines_of(file_text(path));
    bool done = false;
    for (std::string& l : lines) {
      if (l == ed.old_line) {
        l = ed.new_line;
        done = true;
        break;
      }
    }
    if (!done) {
      testsupport::remove_tree(dir);
      *why = std::string("no line \"") + ed.old_line + "\" in " + ed.file;
      return "";
    }
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write_file(path, text);
  }
  return dir;
}

RunResult run_kavo(const std::string& dir) {
  testsupport::ChildRun how;
  how.program = KAVO_BIN;
  how.argv = {"kavo"};
  how.dir = dir;
  const testsupport::ChildResult c = testsupport::run_child(how);
  // A program that could not be started counts as exit status 127, as from a shell.
  return RunResult{c.started ? c.status : 127, c.out, c.err, dir};
}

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
  if (echo.size() < v + 18) return echo;
  std::string d = echo.substr(v, 18);
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  bool month_ok = false;
  for (const char* m : months) month_ok = month_ok || d.compare(3, 3, m) == 0;
  auto digit = [&](int i) { return d[i] >= '0' && d[i] <= '9'; };
  bool ok = (d[0] == ' ' || (d[0] >= '1' && d[0] <= '3')) && digit(1) && d[2] == '-' &&
            month_ok && d[6] == '-' && digit(7) && digit(8) && d[9] == ' ' && digit(10) &&
            digit(11) && d[12] == ':' && digit(13) && digit(14) && d[15] == ':' && digit(16) &&
            digit(17);
  if (!ok) return echo;
  return echo.substr(0, v) + "dd-Mon-yy hh:mm:ss" + echo.substr(v + 18);
}

}  // namespace kavotest
