// Shared fixture of the report tests: a report stream held in memory, a stand-in page heading
// that leaves a visible marker line, and helpers that split the report into lines.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "leastsq/reports.hpp"
#include "testing/file_text.hpp"
#include "testing/golden.hpp"

namespace report_test {

// The stand-in heading writes "<HEADING page=P sub=S>" with the page flag it was given, so a
// test sees where a section opened and whether the heading was told to start a new page.
inline records::Unit* g_heading_unit = nullptr;
inline void marker_heading(int* page, int /*wide*/, int isubhd) {
  *g_heading_unit->os << "<HEADING page=" << *page << " sub=" << isubhd << ">\n";
  *page = 1;
}

struct Stream {
  std::ostringstream os;
  records::Unit unit;
  int page = 0;
  leastsq::ReportOut out{};
  Stream() {
    unit = records::ostream_unit(os, 16);
    g_heading_unit = &unit;
    out = leastsq::ReportOut{&unit, marker_heading, &page, 1};
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream is(os.str());
    std::string l;
    while (std::getline(is, l)) v.push_back(l);
    return v;
  }
};

// Renders lines in brackets so widths and trailing blanks show in a failure message.
inline std::string bracketed(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += "[" + l + "]\n";
  return s;
}

// Compares a report with the golden file `name` of the test folder: "" when they agree, else
// the file's path and its first differing line under a column ruler.  With
// KAVO_REGENERATE_GOLDEN=1 in the environment the golden file is rewritten instead (on purpose
// only; review the diff).
inline std::string compare_golden(const std::string& got, const char* name) {
  const std::string path = std::string(LEASTSQ_TEST_DIR) + "/golden/" + name;
  if (const char* r = std::getenv("KAVO_REGENERATE_GOLDEN"); r && std::string(r) == "1") {
    testsupport::write_file(path, got);
    return "";
  }
  bool exists = false;
  const std::string want = testsupport::file_text(path, &exists);
  if (!exists) return path + ": cannot be read";
  const std::string diff = testsupport::golden_difference(want, got);
  return diff.empty() ? "" : path + ": " + diff;
}

}  // namespace report_test
