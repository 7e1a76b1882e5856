// Cross-section geometry of the contour export: the profile file (VP elevation, then station and
// bed elevation), the base data line, the bed elevation at a station, the wetted stretch below
// the water surface (narrowed by dy_L and dy_R) and the outline of the wetted section.
#include "section.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mp_series.hpp"
#include "number_text.hpp"

int read_section_profile(const char* path, SectionProfile* p, AnalysisStatus* st) {
  p->n = 0;
  p->vp_elevation = NAN;
  FILE* f = fopen(path, "r");
  if (!f) return status_fail(st, "cannot open profile %s: %s", path, strerror(errno));
  char line[512];
  int lineno = 0;
  int rc;
  bool have_vp = false;
  while ((rc = read_text_line(f, line, sizeof line, path, lineno + 1, st)) == 1) {
    ++lineno;
    const char* q = line;
    while (*q == ' ' || *q == '\t') ++q;
    if (*q == '#' || blank_text(q)) continue;
    double x[2];
    const char* rest = nullptr;
    int want = have_vp ? 2 : 1;
    int got = parse_numbers(q, x, want, &rest);
    if (got != want || !blank_text(rest) || !std::isfinite(x[0]) || (want == 2 && !std::isfinite(x[1]))) {
      fclose(f);
      if (!have_vp) return status_fail(st, "%s line %d: expected the elevation of the survey point", path, lineno);
      return status_fail(st, "%s line %d: expected station and bed elevation", path, lineno);
    }
    if (!have_vp) {
      p->vp_elevation = x[0];
      have_vp = true;
      continue;
    }
    if (p->n == MAXPROFILE) {
      fclose(f);
      return status_fail(st, "%s: more than %d profile points", path, MAXPROFILE);
    }
    if (p->n > 0 && !(x[0] > p->station[p->n - 1])) {
      fclose(f);
      return status_fail(st, "%s line %d: stations must increase", path, lineno);
    }
    p->station[p->n] = x[0];
    p->bed[p->n] = x[1];
    ++p->n;
  }
  fclose(f);
  if (rc < 0) return -1;
  if (p->n < 2) return status_fail(st, "%s: a profile needs at least two points", path);
  return 0;
}

int read_base_data(const char* path, BaseData* b, AnalysisStatus* st) {
  FILE* f = fopen(path, "r");
  if (!f) return status_fail(st, "cannot open base data %s: %s", path, strerror(errno));
  char line[MAXPATH + 256];
  int rc = read_text_line(f, line, sizeof line, path, 1, st);
  fclose(f);
  if (rc < 0) return -1;
  if (rc == 0) return status_fail(st, "%s is empty", path);
  // The campaign directory may hold blanks; the five numbers are the last five tab fields.
  const char* field[5];
  int found = 0;
  for (char* p = line + strlen(line); p > line && found < 5;) {
    --p;
    if (*p == '\t') {
      field[4 - found] = p + 1;
      *p = '\0';
      ++found;
    }
  }
  if (found < 5) return status_fail(st, "%s: expected the campaign directory and five numbers", path);
  double v[5];
  for (int i = 0; i < 5; ++i) {
    const char* end = read_double(field[i], &v[i]);
    if (end == field[i] || !blank_text(end) || !std::isfinite(v[i])) {
      return status_fail(st, "%s: field %d is not a number", path, i + 2);
    }
  }
  b->dz_wsp = v[0];
  b->dy_vp = v[1];
  b->dy_l = v[2];
  b->dy_r = v[3];
  b->dz_omp = v[4];
  return 0;
}

int bed_elevation_at(const SectionProfile* p, double station, double* elevation) {
  if (!(station >= p->station[0] && station <= p->station[p->n - 1])) return -1;
  int i = 0;
  while (i + 2 < p->n && station > p->station[i + 1]) ++i;
  double a = p->station[i], b = p->station[i + 1];
  double t = (station - a) / (b - a);
  *elevation = p->bed[i] + t * (p->bed[i + 1] - p->bed[i]);
  return 0;
}

// Station where the bed between (sa, ea) and (sb, eb) reaches the level wsp, with ea and eb on
// opposite sides of it.
static double crossing(double sa, double ea, double sb, double eb, double wsp) {
  return sa + (wsp - ea) / (eb - ea) * (sb - sa);
}

int find_wet_section(const SectionProfile* p, double wsp, double inside, double dy_l, double dy_r,
                     WetSection* w, AnalysisStatus* st) {
  double e0;
  if (bed_elevation_at(p, inside, &e0) != 0) {
    return status_fail(st, "the measured verticals (station %.3f m) lie outside the profile", inside);
  }
  if (!(e0 < wsp)) {
    return status_fail(st, "the bed at the measured verticals (station %.3f m) is not under the water surface", inside);
  }
  int i = 0;  // segment [i, i+1] holding `inside`
  while (i + 2 < p->n && inside > p->station[i + 1]) ++i;

  w->left = p->station[0];
  double ps = inside, pe = e0;
  for (int v = i; v >= 0; --v) {
    if (p->bed[v] >= wsp) {
      w->left = crossing(ps, pe, p->station[v], p->bed[v], wsp);
      break;
    }
    ps = p->station[v];
    pe = p->bed[v];
  }
  w->right = p->station[p->n - 1];
  ps = inside;
  pe = e0;
  for (int v = i + 1; v < p->n; ++v) {
    if (p->bed[v] >= wsp) {
      w->right = crossing(ps, pe, p->station[v], p->bed[v], wsp);
      break;
    }
    ps = p->station[v];
    pe = p->bed[v];
  }
  if (dy_l < 0.0 || dy_r < 0.0) return status_fail(st, "dy_L and dy_R must not be negative");
  w->from = w->left + dy_l;
  w->to = w->right - dy_r;
  if (!(w->from < w->to)) {
    return status_fail(st, "dy_L and dy_R (%.3f m, %.3f m) leave no flowing part of the %.3f m wide section", dy_l,
                       dy_r, w->right - w->left);
  }
  return 0;
}

void section_outline(const SectionProfile* p, double wsp, const WetSection* w, int absolute, double dy_vp,
                     Polygon* out) {
  // Stations of the outline: the two limits and every profile point between them.
  double s[MAXPROFILE + 2], e[MAXPROFILE + 2];
  int ns = 0;
  s[ns++] = w->from;
  for (int i = 0; i < p->n; ++i) {
    if (p->station[i] > w->from && p->station[i] < w->to) s[ns++] = p->station[i];
  }
  s[ns++] = w->to;
  for (int i = 0; i < ns; ++i) {
    // The limits lie inside the profile by construction of the wet section; at a water edge the
    // interpolated bed may come out a rounding error above the surface.
    if (bed_elevation_at(p, s[i], &e[i]) != 0 || e[i] > wsp) e[i] = wsp;
  }
  out->n = 0;
  for (int i = 0; i < ns; ++i) {
    out->x[out->n] = absolute ? s[i] - dy_vp : s[i] - w->left;
    out->y[out->n] = absolute ? e[i] : 0.0;
    ++out->n;
  }
  // Back along the surface; where the bed touches the surface the vertex is there already.
  for (int i = ns - 1; i >= 0; --i) {
    if (!(e[i] < wsp)) continue;
    out->x[out->n] = absolute ? s[i] - dy_vp : s[i] - w->left;
    out->y[out->n] = absolute ? wsp : wsp - e[i];
    ++out->n;
  }
  out->x[out->n] = out->x[0];
  out->y[out->n] = out->y[0];
  ++out->n;
}
