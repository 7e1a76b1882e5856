// Result tables of the analysis programs: creating, writing and closing a tab-separated table
// (name, m, y, z, values; "nan" where a value cannot be computed), reading one back, and
// finding a measuring point's row in it.
#include "result_table.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Writes and reads tab-separated tables of measuring points. A table is opened with
// create_result_file, filled row by row and finished with close_result_file, which reports write
// errors for the whole file, since the row writers return none; write_result_table runs that
// sequence over a table in memory. In the other direction read_result_table skips comments and
// blank lines, passes each remaining line to parse_result_line and stops at the first bad one. The
// row's PointId is the key that find_result_row later searches by.
FILE* create_result_file(const char* path, const char* columns, AnalysisStatus* st) {
  FILE* f = fopen(path, "w");
  if (!f) {
    status_fail(st, "cannot create %s: %s", path, strerror(errno));
    return nullptr;
  }
  fprintf(f, "# %s\n", columns);
  return f;
}

void write_value(FILE* f, double v) {
  if (std::isfinite(v)) {
    fprintf(f, "%.9g", v);
  } else {
    fputs("nan", f);
  }
}

// Writes v with "%f", NaN and infinities as "nan".
static void write_fixed(FILE* f, double v) {
  if (std::isfinite(v)) {
    fprintf(f, "%f", v);
  } else {
    fputs("nan", f);
  }
}

void write_result_row(FILE* f, const ResultRow* row, int nvalues) {
  char name[16];
  lamella_name(&row->id, name, sizeof name);
  fprintf(f, "%s\t%d\t", name, row->id.m);
  write_fixed(f, row->y);
  fputc('\t', f);
  write_fixed(f, row->z);
  for (int i = 0; i < nvalues; ++i) {
    fputc('\t', f);
    write_value(f, row->value[i]);
  }
  fputc('\n', f);
}

int close_result_file(FILE* f, const char* path, AnalysisStatus* st) {
  // The error flag must be read before fclose, after which the stream is gone. fclose flushes
  // buffered text, so a full disk may show up only there.
  bool bad = ferror(f) != 0;
  if (fclose(f) != 0) bad = true;
  if (bad) return status_fail(st, "cannot write %s", path);
  return 0;
}

bool file_exists(const char* path) {
  struct stat sb;
  return stat(path, &sb) == 0 && S_ISREG(sb.st_mode);
}

int join_path(const char* base, const char* ext, char* buf, size_t size, AnalysisStatus* st) {
  int len = snprintf(buf, size, "%s%s", base, ext);
  // snprintf returns the length it needed without the terminator, so len == size is already
  // truncated: 8 characters do not fit a buffer of 8.
  if (len < 0 || static_cast<size_t>(len) >= size) return status_fail(st, "path too long: %s", base);
  return 0;
}

// One data line: name, m, y, z, values. Returns the number of values, or -1 when malformed.
static int parse_result_line(const char* line, ResultRow* row) {
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  char name[16];
  size_t len = 0;
  while (p[len] && p[len] != ' ' && p[len] != '\t') ++len;
  if (len == 0 || len >= sizeof name) return -1;
  memcpy(name, p, len);
  name[len] = '\0';
  if (parse_lamella_name(name, &row->id) != 0) return -1;
  p += len;
  double head[3];
  const char* rest = nullptr;
  if (parse_numbers(p, head, 3, &rest) != 3) return -1;
  // A point number must be whole and in 1..25; 2.5 and 26 are rejected, and NaN fails the first
  // test because it is unequal to itself.
  if (head[0] != std::floor(head[0]) || head[0] < 1 || head[0] > 25) return -1;
  row->id.m = static_cast<int>(head[0]);
  row->y = head[1];
  row->z = head[2];
  int got = parse_numbers(rest, row->value, MAXVALUES, &rest);
  // At least one value is required, and text left after MAXVALUES numbers makes the line malformed
  // instead of being dropped.
  if (got == 0 || !blank_text(rest)) return -1;
  return got;
}

int read_result_table(const char* path, ResultTable* t, AnalysisStatus* st) {
  t->nrows = 0;
  t->nvalues = 0;
  FILE* f = fopen(path, "r");
  if (!f) return status_fail(st, "cannot open %s: %s", path, strerror(errno));
  char line[1024];
  int lineno = 0;
  int rc;
  while ((rc = read_text_line(f, line, sizeof line, path, lineno + 1, st)) == 1) {
    ++lineno;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '#' || blank_text(p)) continue;
    if (t->nrows == MAXPOINTS) {
      fclose(f);
      return status_fail(st, "%s: more than %d points", path, MAXPOINTS);
    }
    // The line is parsed straight into the next free slot, which counts as a row only once nrows
    // is raised below.
    ResultRow* row = &t->row[t->nrows];
    int nv = parse_result_line(p, row);
    if (nv < 0) {
      fclose(f);
      return status_fail(st, "%s line %d: expected lamella, point, lamella number, height and values", path,
                         lineno);
    }
    // The first data line sets the number of values, and every later line must match it.
    if (t->nrows > 0 && nv != t->nvalues) {
      fclose(f);
      return status_fail(st, "%s line %d: %d values where earlier lines have %d", path, lineno, nv, t->nvalues);
    }
    t->nvalues = nv;
    ++t->nrows;
  }
  fclose(f);
  if (rc < 0) return -1;
  if (t->nrows == 0) return status_fail(st, "%s holds no measuring point", path);
  return 0;
}

int find_result_row(const ResultTable* t, const PointId* id) {
  // A linear search, so with duplicate points the first row wins.
  for (int i = 0; i < t->nrows; ++i) {
    const PointId* r = &t->row[i].id;
    if (r->j == id->j && r->k == id->k && r->l == id->l && r->m == id->m) return i;
  }
  return -1;
}

int write_result_table(const char* path, const char* columns, const ResultTable* t, AnalysisStatus* st) {
  FILE* f = create_result_file(path, columns, st);
  if (!f) return -1;
  for (int i = 0; i < t->nrows; ++i) write_result_row(f, &t->row[i], t->nvalues);
  return close_result_file(f, path, st);
}
