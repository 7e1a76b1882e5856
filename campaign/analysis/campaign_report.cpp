// The campaign report: computes what the page needs in one pass over the points, draws the
// pictures in a private temporary directory inside the output directory, moves them beside the
// page and writes the page and its CSV tables (see campaign_report.hpp).
#include "campaign_report.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report_defaults.hpp"
#include "result_table.hpp"

namespace {

// Turns one campaign into a report. run_campaign_report drives everything: it resolves the input
// paths, fills the statics below in dependency order, picks the point for the spectra, then has
// the pictures drawn and moved before the page is written. g_data is the hub handed to the drawing
// and page code; it points into the other statics, so they must stay unchanged until the page is
// written, and two runs cannot overlap in one process.
CampaignStatistics g_stats;
SectionVerticals g_section;
SectionProfile g_profile;
ReportData g_data;
FigureSet g_figures;
PointSeries g_series;
double g_work[MAXSAMPLES];

// The point of the spectra: "j_kl/m" when named, else the point nearest mid-depth of the
// deepest lamella.
int choose_spectrum_point(const char* named, AnalysisStatus* st) {
  if (named) {
    const char* slash = strchr(named, '/');
    PointId id{};
    char lam[16];
    size_t len = slash ? static_cast<size_t>(slash - named) : 0;
    char* end = nullptr;
    long m = slash ? strtol(slash + 1, &end, 10) : 0;
    // For "3_50/4" the slash is at index 4, so len is 4, lam becomes "3_50" and m is 4. The !slash
    // test comes first because end is still null then; end == slash + 1 means no digits followed
    // the slash, and len must leave room in lam for the terminator.
    if (!slash || len == 0 || len >= sizeof lam || end == slash + 1 || *end != '\0') {
      return status_fail(st, "--point %s: expected LAMELLA/POINT, for example 3_50/4", named);
    }
    memcpy(lam, named, len);
    lam[len] = '\0';
    if (parse_lamella_name(lam, &id) != 0) return status_fail(st, "--point %s: %s is no lamella name", named, lam);
    id.m = static_cast<int>(m);
    for (int i = 0; i < g_stats.n; ++i) {
      const PointId& p = g_stats.p[i].id;
      if (p.j == id.j && p.k == id.k && p.l == id.l && p.m == id.m) return i;
    }
    return status_fail(st, "--point %s: the campaign has no such point with two samples", named);
  }
  // Needs at least one vertical holding at least one point. Ties in depth keep the earlier
  // vertical.
  const Vertical* deepest = &g_section.v[0];
  for (int i = 1; i < g_section.n; ++i) {
    if (g_section.v[i].depth > deepest->depth) deepest = &g_section.v[i];
  }
  int best = deepest->point[0];
  for (int k = 1; k < deepest->n; ++k) {
    int i = deepest->point[k];
    // With depth 40 and heights 5, 18 and 30 the distances from 20 are 15, 2 and 10, so the point
    // at 18 wins; on a tie the earlier point stays.
    if (std::fabs(g_stats.p[i].z - 0.5 * deepest->depth) < std::fabs(g_stats.p[best].z - 0.5 * deepest->depth)) best = i;
  }
  return best;
}

int compute_spectra(const char* campaign, ReportData* d, AnalysisStatus* st) {
  const PointRecord* p = &g_stats.p[d->spectrum_point];
  if (read_point_series(campaign, &p->id, &g_series, st) != 0) return -1;
  // n samples span n - 1 intervals: 1001 samples over 40 s give 25 Hz. This needs at least two
  // samples with different times.
  double fs = (g_series.n - 1) / (g_series.t[g_series.n - 1] - g_series.t[0]);
  int segments = 0;
  for (int c = 0; c < 3; ++c) {
    welch_psd(g_series.v[c], g_series.n, p->s.mean[c], fs, d->psd[c], &d->df, &segments);
  }
  // The series is turned by the point's own theta, so p->s.u is the mean that matches it. g_work
  // holds the turned series only until the transform has read it.
  streamwise_series(g_series.v[0], g_series.v[1], g_series.n, p->s.theta, g_work);
  welch_psd(g_work, g_series.n, p->s.u, fs, d->psd[3], &d->df, &segments);
  d->nfreq = welch_frequency_count(g_series.n);
  inertial_subrange_fit(d->psd[3], d->nfreq, d->df, p->s.u, &d->fit);
  return 0;
}

// Removes the files of the temporary directory and the directory.
void remove_temp_dir(const char* dir) {
  // rmdir succeeds only on an empty directory, so the entries go first. Failures are ignored here,
  // which keeps the status of the caller's earlier steps.
  DIR* dp = opendir(dir);
  if (dp) {
    struct dirent* e;
    while ((e = readdir(dp)) != nullptr) {
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
      char path[MAXPATH];
      int len = snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
      if (len > 0 && static_cast<size_t>(len) < sizeof path) unlink(path);
    }
    closedir(dp);
  }
  rmdir(dir);
}

// Moves the pictures from the temporary directory beside the page (rename within one file
// system: each picture is replaced whole).
int move_figures(const char* temp, const char* outdir, const FigureSet* figures, AnalysisStatus* st) {
  for (int i = 0; i < figures->n; ++i) {
    char from[MAXPATH], to[MAXPATH];
    int lf = snprintf(from, sizeof from, "%s/%s", temp, figures->f[i].file);
    int len = snprintf(to, sizeof to, "%s/%s", outdir, figures->f[i].file);
    if (lf < 0 || len < 0 || static_cast<size_t>(lf) >= sizeof from || static_cast<size_t>(len) >= sizeof to) {
      return status_fail(st, "path too long: %s", outdir);
    }
    struct stat sb;
    // Checked before the rename so that a missing or empty picture never replaces one from an
    // earlier run. Pictures already moved stay in place when a later one fails.
    if (stat(from, &sb) != 0 || sb.st_size == 0) return status_fail(st, "gnuplot wrote no picture %s", figures->f[i].file);
    if (rename(from, to) != 0) return status_fail(st, "cannot write %s: %s", to, strerror(errno));
  }
  return 0;
}

}  // namespace

