// Measuring points of a campaign: lamella names j_kl and their positions, the walk over the
// lamella directories and their m.mp files, and the reader of one point's series (time,
// lamella, height, vx, vy, vz per line) with its line and number parsing.
#include "mp_series.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "number_text.hpp"

// Turns point ids into names, positions and paths, finds which points of a campaign exist by
// probing each possible path, and reads one point's file into a series. The reader takes a line
// with read_text_line, passes over it if blank_text holds, and has parse_numbers split the rest.
// Failures are recorded in the caller's AnalysisStatus and come back as -1, so a caller only has
// to hand the code on.
void lamella_name(const PointId* id, char* buf, size_t size) {
  snprintf(buf, size, "%d_%d%d", id->j, id->k, id->l);
}

// The digits k and l are tenths and hundredths: 3_17 gives 3 + 0.1 + 0.07 = 3.17.
double lamella_position(const PointId* id) { return id->j + id->k / 10.0 + id->l / 100.0; }

int parse_lamella_name(const char* text, PointId* id) {
  int j = 0, digits = 0;
  const char* p = text;
  // Stops after two digits, so in 123_45 the 3 stands where the underscore must be and the name is
  // refused.
  while (*p >= '0' && *p <= '9' && digits < 2) {
    j = 10 * j + (*p - '0');
    ++p;
    ++digits;
  }
  if (digits == 0 || p[0] != '_') return -1;
  // The tests run left to right and stop at the terminator, so a short name is not read past its
  // end.
  if (!(p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9' && p[3] == '\0')) return -1;
  id->j = j;
  id->k = p[1] - '0';
  id->l = p[2] - '0';
  return 0;
}

int point_file_path(const char* campaign, const PointId* id, char* buf, size_t size, AnalysisStatus* st) {
  int len = snprintf(buf, size, "%s/%d_%d%d/%d.mp", campaign, id->j, id->k, id->l, id->m);
  // snprintf returns the length the whole path needs, so a value of size or more means it was cut
  // off.
  if (len < 0 || static_cast<size_t>(len) >= size) return status_fail(st, "path too long below %s", campaign);
  return 0;
}

int list_campaign_points(const char* campaign, PointList* out, AnalysisStatus* st) {
  out->n = 0;
  struct stat sb;
  if (stat(campaign, &sb) != 0 || !S_ISDIR(sb.st_mode)) {
    return status_fail(st, "campaign directory %s does not exist", campaign);
  }
  char path[MAXPATH];
  PointId id;
  // The nesting of the loops alone produces the walk order; nothing is sorted afterwards.
  for (id.j = 0; id.j <= 25; ++id.j) {
    for (id.k = 0; id.k <= 9; ++id.k) {
      for (id.l = 0; id.l <= 9; ++id.l) {
        for (id.m = 1; id.m <= 25; ++id.m) {
          if (point_file_path(campaign, &id, path, sizeof path, st) != 0) return -1;
          if (stat(path, &sb) != 0) {
            // Kept because the lstat below may overwrite errno before the message is made.
            int e = errno;
            // A link whose target is gone is an entry that cannot be read, not a missing point.
            if (e == ENOENT && lstat(path, &sb) == 0 && S_ISLNK(sb.st_mode)) {
              return status_fail(st, "cannot read %s: symbolic link to a missing file", path);
            }
            // ENOTDIR arises when a plain file bears a lamella's name; it counts as a lamella
            // without points.
            if (e == ENOENT || e == ENOTDIR) continue;
            errno = e;
            return status_fail(st, "cannot read %s: %s", path, strerror(errno));
          }
          if (!S_ISREG(sb.st_mode)) return status_fail(st, "%s is not a file", path);
          if (out->n == MAXPOINTS) {
            return status_fail(st, "more than %d measuring points in %s", MAXPOINTS, campaign);
          }
          out->id[out->n++] = id;
        }
      }
    }
  }
  if (out->n == 0) return status_fail(st, "no .mp files in campaign directory %s", campaign);
  return 0;
}

int read_text_line(FILE* f, char* buf, size_t size, const char* path, int lineno, AnalysisStatus* st) {
  // Read byte by byte: a line reader that stops at the first NUL would take the rest of a
  // binary line for a line end and pass rubbish as a blank or a good line.
  size_t len = 0;
  // Tells an empty line, which has at least its newline, from the end of the file, where nothing
  // was read.
  bool any = false;
  int c;
  while ((c = getc_unlocked(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\0') return status_fail(st, "%s line %d: binary data (NUL byte)", path, lineno);
    // One place stays reserved for the terminator.
    if (len + 1 >= size) return status_fail(st, "%s line %d: line too long", path, lineno);
    buf[len++] = static_cast<char>(c);
  }
  if (c == EOF && ferror(f)) return status_fail(st, "cannot read %s: %s", path, strerror(errno));
  buf[len] = '\0';
  if (!any) return 0;
  if (len > 0 && buf[len - 1] == '\r') buf[--len] = '\0';
  return 1;
}

int parse_numbers(const char* text, double* out, int count, const char** rest) {
  const char* p = text;
  int got = 0;
  // A comma is skipped only after a first number, so ",1" yields none, while "1,,2" yields two.
  while (got < count) {
    while (*p == ' ' || *p == '\t' || (*p == ',' && got > 0)) ++p;
    double v;
    const char* end = read_double(p, &v);
    if (end == p) break;
    out[got++] = v;
    p = end;
  }
  if (rest) *rest = p;
  return got;
}

bool blank_text(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p != ' ' && *p != '\t' && *p != '\r') return false;
  }
  return true;
}

int read_point_series(const char* campaign, const PointId* id, PointSeries* s, AnalysisStatus* st) {
  char path[MAXPATH];
  if (point_file_path(campaign, id, path, sizeof path, st) != 0) return -1;
  s->id = *id;
  s->n = 0;
  s->y = NAN;
  s->z = NAN;
  FILE* f = fopen(path, "r");
  if (!f) return status_fail(st, "cannot open %s: %s", path, strerror(errno));
  char line[512];
  int lineno = 0;
  int rc;
  // lineno counts the lines already read, blank ones included, so the line being read is lineno +
  // 1.
  while ((rc = read_text_line(f, line, sizeof line, path, lineno + 1, st)) == 1) {
    ++lineno;
    if (blank_text(line)) continue;
    double x[6];
    const char* rest = nullptr;
    int got = parse_numbers(line, x, 6, &rest);
    bool finite = true;
    for (int i = 0; i < got; ++i) finite = finite && std::isfinite(x[i]);
    if (got != 6 || !blank_text(rest) || !finite) {
      fclose(f);
      return status_fail(st, "%s line %d: expected six numbers (time, lamella, height, vx, vy, vz)", path,
                         lineno);
    }
    // Tested only when a further sample arrives, so a file with exactly MAXSAMPLES samples is
    // accepted.
    if (s->n == MAXSAMPLES) {
      fclose(f);
      return status_fail(st, "%s: more than %d samples", path, MAXSAMPLES);
    }
    // Lamella and height come from the first sample; in later lines they must be finite but are
    // not compared with it.
    if (s->n == 0) {
      s->y = x[1];
      s->z = x[2];
    }
    s->t[s->n] = x[0];
    s->v[0][s->n] = x[3];
    s->v[1][s->n] = x[4];
    s->v[2][s->n] = x[5];
    ++s->n;
  }
  fclose(f);
  // The loop ends with 0 at the end of the file or -1 after a failure already recorded in st.
  return rc < 0 ? -1 : 0;
}
