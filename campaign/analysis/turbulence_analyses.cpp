// Spectra, flow axes, log law and discharge over the points of a campaign (see the header).
#include "turbulence_analyses.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "adv_stats.hpp"
#include "atomic_file.hpp"
#include "inertial_subrange.hpp"
#include "point_statistics.hpp"
#include "progress_bar.hpp"
#include "result_table.hpp"
#include "section_verticals.hpp"
#include "turbulence_tables.hpp"
#include "welch_spectrum.hpp"

namespace {

// The four run functions share these file-scope objects and overwrite them on each call, so two
// runs must not overlap in time. Static storage also keeps the large arrays off the stack.
CampaignStatistics g_stats;
SectionVerticals g_section;
ResultTable g_table;
PointList g_points;
// Work area for the point in hand: rows 0 to 2 take the densities of vx, vy and vz, row 3 that of
// the streamwise velocity, which feeds the inertial fit and goes into no .psd file.
double g_psd[4][WELCH_MAXFREQ];
// The densities of every point, kept until all points went well (32 MB at the most points).
double g_point_psd[MAXPOINTS][3][WELCH_MAXFREQ];
// Indexed by table row, not by position in g_points: a skipped point takes no row, so the two
// numberings can drift apart.
int g_point_nfreq[MAXPOINTS];
double g_point_df[MAXPOINTS];

// Prints t->nvalues values per row, so the caller sets that count to match `columns` before
// calling.
int write_point_table(const char* target, const char* ext, const char* columns, const ResultTable* t,
                      AnalysisStatus* st) {
  char path[MAXPATH];
  if (join_path(target, ext, path, sizeof path, st) != 0) return -1;
  AtomicFile a;
  if (atomic_open(path, &a, st) != 0) return -1;
  fprintf(a.f, "# %s\n", columns);
  for (int i = 0; i < t->nrows; ++i) write_result_row(a.f, &t->row[i], t->nvalues);
  return atomic_commit(&a, st);
}

// Appends to g_table, whose nrows the caller must have reset to 0 for this run. All values start
// as NaN, so one that is not filled in cannot show a number left from an earlier run.
ResultRow* begin_row(const PointId* id, double y, double z) {
  ResultRow* r = &g_table.row[g_table.nrows++];
  r->id = *id;
  r->y = y;
  r->z = z;
  for (double& v : r->value) v = NAN;
  return r;
}

// Writes the three spectra of table row i.
int write_psd_file(const char* target, int i, AnalysisStatus* st) {
  const PointId* id = &g_table.row[i].id;
  int nf = g_point_nfreq[i];
  double df = g_point_df[i];
  char name[16];
  lamella_name(id, name, sizeof name);
  char path[MAXPATH];
  // With target "out", name "3_12" and m = 4 the path is out_3_12_4.psd.
  int len = snprintf(path, sizeof path, "%s_%s_%d.psd", target, name, id->m);
  // snprintf returns the length the full text needs, so a result of sizeof path or more means the
  // name was cut. A cut name could be the same for several points, hence the refusal.
  if (len < 0 || static_cast<size_t>(len) >= sizeof path) return status_fail(st, "path too long: %s", target);
  AtomicFile a;
  if (atomic_open(path, &a, st) != 0) return -1;
  fprintf(a.f, "# %s\n", kPsdColumns);
  for (int k = 0; k < nf; ++k) {
    // Frequencies are not stored but rebuilt from the spacing: at 100 Hz and 1024-sample segments
    // df is 0.09765625 Hz, and the last line, k = 512, stands at 50 Hz, half the sample rate.
    fprintf(a.f, "%.9g", k * df);
    for (int c = 0; c < 3; ++c) {
      fputc('\t', a.f);
      write_value(a.f, g_point_psd[i][c][k]);
    }
    fputc('\n', a.f);
  }
  return atomic_commit(&a, st);
}

}  // namespace

