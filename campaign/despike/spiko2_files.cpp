// File work of the review despiker: the probe file path, the four data files and four plot
// scripts of a pass, keeping (moving) or deleting them, and the cleaned probe file with its
// marker line when 10 % or more of the samples were flagged.
#include "spiko2_files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

// Carries the plot files of a pass through their life: spiko2_pass_files fills the data files
// while the statistics are computed, spiko2_plots feeds them to the scripts, and
// spiko2_dispose_plots moves or removes them. Both name tables share one index: entry k of the
// data half (0..3) belongs to script k + 4, and a kept file takes the name at the same position.
// The cleaned series goes out separately through spiko2_write_output, which preserves the raw file
// before replacing it.
const char* const spiko2_plot_names[SPIKO2_PLOT_FILES] = {
    "u_du.plt", "du_d2u.plt", "u_d2u.plt", "ut_datei.plt",
    "SPIKO_1.plt", "SPIKO_2.plt", "SPIKO_3.plt", "SPIKO_4.plt"};
const char* const spiko2_kept_names[SPIKO2_PLOT_FILES] = {
    "udu.plt", "dud2u.plt", "ud2u.plt", "ut.plt",
    "spiko1.plt", "spiko2.plt", "spiko3.plt", "spiko4.plt"};

std::string spiko2_probe_path(const std::string& dir, const SpikeRequest& req) {
  return dir + "/" + req.lamella + "/" + std::to_string(req.point) + "_Probe_1_(A820).vel";
}

namespace {
// Open data files in the order of spiko2_plot_names; a null entry is a file that could not be
// created and is skipped by the writer and the closing loop.
struct DataFiles {
  FILE* f[4];
};

void write_deviation(void* ctx, int i, double u, double du, double d2u) {
  DataFiles* d = static_cast<DataFiles*>(ctx);
  if (d->f[0]) fprintf(d->f[0], "%lf\t%lf\n", u, du);
  if (d->f[1]) fprintf(d->f[1], "%lf\t%lf\n", du, d2u);
  if (d->f[2]) fprintf(d->f[2], "%lf\t%lf\n", u, d2u);
  if (d->f[3]) fprintf(d->f[3], "%i\t%lf\n", i, u);
}
}  // namespace

int spiko2_pass_files(const std::string& dir, SpikeSeries* s, SpikePass* p) {
  DataFiles d;
  int rc = 0;
  for (int k = 0; k < 4; k++) {
    std::string path = dir + "/" + spiko2_plot_names[k];
    d.f[k] = spike_create_exclusive(path.c_str());
    if (!d.f[k]) {
      fprintf(stderr, "spiko2: Plotdatei kann nicht angelegt werden: %s\n", path.c_str());
      rc = -1;
    }
  }
  // The callback writes through the handles in d during this call, so the files are opened before
  // it and closed after it.
  spike_pass_statistics(s, p, write_deviation, &d);
  for (int k = 0; k < 4; k++) {
    if (!d.f[k]) continue;
    // The error flag is read before fclose because the stream is gone afterwards; fclose itself
    // can still fail while flushing buffered lines, so both results count.
    bool bad = ferror(d.f[k]) != 0;
    if (fclose(d.f[k]) != 0 || bad) rc = -1;
  }
  return rc;
}

int spiko2_plots(const std::string& dir, const SpikeSeries* s, const SpikePass* p) {
  auto path = [&](int k) { return dir + "/" + spiko2_plot_names[k]; };
  int rc[4];
  rc[0] = plotprint(path(4).c_str(), path(0).c_str(), "v", "dv", p->U, p->DU, p->T_u, p->T_du, 0.0);
  rc[1] = plotprint(path(5).c_str(), path(1).c_str(), "dv", "d2v", p->DU, p->D2U, p->T_du, p->T_d2u,
                    0.0);
  rc[2] = plotprint(path(6).c_str(), path(2).c_str(), "v", "d2v", p->U, p->D2U, p->a, p->b, p->theta);
  rc[3] = plotprint2(path(7).c_str(), path(3).c_str(), "samples", "v", s->n, p->U);
  int failed = 0;
  for (int k = 0; k < 4; k++) {
    if (rc[k] == 0) continue;
    failed++;
    // Only a positive result carries an exit status of gnuplot to report; a negative one is
    // counted without a message here.
    if (rc[k] > 0)
      fprintf(stderr, "spiko2: gnuplot endete mit Status %d: %s\n", rc[k], path(4 + k).c_str());
  }
  return failed;
}

// Moves `from` to `to`, replacing `to`; across file systems by copying. 1 when `from` is missing.
static int move_file(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0) return 0;
  // ENOENT can mean a missing source or a missing target folder; opening the source tells the two
  // apart.
  if (errno == ENOENT) {
    FILE* probe = fopen(from.c_str(), "r");
    if (!probe) return 1;
    fclose(probe);
    return -1;  // the target folder is missing
  }
  if (errno != EXDEV) return -1;
  int rc = spike_copy_file(from.c_str(), to.c_str());
  // The source is removed only after a complete copy, so a failed copy does not lose the plot
  // file.
  if (rc == 0) remove(from.c_str());
  return rc;
}

int spiko2_dispose_plots(const std::string& dir, int keep, const std::string& target) {
  int failed = 0;
  for (int k = 0; k < SPIKO2_PLOT_FILES; k++) {
    std::string from = dir + "/" + spiko2_plot_names[k];
    if (keep == 0) {
      remove(from.c_str());
    } else if (!target.empty()) {
      std::string to = target + "/" + spiko2_kept_names[k];
      // A result of 1 means the source was missing, which is not a failure; only negative results
      // are counted.
      if (move_file(from, to) < 0) {
        fprintf(stderr, "spiko2: Plotdatei kann nicht verschoben werden: %s -> %s\n", from.c_str(),
                to.c_str());
        failed++;
      }
    }
  }
  return failed;
}

// Whether two paths name the same existing file (also when spelled differently).
static bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

int spiko2_write_output(const std::string& out_path, const std::string& probe_path, SpikeSeries* s,
                        int component) {
  // The raw file is kept before the replacement is opened; if keeping it fails, nothing is written
  // and the probe file stays as it was.
  if (same_file(out_path, probe_path) && spike_keep_original(probe_path) != 0) return -1;
  // A file its owner made read-only is not replaced.
  struct stat st;
  if (stat(out_path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) return -1;
  SpikeReplacement r;
  if (spike_replace_open(out_path.c_str(), &r) != 0) return -1;
  spiko2_write_series(r.f, s, component, spiko2_fraction(s) >= 0.1);
  return spike_replace_commit(&r);
}

double spiko2_fraction(const SpikeSeries* s) {
  // The cast forces floating-point division: 25 flagged of 250 samples give 0.1, which reaches the
  // marker limit, where integer division would give 0.
  return s->n > 0 ? static_cast<double>(s->count) / s->n : 0.0;
}

int spiko2_write_series(FILE* out, SpikeSeries* s, int component, bool marker) {
  fprintf(out, "%s\n", marker ? "Mehr als 10 % Fehler" : "");
  double* comp = spike_component(s, component);
  for (int j = 1; j <= s->n; j++) {
    // With no component selected comp is null, and the velocities are written as they stand in s.
    if (comp) comp[j] = s->v[j];
    fprintf(out, "%lf\t%lf\t%lf\t%lf\t%lf\t%lf\n", s->vx[j], s->vy[j], s->vz[j], s->corx[j], s->cory[j],
            s->corz[j]);
  }
  return ferror(out) ? -1 : 0;
}
