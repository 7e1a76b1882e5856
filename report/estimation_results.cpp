// Estimates, limits and stop messages of a kavo run (see estimation_results.hpp).
//
// Parameter estimates file: per group "Estimated Parameters, Reach #  r", five lines later
// the estimated parameters (IFIXED 0, in parameter order) with "(1P,6(E13.5,1X))".
// Estimation report: per group a heading "NLSQFIT output for Reach #  r"; the first line of
// the form " ***** ... *****" is the stop message; the table after "ESTIMATES FROM LEAST
// SQUARES FIT" has a row per parameter, "NO" in columns 11-12 for an estimated one, the
// estimate in columns 13-29 and, below the heading "95 PERCENT CONFIDENCE LIMITS", the lower
// and upper limit in columns 59-75 and 76-92.
#include "report/estimation_results.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kavoreport {

namespace {

// Appends the lines of `path` to `lines`, without their newlines. `err` is set just when the file
// does not open; an empty file gives true and adds no line.
bool slurp_lines(const std::string& path, std::vector<std::string>* lines, std::string* err) {
  std::ifstream in(path);
  if (!in) {
    *err = path + ": cannot be opened";
    return false;
  }
  std::string l;
  while (std::getline(in, l)) lines->push_back(l);
  return true;
}

// Reach number after "#" in a heading line.
int heading_reach(const std::string& l) {
  // A line without "#" gives 0, and so does one without digits after it. Reaches count from 1, so
  // 0 matches no group in group_of. "Reach #  3" gives 3, as atoi skips the blanks.
  const size_t h = l.find('#');
  return h == std::string::npos ? 0 : std::atoi(l.c_str() + h + 1);
}

// `from` counts from 0, so columns 13-29 are field(l, 12, 17). `ok` is cleared on failure but
// never set, so one flag can gather several reads; the caller starts it at true. A short line, a
// blank field or one without a leading number fails.
double field(const std::string& l, size_t from, size_t len, bool* ok) {
  if (l.size() < from + len) {
    *ok = false;
    return 0.0;
  }
  const std::string s = l.substr(from, len);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str()) *ok = false;
  return v;
}

// A group is known by its last reach, the one that has the observations. The pointer points into
// the vector and holds only while no group is added or removed.
Group* group_of(std::vector<Group>* groups, int last_reach) {
  for (Group& g : *groups)
    if (g.last_reach == last_reach) return &g;
  return nullptr;
}

}  // namespace

const char* parameter_name(int k) {
  // Entry 0 is a filler, so that k indexes the table directly. Other k outside 1..10 also give "",
  // never a null pointer, so callers can append the result to a string.
  static const char* const names[11] = {
      "",
      "dispersion coefficient",
      "channel area",
      "storage zone area",
      "storage zone exchange coefficient",
      "channel decay rate",
      "storage zone decay rate",
      "accessible sediment per volume of water",
      "distribution coefficient",
      "channel sorption rate",
      "storage zone sorption rate"};
  return k >= 1 && k <= 10 ? names[k] : "";
}

const char* parameter_unit(int k) {
  static const char* const units[11] = {"", "m2/s", "m2", "m2", "1/s", "1/s", "1/s",
                                        "g/m3", "m3/g", "1/s", "1/s"};
  return k >= 1 && k <= 10 ? units[k] : "";
}

std::vector<Group> reach_groups(const RunInput& run) {
  std::vector<Group> groups;
  int first = 1;
  // With observations at reaches 2 and 4 of 5, the groups are 1-2 (site 1) and 3-4 (site 2); reach
  // 5 stays without a group.
  for (size_t r = 0; r < run.obs.size(); ++r) {
    if (run.obs[r].x.empty()) continue;
    Group g;
    g.first_reach = first;
    g.last_reach = static_cast<int>(r) + 1;
    g.site = static_cast<int>(groups.size()) + 1;
    groups.push_back(g);
    first = static_cast<int>(r) + 2;
  }
  return groups;
}

