// Fuzzing of the text readers of the analysis programs: ".mp" sample files, result tables,
// profile and base data files, and the section geometry built from whatever profile parses.
// The first input byte picks the reader, the rest is the file content.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "mp_series.hpp"
#include "result_table.hpp"
#include "section.hpp"

namespace {

std::string g_dir;

void remove_work_dir() {
  for (const char* f : {"/0_00/1.mp", "/table", "/base", "/profile"}) unlink((g_dir + f).c_str());
  rmdir((g_dir + "/0_00").c_str());
  rmdir(g_dir.c_str());
}

const std::string& work_dir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/fuzz-analysisXXXXXX";
    std::string d = mkdtemp(tmpl);
    g_dir = d;
    mkdir((d + "/0_00").c_str(), 0755);
    atexit(remove_work_dir);
    return d;
  }();
  return dir;
}

PointSeries g_series;
ResultTable g_table;
SectionProfile g_profile;
Polygon g_polygon;

void write_all(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size > 0 && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& dir = work_dir();
  AnalysisStatus st;
  status_clear(&st);
  int which = data[0] % 4;
  ++data;
  --size;
  if (which == 0) {
    write_all(dir + "/0_00/1.mp", data, size);
    PointId id{0, 0, 0, 1};
    if (read_point_series(dir.c_str(), &id, &g_series, &st) == 0) {
      for (int i = 0; i < g_series.n; ++i) {
        if (!std::isfinite(g_series.v[0][i])) abort();
      }
    }
  } else if (which == 1) {
    std::string path = dir + "/table";
    write_all(path, data, size);
    if (read_result_table(path.c_str(), &g_table, &st) == 0) {
      if (g_table.nrows < 1 || g_table.nvalues < 1 || g_table.nvalues > MAXVALUES) abort();
      PointId id = g_table.row[g_table.nrows - 1].id;
      if (find_result_row(&g_table, &id) < 0) abort();
    }
  } else if (which == 2) {
    std::string path = dir + "/base";
    write_all(path, data, size);
    BaseData b;
    if (read_base_data(path.c_str(), &b, &st) == 0 && !std::isfinite(b.dz_wsp)) abort();
  } else {
    std::string path = dir + "/profile";
    write_all(path, data, size);
    if (read_section_profile(path.c_str(), &g_profile, &st) != 0) return 0;
    // Probe the wetted stretch at a few stations with the surface at the survey point level.
    double wsp = g_profile.vp_elevation;
    for (int i = 0; i + 1 < g_profile.n && i < 8; ++i) {
      double inside = 0.5 * (g_profile.station[i] + g_profile.station[i + 1]);
      if (!std::isfinite(inside)) continue;
      WetSection w;
      status_clear(&st);
      if (find_wet_section(&g_profile, wsp, inside, 0.0, 0.0, &w, &st) != 0) continue;
      if (!(w.left <= inside && inside <= w.right)) abort();
      section_outline(&g_profile, wsp, &w, i % 2, 0.0, &g_polygon);
      if (g_polygon.n < 3 || g_polygon.n > MAXPOLYGON) abort();
    }
  }
  if (st.failed && st.message[0] == '\0') abort();
  return 0;
}
