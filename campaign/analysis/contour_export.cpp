// Contour export of a result table over the cross-section.
//
// For every point of the table the export places the point in the section,
//   relative (reference 0): x = station - left water edge (m), h = z / 100 (m above the bed)
//   absolute (reference 1): x = tape position j.kl (m),        h = bed(station) + z / 100 (m HN)
// (reference 2 writes both), and writes
//   target + "_rel.dat" / "_abs.dat": x, h, value_1·factor, ..., value_n·factor  (tab-separated)
//   target + "_rel.bln" / "_abs.bln": outline of the flowing part as a blanking polygon:
//                                     a line "count,0" (0: blank outside), then "x,y" lines
//   with extra = 1 also target + "_rel.vec" / "_abs.vec": x, h, value_2·factor, value_3·factor,
//   for point means the lateral and vertical velocity, the secondary flow in the section plane.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analyses.hpp"
#include "mp_series.hpp"
#include "result_table.hpp"
#include "section.hpp"

namespace {

ResultTable g_result;
SectionProfile g_profile;
Polygon g_outline;
double g_bed[MAXPOINTS];  // bed elevation under each point, m HN

FILE* open_output(const char* target, const char* suffix, char* path, AnalysisStatus* st) {
  if (join_path(target, suffix, path, MAXPATH, st) != 0) return nullptr;
  FILE* f = fopen(path, "w");
  if (!f) status_fail(st, "cannot create %s: %s", path, strerror(errno));
  return f;
}

int close_output(FILE* f, const char* path, AnalysisStatus* st) {
  bool bad = ferror(f) != 0;
  if (fclose(f) != 0 || bad) return status_fail(st, "cannot write %s", path);
  return 0;
}

// Horizontal position and height of row i in the chosen frame.
void place(int i, int absolute, double dy_vp, const WetSection* w, double* x, double* h) {
  const ResultRow* r = &g_result.row[i];
  double p = lamella_position(&r->id);
  if (absolute) {
    *x = p;
    *h = g_bed[i] + r->z / 100.0;
  } else {
    *x = dy_vp + p - w->left;
    *h = r->z / 100.0;
  }
}

int write_frame(const char* target, int absolute, double factor, int extra, double dy_vp, double wsp,
                const WetSection* w, AnalysisStatus* st) {
  const char* tag = absolute ? "_abs" : "_rel";
  char suffix[16], path[MAXPATH];

  snprintf(suffix, sizeof suffix, "%s.dat", tag);
  FILE* f = open_output(target, suffix, path, st);
  if (!f) return -1;
  for (int i = 0; i < g_result.nrows; ++i) {
    double x, h;
    place(i, absolute, dy_vp, w, &x, &h);
    fprintf(f, "%f\t%f", x, h);
    for (int c = 0; c < g_result.nvalues; ++c) {
      fputc('\t', f);
      write_value(f, g_result.row[i].value[c] * factor);
    }
    fputc('\n', f);
  }
  if (close_output(f, path, st) != 0) return -1;

  section_outline(&g_profile, wsp, w, absolute, dy_vp, &g_outline);
  snprintf(suffix, sizeof suffix, "%s.bln", tag);
  f = open_output(target, suffix, path, st);
  if (!f) return -1;
  fprintf(f, "%d,0\n", g_outline.n);
  for (int i = 0; i < g_outline.n; ++i) fprintf(f, "%f,%f\n", g_outline.x[i], g_outline.y[i]);
  if (close_output(f, path, st) != 0) return -1;

  if (!extra) return 0;
  snprintf(suffix, sizeof suffix, "%s.vec", tag);
  f = open_output(target, suffix, path, st);
  if (!f) return -1;
  for (int i = 0; i < g_result.nrows; ++i) {
    double x, h;
    place(i, absolute, dy_vp, w, &x, &h);
    fprintf(f, "%f\t%f\t", x, h);
    write_value(f, g_result.row[i].value[1] * factor);
    fputc('\t', f);
    write_value(f, g_result.row[i].value[2] * factor);
    fputc('\n', f);
  }
  return close_output(f, path, st);
}

}  // namespace