bool read_estimates(const RunInput& run, std::vector<Group>* groups, std::string* err) {
  // Numbers of the estimated parameters, from 1: IFIXED 0 at indices 0 and 2 gives {1, 3}. The
  // values in the estimates file carry no numbers, so this order alone tells which parameter each
  // belongs to.
  std::vector<int> free;
  for (int k = 0; k < 10; ++k)
    if (run.ifixed[k] == 0) free.push_back(k + 1);

  std::vector<std::string> est;
  if (!slurp_lines(run.path(4), &est, err)) return false;
  for (size_t i = 0; i < est.size(); ++i) {
    if (est[i].find("Estimated Parameters, Reach #") == std::string::npos) continue;
    Group* g = group_of(groups, heading_reach(est[i]));
    if (g == nullptr) continue;
    std::vector<double> vals;
    // The values start six lines below the heading and may wrap over several lines. Reading stops
    // at an empty line or once enough are found; too few or too many values then fail the count
    // check.
    for (size_t k = i + 6; k < est.size() && !est[k].empty() && vals.size() < free.size(); ++k) {
      std::istringstream is(est[k]);
      double v;
      while (is >> v) vals.push_back(v);
    }
    if (vals.size() != free.size()) {
      *err = run.path(4) + ": the estimates of reach " + std::to_string(g->last_reach) +
             " are incomplete";
      return false;
    }
    // A second block for the same reach replaces the first instead of adding to it. The estimates
    // start without limits, and the report pass below fills in what it finds.
    g->estimates.clear();
    for (size_t k = 0; k < free.size(); ++k)
      g->estimates.push_back({free[k], vals[k], false, false, 0, 0});
  }
  // Catches groups whose heading never appeared. With no estimated parameter both sizes are 0 and
  // the check passes.
  for (const Group& g : *groups)
    if (g.estimates.size() != free.size()) {
      *err = run.path(4) + ": no estimates of reach " + std::to_string(g.last_reach);
      return false;
    }

  std::vector<std::string> rep;
  if (!slurp_lines(run.path(5), &rep, err)) return false;
  // Group of the last heading seen; null before the first heading and after one for an unknown
  // reach, so lines there are ignored.
  Group* g = nullptr;
  bool table = false, limits = false;
  for (const std::string& l : rep) {
    if (l.find("NLSQFIT output for Reach #") != std::string::npos) {
      g = group_of(groups, heading_reach(l));
      table = limits = false;
      continue;
    }
    if (g == nullptr) continue;
    // The two markers take 7 and 6 characters, hence the minimum of 13, which keeps the length
    // passed to substr from wrapping below zero. A line of 34 characters leaves a message of 21,
    // such as "PARAMETER CONVERGENCE".
    if (g->convergence.empty() && l.size() > 12 && l.compare(0, 7, " ***** ") == 0 &&
        l.compare(l.size() - 6, 6, " *****") == 0) {
      g->convergence = l.substr(7, l.size() - 13);
      continue;
    }
    if (l.find("ESTIMATES FROM LEAST SQUARES FIT") != std::string::npos) {
      table = true;
      limits = false;
      continue;
    }
    if (table && l.find("95 PERCENT CONFIDENCE LIMITS") != std::string::npos) {
      limits = true;
      continue;
    }
    // Closes the table, so that later lines with "NO" in the same columns are not read as
    // estimates.
    if (table && l.find("RESIDUAL SUM OF SQUARES") != std::string::npos) {
      table = false;
      continue;
    }
    // 29 characters are just enough for the estimate field, 12 + 17. The limits lie further right,
    // and field checks their length itself.
    if (!table || l.size() < 29 || l.compare(10, 2, "NO") != 0) continue;
    const int k = std::atoi(l.substr(1, 3).c_str());
    for (Estimate& e : g->estimates) {
      if (e.parameter != k) continue;
      bool ok = true;
      const double v = field(l, 12, 17, &ok);
      // An unreadable estimate keeps the value from the estimates file.
      if (ok) e.value = v;
      e.in_report = true;
      if (limits) {
        bool lok = true;
        // Both limits must be readable, which takes a line of at least 92 characters; otherwise
        // neither is stored.
        const double lo = field(l, 58, 17, &lok), hi = field(l, 75, 17, &lok);
        if (lok) {
          e.has_limits = true;
          e.lower = lo;
          e.upper = hi;
        }
      }
    }
  }
  for (Group& gr : *groups)
    if (gr.convergence.empty()) gr.convergence = "not in the report";
  return true;
}

}  // namespace kavoreport
