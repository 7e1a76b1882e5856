// The analyses over the measuring points of a campaign. Each routine first computes its whole
// result table and writes the result file only when every point went well, so a failure leaves
// an earlier result file as it was.
#include "analyses.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "adv_stats.hpp"
#include "mp_series.hpp"
#include "result_table.hpp"

namespace {

// Working storage of one run: one point's samples, its autocorrelation coefficients, the point
// list and two tables. Too large for the stack, owned by the program for its whole life.
PointSeries g_series;
double g_coefficients[3][MAXSAMPLES];
PointList g_points;
ResultTable g_table;
ResultTable g_other;

const char* const kPointMeansColumns =
    "lamella\tpoint\ty\tz_cm\tvx_cm/s\tvy_cm/s\tvz_cm/s\tsamples";
const char* const kPmvColumns = "lamella\tpoint\ty\tz_cm\tvx_cm/s\tvy_cm/s\tvz_cm/s\tvmag_cm/s";
const char* const kStdColumns =
    "lamella\tpoint\ty\tz_cm\tsx_cm/s\tsy_cm/s\tsz_cm/s\tIx\tIy\tIz";
const char* const kTzColumns = "lamella\tpoint\ty\tz_cm\tTx_s\tTy_s\tTz_s";
const char* const kLdColumns = "lamella\tpoint\ty\tz_cm\tLx_cm\tLy_cm\tLz_cm";
const char* const kTauColumns = "lamella\tpoint\ty\tz_cm\ttau_xy_N/m2\ttau_xz_N/m2\ttau_yz_N/m2";
const char* const kTensorColumns =
    "lamella\tpoint\ty\tz_cm\ttau_xx_N/m2\ttau_yy_N/m2\ttau_zz_N/m2\ttau_xy_N/m2\ttau_xz_N/m2\ttau_yz_N/m2";
const char* const kSekColumns =
    "lamella\tpoint\ty\tz_cm\ttau_xy_N/m2\ttau_xz_N/m2\ttau_yz_N/m2\tdirection_deg";

// The next row of t for the point just read.
ResultRow* begin_row(ResultTable* t, const PointSeries* s) {
  ResultRow* r = &t->row[t->nrows++];
  r->id = s->id;
  r->y = s->y;
  r->z = s->z;
  for (double& v : r->value) v = NAN;
  return r;
}

// Reads a result table named by a target or a file: target + ext when that file exists, else
// `path` itself. The target's file comes first because a target may also name a file of another
// kind (the point-means file "Punktmittel" is the default target of the point means, and results
// may be put beside it). The table must have `nvalues` values per point; `kind` names them.
int read_table_or_target(const char* path, const char* ext, ResultTable* t, int nvalues, const char* kind,
                         AnalysisStatus* st) {
  char buf[MAXPATH];
  if (join_path(path, ext, buf, sizeof buf, st) != 0) return -1;
  const char* use = buf;
  if (!file_exists(buf)) {
    if (!file_exists(path)) return status_fail(st, "neither %s nor %s exists", path, buf);
    use = path;
  }
  if (read_result_table(use, t, st) != 0) return -1;
  if (t->nvalues != nvalues) {
    return status_fail(st, "%s: %d values per point where %s have %d", use, t->nvalues, kind, nvalues);
  }
  return 0;
}

double magnitude(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Means of the three components of the point just read.
void component_means(const PointSeries* s, double m[3]) {
  for (int c = 0; c < 3; ++c) m[c] = series_mean(s->v[c], s->n);
}

void point_covariances(const PointSeries* s, double m[3], double c[3][3]) {
  component_means(s, m);
  const double* const u[3] = {s->v[0], s->v[1], s->v[2]};
  covariance_matrix(u, s->n, m, c);
}

int write_to_target(const char* target, const char* ext, const char* columns, const ResultTable* t,
                    AnalysisStatus* st) {
  char path[MAXPATH];
  if (join_path(target, ext, path, sizeof path, st) != 0) return -1;
  return write_result_table(path, columns, t, st);
}

// The process's file creation mask (read by setting and restoring it).
mode_t current_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

int run_velmean(const char* campaign, AnalysisStatus* st) {
  if (list_campaign_points(campaign, &g_points, st) != 0) return -1;
  g_table.nrows = 0;
  g_table.nvalues = 4;
  for (int i = 0; i < g_points.n; ++i) {
    if (read_point_series(campaign, &g_points.id[i], &g_series, st) != 0) return -1;
    ResultRow* r = begin_row(&g_table, &g_series);
    if (g_series.n > 0) component_means(&g_series, r->value);
    r->value[3] = g_series.n;
  }
  char path[MAXPATH];
  if (join_path(campaign, POINT_MEANS_NAME, path, sizeof path, st) != 0) return -1;
  return write_result_table(path, kPointMeansColumns, &g_table, st);
}

int run_pmv(const char* campaign, const char* target, AnalysisStatus* st) {
  char path[MAXPATH];
  if (join_path(campaign, POINT_MEANS_NAME, path, sizeof path, st) != 0) return -1;
  if (read_result_table(path, &g_other, st) != 0) return -1;
  if (g_other.nvalues != 4) return status_fail(st, "%s is no point-means file (%d values per point)", path, g_other.nvalues);
  g_table.nrows = 0;
  g_table.nvalues = 4;
  for (int i = 0; i < g_other.nrows; ++i) {
    const ResultRow* in = &g_other.row[i];
    if (!(in->value[3] > 0.0)) continue;  // a point without samples has no mean
    ResultRow* r = &g_table.row[g_table.nrows++];
    *r = *in;
    r->value[3] = magnitude(in->value);
  }
  if (g_table.nrows == 0) return status_fail(st, "%s: no point has samples", path);
  // Contouring reads the section vertical by vertical, from the bed up.
  std::stable_sort(g_table.row, g_table.row + g_table.nrows, [](const ResultRow& a, const ResultRow& b) {
    double pa = lamella_position(&a.id), pb = lamella_position(&b.id);
    if (pa != pb) return pa < pb;
    return a.z < b.z;
  });
  return write_to_target(target, ".pmv", kPmvColumns, &g_table, st);
}

int run_turbint(const char* campaign, const char* target, const char* point_means, AnalysisStatus* st) {
  if (list_campaign_points(campaign, &g_points, st) != 0) return -1;
  if (read_table_or_target(point_means, ".pmv", &g_other, 4, "point means", st) != 0) return -1;
  g_table.nrows = 0;
  g_table.nvalues = 6;
  for (int i = 0; i < g_points.n; ++i) {
    if (read_point_series(campaign, &g_points.id[i], &g_series, st) != 0) return -1;
    if (g_series.n < 2) continue;
    int k = find_result_row(&g_other, &g_series.id);
    if (k < 0) {
      char name[16];
      lamella_name(&g_series.id, name, sizeof name);
      return status_fail(st, "point %s/%d has no mean velocity in %s", name, g_series.id.m, point_means);
    }
    double m[3], c[3][3];
    point_covariances(&g_series, m, c);
    double vmag = magnitude(g_other.row[k].value);
    ResultRow* r = begin_row(&g_table, &g_series);
    for (int a = 0; a < 3; ++a) {
      r->value[a] = std::sqrt(c[a][a]);
      r->value[3 + a] = vmag > 0.0 ? r->value[a] / vmag : NAN;
    }
  }
  if (g_table.nrows == 0) return status_fail(st, "no point of %s has two samples", campaign);
  return write_to_target(target, ".std", kStdColumns, &g_table, st);
}

// Coefficient files of a run written so far: each under a temporary name beside its final
// name, renamed only when the whole run has succeeded.
struct PendingFile {
  std::string temp, final_path;
};

// Removes the temporary files of a run that failed; the files they were to replace stay.
static void discard_pending(std::vector<PendingFile>* pending) {
  for (const PendingFile& p : *pending) unlink(p.temp.c_str());
  pending->clear();
}

// Gives every temporary file its final name.
static int commit_pending(std::vector<PendingFile>* pending, AnalysisStatus* st) {
  for (size_t i = 0; i < pending->size(); ++i) {
    const PendingFile& p = (*pending)[i];
    if (rename(p.temp.c_str(), p.final_path.c_str()) != 0) {
      int e = errno;
      std::vector<PendingFile> rest(pending->begin() + static_cast<long>(i), pending->end());
      discard_pending(&rest);
      pending->clear();
      return status_fail(st, "cannot replace %s: %s", p.final_path.c_str(), strerror(e));
    }
  }
  pending->clear();
  return 0;
}

// Writes the coefficients R(0..kmax) of the three components of the point just read into a
// temporary file beside target_lamella_m.akf and adds it to `pending`.
static int write_coefficients(const char* target, const PointSeries* s, int kmax, double dt,
                              std::vector<PendingFile>* pending, AnalysisStatus* st) {
  char name[16];
  lamella_name(&s->id, name, sizeof name);
  char path[MAXPATH];
  int len = snprintf(path, sizeof path, "%s_%s_%d.akf", target, name, s->id.m);
  if (len < 0 || static_cast<size_t>(len) + 7 >= sizeof path) return status_fail(st, "path too long: %s", target);
  std::string temp = std::string(path) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return status_fail(st, "cannot create %s: %s", path, strerror(errno));
  fchmod(fd, 0666 & ~current_umask());
  pending->push_back({temp, path});
  FILE* f = fdopen(fd, "w");
  if (!f) {
    close(fd);
    return status_fail(st, "cannot create %s: %s", path, strerror(errno));
  }
  fputs("# lag_s\tRx\tRy\tRz\n", f);
  for (int k = 0; k <= kmax; ++k) {
    fprintf(f, "%.9g", k * dt);
    for (int c = 0; c < 3; ++c) {
      fputc('\t', f);
      write_value(f, g_coefficients[c][k]);
    }
    fputc('\n', f);
  }
  bool bad = ferror(f) != 0 || fflush(f) != 0 || fsync(fileno(f)) != 0;
  if (fclose(f) != 0 || bad) return status_fail(st, "cannot write %s", path);
  return 0;
}

static int tscale_points(const char* campaign, const char* target, int with_coefficients,
                         std::vector<PendingFile>* pending, AnalysisStatus* st);

// The coefficient files of a run appear only when every point has been computed and the time
// scales are written: a failure leaves the files of an earlier run as they were.
int run_tscale(const char* campaign, const char* target, int with_coefficients, AnalysisStatus* st) {
  std::vector<PendingFile> pending;
  if (tscale_points(campaign, target, with_coefficients, &pending, st) != 0) {
    discard_pending(&pending);
    return -1;
  }
  return commit_pending(&pending, st);
}

static int tscale_points(const char* campaign, const char* target, int with_coefficients,
                         std::vector<PendingFile>* pending, AnalysisStatus* st) {
  if (list_campaign_points(campaign, &g_points, st) != 0) return -1;
  g_table.nrows = 0;
  g_table.nvalues = 3;
  for (int i = 0; i < g_points.n; ++i) {
    if (read_point_series(campaign, &g_points.id[i], &g_series, st) != 0) return -1;
    const PointSeries* s = &g_series;
    if (s->n < 2) continue;
    // The lags are taken at the mean interval; times that stand still or fall back (records
    // joined, a restarted counter) would give a wrong interval.
    bool increasing = true;
    for (int k = 1; k < s->n && increasing; ++k) increasing = s->t[k] > s->t[k - 1];
    double dt = (s->t[s->n - 1] - s->t[0]) / (s->n - 1);
    if (!increasing || !(dt > 0.0)) {
      char name[16];
      lamella_name(&s->id, name, sizeof name);
      return status_fail(st, "point %s/%d: the times do not increase", name, s->id.m);
    }
    double m[3];
    component_means(s, m);
    ResultRow* r = begin_row(&g_table, s);
    // All coefficients of a component come from one transform; the time scale walks them to
    // the first zero crossing, and the coefficient file shows them up to the largest crossing.
    int kmax = 0;
    bool fluctuates[3];
    for (int c = 0; c < 3; ++c) {
      int rc = series_autocorrelation(s->v[c], s->n, m[c], s->n - 1, g_coefficients[c]);
      if (rc == -2) return status_fail(st, "out of memory for the autocorrelation of %d samples", s->n);
      fluctuates[c] = rc == 0;
      int zero_lag = 0;
      r->value[c] = NAN;
      if (fluctuates[c]) time_scale_of_coefficients(g_coefficients[c], s->n, dt, &r->value[c], &zero_lag);
      kmax = std::max(kmax, zero_lag);
    }
    if (with_coefficients) {
      for (int c = 0; c < 3; ++c) {
        if (!fluctuates[c]) std::fill(g_coefficients[c], g_coefficients[c] + kmax + 1, NAN);
      }
      if (write_coefficients(target, s, kmax, dt, pending, st) != 0) return -1;
    }
  }
  if (g_table.nrows == 0) return status_fail(st, "no point of %s has two samples", campaign);
  return write_to_target(target, ".tz", kTzColumns, &g_table, st);
}

int run_eddysize(const char* point_means, const char* time_scales, const char* target, AnalysisStatus* st) {
  if (read_table_or_target(point_means, ".pmv", &g_other, 4, "point means", st) != 0) return -1;
  if (read_table_or_target(time_scales, ".tz", &g_table, 3, "time scales", st) != 0) return -1;
  for (int i = 0; i < g_table.nrows; ++i) {
    ResultRow* r = &g_table.row[i];
    int k = find_result_row(&g_other, &r->id);
    if (k < 0) {
      char name[16];
      lamella_name(&r->id, name, sizeof name);
      return status_fail(st, "point %s/%d has no mean velocity in %s", name, r->id.m, point_means);
    }
    double vmag = magnitude(g_other.row[k].value);
    for (int c = 0; c < 3; ++c) r->value[c] = vmag * r->value[c];  // cm/s · s = cm
  }
  g_table.nvalues = 3;
  return write_to_target(target, ".ld", kLdColumns, &g_table, st);
}

int run_shearxyz(const char* campaign, const char* target, int tensor, AnalysisStatus* st) {
  if (list_campaign_points(campaign, &g_points, st) != 0) return -1;
  g_table.nrows = 0;
  g_table.nvalues = tensor ? 6 : 3;
  for (int i = 0; i < g_points.n; ++i) {
    if (read_point_series(campaign, &g_points.id[i], &g_series, st) != 0) return -1;
    if (g_series.n < 2) continue;
    double m[3], c[3][3];
    point_covariances(&g_series, m, c);
    ResultRow* r = begin_row(&g_table, &g_series);
    double* v = r->value;
    if (tensor) {
      v[0] = reynolds_stress(c[0][0]);
      v[1] = reynolds_stress(c[1][1]);
      v[2] = reynolds_stress(c[2][2]);
      v += 3;
    }
    v[0] = reynolds_stress(c[0][1]);
    v[1] = reynolds_stress(c[0][2]);
    v[2] = reynolds_stress(c[1][2]);
  }
  if (g_table.nrows == 0) return status_fail(st, "no point of %s has two samples", campaign);
  return write_to_target(target, ".tau", tensor ? kTensorColumns : kTauColumns, &g_table, st);
}

int run_shearxr(const char* campaign, const char* target, AnalysisStatus* st) {
  if (list_campaign_points(campaign, &g_points, st) != 0) return -1;
  g_table.nrows = 0;
  g_table.nvalues = 4;
  for (int i = 0; i < g_points.n; ++i) {
    if (read_point_series(campaign, &g_points.id[i], &g_series, st) != 0) return -1;
    if (g_series.n < 2) continue;
    double m[3], c[3][3], q[3][3];
    point_covariances(&g_series, m, c);
    // Direction of the mean horizontal flow, counter-clockwise from x towards y; a point
    // without horizontal mean flow keeps the probe axes.
    double theta = std::atan2(m[1], m[0]);
    rotate_covariance(c, theta, q);
    ResultRow* r = begin_row(&g_table, &g_series);
    r->value[0] = reynolds_stress(q[0][1]);
    r->value[1] = reynolds_stress(q[0][2]);
    r->value[2] = reynolds_stress(q[1][2]);
    r->value[3] = theta * 180.0 / M_PI;
  }
  if (g_table.nrows == 0) return status_fail(st, "no point of %s has two samples", campaign);
  return write_to_target(target, ".sek", kSekColumns, &g_table, st);
}
