// Shared fixture of the report tests: a report stream held in memory, a stand-in page heading
// that leaves a visible marker line, and helpers that split the report into lines.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "leastsq/reports.hpp"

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

}  // namespace report_test