int run_bedgrid(const char* result, const char* geometry, const char* target, const char* basedata, double factor,
                int reference, int extra, AnalysisStatus* st) {
  if (reference < 0 || reference > 2) return status_fail(st, "reference must be 0, 1 or 2");
  if (extra != 0 && extra != 1) return status_fail(st, "extra must be 0 or 1");
  if (!std::isfinite(factor)) return status_fail(st, "the factor must be a finite number");
  if (read_result_table(result, &g_result, st) != 0) return -1;
  // A point without samples (a point-means file lists it with height nan) has no place in the
  // section and is left out.
  int kept = 0;
  for (int i = 0; i < g_result.nrows; ++i) {
    if (std::isfinite(g_result.row[i].z)) g_result.row[kept++] = g_result.row[i];
  }
  g_result.nrows = kept;
  if (kept == 0) return status_fail(st, "%s: no point has a height", result);
  if (extra && g_result.nvalues < 3) {
    return status_fail(st, "%s: the vector file needs three values per point, the file has %d", result,
                       g_result.nvalues);
  }
  // A value that the factor drives out of range would be written as a value that cannot be
  // computed; refuse the factor instead.
  for (int i = 0; i < g_result.nrows; ++i) {
    for (int c = 0; c < g_result.nvalues; ++c) {
      double v = g_result.row[i].value[c];
      if (std::isfinite(v) && !std::isfinite(v * factor)) {
        char name[16];
        lamella_name(&g_result.row[i].id, name, sizeof name);
        return status_fail(st, "%s: point %s/%d: value %d times the factor %g overflows", result, name,
                           g_result.row[i].id.m, c + 1, factor);
      }
    }
  }
  if (read_section_profile(geometry, &g_profile, st) != 0) return -1;
  BaseData base;
  if (read_base_data(basedata, &base, st) != 0) return -1;
  double wsp = g_profile.vp_elevation - base.dz_wsp;

  double mean_station = 0.0;
  for (int i = 0; i < g_result.nrows; ++i) {
    double s = base.dy_vp + lamella_position(&g_result.row[i].id);
    mean_station += s;
    if (bed_elevation_at(&g_profile, s, &g_bed[i]) != 0) {
      char name[16];
      lamella_name(&g_result.row[i].id, name, sizeof name);
      return status_fail(st, "lamella %s (station %.3f m) lies outside the profile %s", name, s, geometry);
    }
  }
  mean_station /= g_result.nrows;
  WetSection w;
  if (find_wet_section(&g_profile, wsp, mean_station, base.dy_l, base.dy_r, &w, st) != 0) return -1;
  // Every vertical must stand in the water of this section: on a dry bank its points would be
  // placed above the water surface, and in another channel (beyond an island or a bank that
  // rises above the surface) outside the outline.
  for (int i = 0; i < g_result.nrows; ++i) {
    double s = base.dy_vp + lamella_position(&g_result.row[i].id);
    char name[16];
    lamella_name(&g_result.row[i].id, name, sizeof name);
    if (!(g_bed[i] < wsp)) {
      return status_fail(st, "lamella %s (station %.3f m): the bed at %.3f m HN is not under the water surface at %.3f m HN",
                         name, s, g_bed[i], wsp);
    }
    if (s < w.left || s > w.right) {
      return status_fail(st, "lamella %s (station %.3f m) lies outside the wetted part of the section (%.3f m to %.3f m)",
                         name, s, w.left, w.right);
    }
  }

  if (reference == 0 || reference == 2) {
    if (write_frame(target, 0, factor, extra, base.dy_vp, wsp, &w, st) != 0) return -1;
  }
  if (reference == 1 || reference == 2) {
    if (write_frame(target, 1, factor, extra, base.dy_vp, wsp, &w, st) != 0) return -1;
  }
  return 0;
}