int run_campaign_report(const ReportOptions* o, AnalysisStatus* st) {
  ReportData* d = &g_data;
  d->campaign = o->campaign;
  if (o->geometry) {
    snprintf(d->geometry, sizeof d->geometry, "%s", o->geometry);
  } else if (default_geometry_path(o->campaign, d->geometry, sizeof d->geometry, st) != 0) {
    return -1;
  }
  if (o->basedata) {
    snprintf(d->basedata, sizeof d->basedata, "%s", o->basedata);
  } else if (default_basedata_path(o->campaign, d->basedata, sizeof d->basedata, st) != 0) {
    return -1;
  }
  // The verticals are built from the statistics, the profile and the base data, so these three
  // must be read first; the outline in turn needs the water level and wet section found with the
  // verticals.
  if (collect_campaign_statistics(o->campaign, &g_stats, st) != 0) return -1;
  if (read_section_profile(d->geometry, &g_profile, st) != 0) return -1;
  if (read_base_data(d->basedata, &d->base, st) != 0) return -1;
  if (build_section_verticals(&g_stats, &g_profile, &d->base, &g_section, st) != 0) return -1;
  d->stats = &g_stats;
  d->section = &g_section;
  d->profile = &g_profile;
  section_outline(&g_profile, g_section.wsp, &g_section.wet, 1, d->base.dy_vp, &d->outline);
  // The sums are not divided by the number of points because atan2 depends only on their ratio and
  // signs: sums of 30 and 30 give π/4, as their means would.
  double sx = 0.0, sy = 0.0;
  for (int i = 0; i < g_stats.n; ++i) sx += g_stats.p[i].s.mean[0], sy += g_stats.p[i].s.mean[1];
  d->flow_direction = std::atan2(sy, sx);
  d->spectrum_point = choose_spectrum_point(o->point, st);
  if (d->spectrum_point < 0) return -1;
  if (compute_spectra(o->campaign, d, st) != 0) return -1;

  struct stat sb;
  // The output directory is touched only after all input has been read and evaluated, so bad input
  // leaves no new directory behind.
  if (stat(o->outdir, &sb) != 0) {
    if (mkdir(o->outdir, 0777) != 0) return status_fail(st, "cannot create %s: %s", o->outdir, strerror(errno));
  } else if (!S_ISDIR(sb.st_mode)) {
    return status_fail(st, "%s is not a directory", o->outdir);
  }
  char temp[MAXPATH];
  int len = snprintf(temp, sizeof temp, "%s/.report-XXXXXX", o->outdir);
  if (len < 0 || static_cast<size_t>(len) >= sizeof temp) return status_fail(st, "path too long: %s", o->outdir);
  // mkdtemp replaces the X characters in temp itself, so from here on temp holds the real
  // directory name.
  if (!mkdtemp(temp)) return status_fail(st, "cannot create a temporary directory in %s: %s", o->outdir, strerror(errno));
  int rc = make_report_figures(temp, d, &g_figures, st);
  if (rc == 0) rc = move_figures(temp, o->outdir, &g_figures, st);
  // Runs on success and failure alike, and only after the pictures have been moved out, since it
  // deletes whatever is left. The page comes last, when the pictures it shows are in place.
  remove_temp_dir(temp);
  if (rc != 0) return -1;
  return write_report_page(o->outdir, d, &g_figures, st);
}
