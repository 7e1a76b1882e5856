// Default geometry and base-data files of the report, read back from the campaign path.
#include "report_defaults.hpp"

#include <cstdio>
#include <cstring>
#include <string>

// Builds two input paths from the text of the campaign directory, without checking that the files
// exist. The base data path adds a fixed name to the directory. The profile path peels station
// directory, "adv" and water body off the end one by one, then picks a file name from one
// character of the station text. Both write into the caller's buffer and report a misfit through
// the status.
int default_basedata_path(const char* campaign, char* buf, size_t size, AnalysisStatus* st) {
  int len = snprintf(buf, size, "%s/Grunddaten.txt", campaign);
  // snprintf returns the length it needed, so a value equal to size already means the terminating
  // null cut off a character.
  if (len < 0 || static_cast<size_t>(len) >= size) return status_fail(st, "path too long: %s", campaign);
  return 0;
}

namespace {

// Splits off the last component of path (trailing slashes dropped): *parent gets the rest.
std::string last_component(const std::string& path, std::string* parent) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  // A bare name has no parent, so the next peel yields an empty component and the "adv" test
  // fails.
  if (slash == std::string::npos) {
    *parent = "";
    return p;
  }
  *parent = p.substr(0, slash);
  return p.substr(slash + 1);
}

}  // namespace

int default_geometry_path(const char* campaign, char* buf, size_t size, AnalysisStatus* st) {
  std::string adv_dir, water_dir, root;
  // Example: "/d/Nebel/adv/0101_2a/" gives name "0101_2a", adv "adv", water_dir "/d/Nebel" and
  // water "Nebel".
  std::string name = last_component(campaign, &adv_dir);
  std::string adv = last_component(adv_dir, &water_dir);
  std::string water = last_component(water_dir, &root);
  // The station begins after the first underscore, so further underscores belong to it.
  size_t us = name.find('_');
  if (adv != "adv" || water.empty() || us == std::string::npos) {
    return status_fail(st, "%s is not a campaign directory WATER/adv/DATE_STATION; name the profile with --geometry",
                       campaign);
  }
  std::string station = name.substr(us + 1);
  std::string file;
  if (water == "Hellbach") {
    // A station of one character yields the null character here and so falls to profile 4.
    char c = station.size() > 1 ? station[1] : '\0';
    file = std::string("Hellbachprof") + (c == '1' || c == '2' || c == '3' ? c : '4') + ".txt";
  } else if (water == "Nebel") {
    char c = station.empty() ? '\0' : station[0];
    file = std::string("Nebelprof") + (c == '1' || c == '2' ? c : '3') + ".txt";
  } else {
    return status_fail(st, "no profile file is known for the water body %s; name it with --geometry", water.c_str());
  }
  int len = snprintf(buf, size, "%s/Geometrie/%s", water_dir.c_str(), file.c_str());
  if (len < 0 || static_cast<size_t>(len) >= size) return status_fail(st, "path too long: %s", campaign);
  return 0;
}
