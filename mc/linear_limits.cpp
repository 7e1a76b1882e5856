// Reading the confidence limits of the estimation report (see linear_limits.hpp).
#include "mc/linear_limits.hpp"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace mc {
namespace {

// True only when the whole word is a number in the range of a double. read_linear_limits uses it
// to tell table rows from other lines of seven words.
bool number(const std::string& s, double* v) {
  char* end = nullptr;
  errno = 0;
  *v = std::strtod(s.c_str(), &end);
  return end != s.c_str() && *end == '\0' && errno == 0;
}

}  // namespace

std::vector<LinearLimits> read_linear_limits(const std::string& report) {
  std::vector<LinearLimits> all, section;
  int reach = 0;
  std::istringstream in(report);
  std::string line;
  // Runs at each new heading and once after the last line; without that final call the last reach
  // would be lost.
  auto close_section = [&]() {
    all.insert(all.end(), section.begin(), section.end());
    section.clear();
  };
  bool in_table = false;
  while (std::getline(in, line)) {
    const size_t at = line.find("NLSQFIT output for Reach #");
    if (at != std::string::npos) {
      close_section();
      // 26 is the length of the heading text searched for, so atoi starts right after the '#' and
      // skips the blanks before the number.
      reach = std::atoi(line.c_str() + at + 26);
      continue;
    }
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string t;
    while (words >> t) w.push_back(t);
    double v[5];
    const bool row = w.size() == 7 && w[1] == "NO" && number(w[2], &v[0]) && number(w[3], &v[1]) &&
                     number(w[4], &v[2]) && number(w[5], &v[3]) && number(w[6], &v[4]);
    int index = 0;
    if (row) index = std::atoi(w[0].c_str());
    if (row && index >= 1 && index <= 10) {
      if (!in_table) section.clear();   // a later table of the section replaces an earlier one
      in_table = true;
      // The printed index 1..10 becomes the parameter number 0..9. v[2], the ratio, is checked as
      // a number but not kept.
      section.push_back(LinearLimits{reach, index - 1, v[0], v[1], v[3], v[4]});
    } else if (!w.empty() && !(w.size() >= 2 && w[1] == "YES")) {
      in_table = false;
    }
  }
  close_section();
  return all;
}

}  // namespace mc