// Works in two phases: the loop reads and evaluates every point into memory, and writing starts
// only after it. The .eps table comes last, once every spectrum has been committed.
int run_spectra(const char* campaign, const char* target, AnalysisStatus* st) {
  if (list_campaign_points(campaign, &g_points, st) != 0) return -1;
  // One series and one scratch array serve all points, so whatever is needed after the loop must
  // be copied out before the next read.
  PointSeries* s = shared_point_series();
  double* work = shared_scratch();
  g_table.nrows = 0;
  g_table.nvalues = 6;
  ProgressBar bar;
  progress_begin(&bar, g_points.n);
  ProgressScope scope{&bar};
  for (int i = 0; i < g_points.n; ++i) {
    progress_update(&bar, i);
    if (read_point_series(campaign, &g_points.id[i], s, st) != 0) return -1;
    // One sample spans no time and welch_psd refuses it, so such a point is passed over without a
    // table row instead of failing the run.
    if (s->n < 2) continue;
    if (check_increasing_times(s, st) != 0) return -1;
    // n samples span n - 1 intervals: 101 samples over 2 s give 50 Hz. The time check above must
    // come first, as it keeps the divisor positive.
    double fs = (s->n - 1) / (s->t[s->n - 1] - s->t[0]);
    double df = 0.0;
    int segments = 0;
    for (int c = 0; c < 3; ++c) {
      welch_psd(s->v[c], s->n, series_mean(s->v[c], s->n), fs, g_psd[c], &df, &segments);
    }
    double mx = series_mean(s->v[0], s->n), my = series_mean(s->v[1], s->n);
    // The angle of the mean horizontal velocity. Rotating by it makes U the length of that mean
    // vector: mx = 3 and my = 4 give U = 0.6 * 3 + 0.8 * 4 = 5.
    double theta = std::atan2(my, mx);
    streamwise_series(s->v[0], s->v[1], s->n, theta, work);
    double U = std::cos(theta) * mx + std::sin(theta) * my;
    // Record length and rate are those of the three calls above, so df comes out the same and one
    // value serves all four densities.
    welch_psd(work, s->n, series_mean(work, s->n), fs, g_psd[3], &df, &segments);
    int nf = welch_frequency_count(s->n);
    InertialFit fit;
    inertial_subrange_fit(g_psd[3], nf, df, U, &fit);
    // Taken before begin_row advances nrows, so the stored densities and the table row share one
    // index, which write_psd_file relies on.
    int row = g_table.nrows;
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < nf; ++k) g_point_psd[row][c][k] = g_psd[c][k];
    }
    g_point_nfreq[row] = nf;
    g_point_df[row] = df;
    ResultRow* r = begin_row(&s->id, s->y, s->z);
    r->value[0] = fit.eps * CM2_TO_M2;  // cm²/s³ -> m²/s³
    r->value[1] = fit.f_low;
    r->value[2] = fit.f_high;
    r->value[3] = fit.slope;
    r->value[4] = fit.r2;
    r->value[5] = U;
  }
  // Reached with an empty point list or when every point was skipped; fails before any file is
  // opened.
  if (g_table.nrows == 0) return status_fail(st, "no point of %s has two samples", campaign);
  for (int i = 0; i < g_table.nrows; ++i) {
    if (write_psd_file(target, i, st) != 0) return -1;
  }
  return write_point_table(target, ".eps", kEpsColumns, &g_table, st);
}

int run_flowaxes(const char* campaign, const char* target, AnalysisStatus* st) {
  if (collect_campaign_statistics(campaign, &g_stats, st) != 0) return -1;
  g_table.nrows = 0;
  g_table.nvalues = AXES_VALUES;
  for (int i = 0; i < g_stats.n; ++i) {
    const PointRecord* p = &g_stats.p[i];
    ResultRow* r = begin_row(&p->id, p->y, p->z);
    axes_values(&p->s, r->value);
  }
  return write_point_table(target, ".axes", kAxesColumns, &g_table, st);
}

// Writes a per-lamella table of the verticals just built.
static int write_lamella_table(const char* target, const char* ext, const char* columns,
                               int (*values)(const Vertical*, double*), AnalysisStatus* st) {
  char path[MAXPATH];
  if (join_path(target, ext, path, sizeof path, st) != 0) return -1;
  AtomicFile a;
  if (atomic_open(path, &a, st) != 0) return -1;
  fprintf(a.f, "# %s\n", columns);
  for (int i = 0; i < g_section.n; ++i) {
    // Room for the largest row a `values` function may return; the two in use fill 9 and 8.
    double v[16];
    int n = values(&g_section.v[i], v);
    write_lamella_row(a.f, &g_section.v[i], v, n, '\t');
  }
  return atomic_commit(&a, st);
}

int run_loglaw(const char* campaign, const char* geometry, const char* basedata, const char* target,
               AnalysisStatus* st) {
  // The statistics must be collected first, since the verticals are built from g_stats.
  if (collect_campaign_statistics(campaign, &g_stats, st) != 0) return -1;
  if (build_section_verticals_from_files(&g_stats, geometry, basedata, &g_section, st) != 0) return -1;
  return write_lamella_table(target, ".loglaw", kLogLawColumns, loglaw_values, st);
}

int run_discharge(const char* campaign, const char* geometry, const char* basedata, const char* target,
                  AnalysisStatus* st) {
  if (collect_campaign_statistics(campaign, &g_stats, st) != 0) return -1;
  if (build_section_verticals_from_files(&g_stats, geometry, basedata, &g_section, st) != 0) return -1;
  char path[MAXPATH];
  if (join_path(target, ".discharge", path, sizeof path, st) != 0) return -1;
  AtomicFile a;
  // Opened before the panels are written, so a summary that cannot be opened stops the run with no
  // panel table committed.
  if (atomic_open(path, &a, st) != 0) return -1;
  fprintf(a.f, "# %s\n", kDischargeColumns);
  double v[8];
  int n = discharge_values(&g_section, v);
  for (int i = 0; i < n; ++i) {
    if (i > 0) fputc('\t', a.f);
    write_value(a.f, v[i]);
  }
  fputc('\n', a.f);
  // The panels first: the summary names a finished set of panels.
  if (write_lamella_table(target, ".panels", kPanelColumns, panel_values, st) != 0) {
    // The summary is still open and uncommitted here, so it has to be dropped explicitly.
    atomic_abandon(&a);
    return -1;
  }
  return atomic_commit(&a, st);
}
