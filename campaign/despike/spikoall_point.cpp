// One point of a campaign despiked component by component.
//
// Each component works on the series the previous one left, exactly as the single-point
// despiker reads the file it wrote before: the written range of samples, renumbered from 1, every
// value as it reads back from six decimals, the correlations of the unchanged correlation file
// again paired with the samples by their number (the correlation file is read from its start
// each time). That hand-over is made in memory (next_split_series, next_probe_series) instead of
// through the text, which is where the single-point runs spend their time; the tests compare the
// results with runs of the single-point programs byte for byte. Only the marker line differs: it
// is decided once, after all components, and no component is skipped because an earlier one
// reached 10 %.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "spiko.hpp"
#include "spiko2_files.hpp"
#include "spikoall.hpp"

static const char* const component_letter[4] = {"?", "x", "y", "z"};

std::vector<SpikoallRow> spikoall_error_rows(const SpikoallOptions& o) {
  std::vector<SpikoallRow> rows;
  for (int c = 0; c < o.ncomponents; c++) {
    SpikoallRow r{};
    r.component = o.components[c];
    r.result = "error";
    rows.push_back(r);
  }
  return rows;
}

std::string spikoall_row_text(const SpikoallPoint& p, const SpikoallRow& r) {
  char buf[256];
  if (r.figures)
    snprintf(buf, sizeof buf, "%s,%d,%s,%d,%.2f,%d,%d,%d,%d,%d,%s", p.lamella.c_str(), p.point,
             component_letter[r.component], r.samples, r.percent, r.spline_fills, r.line_fills,
             r.large_gaps, r.first, r.last, r.result);
  else
    snprintf(buf, sizeof buf, "%s,%d,%s,,,,,,,,%s", p.lamella.c_str(), p.point,
             component_letter[r.component], r.result);
  return buf;
}

// The whole file, or false after the usual message.
static bool read_whole(const std::string& path, std::string* text) {
  FILE* f = spike_open_input("spikoall", path);
  if (!f) return false;
  if (spike_check_text("spikoall", f, path) != 0) {
    fclose(f);
    return false;
  }
  text->clear();
  char buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, got);
  bool bad = ferror(f) != 0;
  fclose(f);
  if (bad) fprintf(stderr, "spikoall: Datei kann nicht gelesen werden: %s\n", path.c_str());
  return !bad;
}

// A read stream over `text` (an empty text reads as an empty file).
static FILE* text_stream(const std::string& text) {
  if (text.empty()) return fopen("/dev/null", "r");
  return fmemopen(const_cast<char*>(text.data()), text.size(), "r");
}

// What the plots of a component need from before the fill.
struct Before {
  std::unique_ptr<double[]> raw;
  std::unique_ptr<bool[]> flagged;
  void keep(const SpikeSeries* s) {
    raw.reset(new double[s->n + 1]);
    flagged.reset(new bool[s->n + 1]);
    for (int i = 0; i <= s->n; i++) raw[i] = s->v[i];
  }
  void keep_flags(const SpikeSeries* s) {
    for (int i = 0; i <= s->n; i++) flagged[i] = s->flag[i];
  }
};

// Writes the PNG of one component; false when it failed (message written).
static bool plot_component(const SpikoallOptions& o, const SpikoallPoint& p, int component,
                           const SpikeSeries* s, const Before& b, const SpikoallRow& r) {
  char title[256];
  snprintf(title, sizeof title, "Lamelle %s, Punkt %d, Komponente %s: %.2f %% markiert, %d Luecken gefuellt, grosse Luecken: %d",
           p.lamella.c_str(), p.point, component_letter[component], r.percent,
           r.spline_fills + r.line_fills, r.large_gaps);
  SpikoallPlot plot{s->n, b.raw.get(), s->v, b.flagged.get(), r.first, r.last, title};
  std::string png = o.plots + "/" + p.lamella + "_" + std::to_string(p.point) + "_" +
                    component_letter[component] + ".png";
  return spikoall_plot(plot, png) == 0;
}

// Sample arrays of a series as the reader leaves them for sample i: velocities and correlations
// given, the selected component in v, everything derived zero, unflagged.
static void set_sample(SpikeSeries* s, int i, const double vel[3], const double cor[3], int comp) {
  s->vx[i] = vel[0];
  s->vy[i] = vel[1];
  s->vz[i] = vel[2];
  s->corx[i] = cor[0];
  s->cory[i] = cor[1];
  s->corz[i] = cor[2];
  s->v[i] = vel[comp - 1];
  s->dv[i] = s->d2v[i] = s->u[i] = s->du[i] = s->d2u[i] = 0.0;
  s->flag[i] = false;
}

static void reset_scalars(SpikeSeries* s, int n) {
  s->n = n;
  s->S_v = s->S_dv = s->S_d2v = 0.0;
  s->count = 0;
}

// The series the single-point despiker reads for component `next` from the velocity file it
// wrote for component `done` (range g->first..g->last, cleaned v in that component), with the
// correlation file unchanged: `cor0` holds the correlations the first read paired with samples
// 1..n (the range only shrinks, and every later read pairs sample k with the same line k + 1).
static void next_split_series(SpikeSeries* s, const SpikoGaps* g, int done, int next,
                              const std::vector<double>& cor0) {
  double* comp = spike_component(s, done);
  for (int j = g->first; j <= g->last; j++) comp[j] = s->v[j];
  int n = g->last - g->first + 1;
  for (int k = 1; k <= n; k++) {
    int j = g->first + k - 1;  // j >= k: copying forward in place is safe
    double vel[3] = {spikoall_round6(s->vx[j]), spikoall_round6(s->vy[j]), spikoall_round6(s->vz[j])};
    double cor[3] = {cor0[3 * k], cor0[3 * k + 1], cor0[3 * k + 2]};
    set_sample(s, k, vel, cor, next);
  }
  reset_scalars(s, n);
}

// The same for a probe file, which keeps every sample and carries its correlations.
static void next_probe_series(SpikeSeries* s, int done, int next) {
  double* comp = spike_component(s, done);
  for (int j = 1; j <= s->n; j++) comp[j] = s->v[j];
  for (int k = 1; k <= s->n; k++) {
    double vel[3] = {spikoall_round6(s->vx[k]), spikoall_round6(s->vy[k]), spikoall_round6(s->vz[k])};
    double cor[3] = {spikoall_round6(s->corx[k]), spikoall_round6(s->cory[k]), spikoall_round6(s->corz[k])};
    set_sample(s, k, vel, cor, next);
  }
  reset_scalars(s, s->n);
}

// Point files N.vel / N.cor with the rules of spiko.
static int split_point(const SpikoallOptions& o, const SpikoallPoint& p, SpikeSeries* s,
                       std::vector<SpikoallRow>* rows) {
  std::string base = o.campaign + "/" + p.lamella + "/" + std::to_string(p.point);
  std::string vel_path = base + ".vel", cor_path = base + ".cor";
  std::string text, cor;
  if (!read_whole(vel_path, &text) || !read_whole(cor_path, &cor)) return SPIKOALL_FAILED;

  bool any_marked = false, plot_failed = false;
  std::vector<double> cor0;
  SpikoGaps g{};
  int comp = 0;
  for (int c = 0; c < o.ncomponents; c++) {
    int prev = comp;
    comp = o.components[c];
    if (c == 0) {
      FILE* v = text_stream(text);
      FILE* cf = text_stream(cor);
      if (!v || !cf) {
        if (v) fclose(v);
        if (cf) fclose(cf);
        fprintf(stderr, "spikoall: kein Speicher fuer %s\n", vel_path.c_str());
        return SPIKOALL_FAILED;
      }
      int rc = spike_read_split(v, cf, comp, s);
      fclose(v);
      fclose(cf);
      if (rc == SPIKE_READ_MARKED) {
        for (int k = 0; k < o.ncomponents; k++) rows->push_back({o.components[k], "skipped", false, 0, 0, 0, 0, 0, 0, 0});
        fprintf(stderr, "spikoall: schon markiert, uebersprungen: %s\n", vel_path.c_str());
        return SPIKOALL_WORKED;
      }
      if (rc == SPIKE_READ_TOO_LONG) {
        fprintf(stderr, "spikoall: mehr als %d Messwerte, nichts geaendert: %s\n", SPIKE_CAPACITY,
                vel_path.c_str());
        return SPIKOALL_FAILED;
      }
      if (rc == SPIKE_READ_COR_SHORT) {
        fprintf(stderr, "spikoall: Korrelationsdatei kuerzer als Geschwindigkeitsdatei, nichts geaendert: %s\n",
                cor_path.c_str());
        return SPIKOALL_FAILED;
      }
      if (spike_check_finite("spikoall", s, vel_path, cor_path) != 0) return SPIKOALL_FAILED;
      if (spike_check_rewritable("spikoall", vel_path) != 0) return SPIKOALL_FAILED;
      cor0.assign(3 * (s->n + 1), 0.0);
      for (int i = 1; i <= s->n; i++) {
        cor0[3 * i] = s->corx[i];
        cor0[3 * i + 1] = s->cory[i];
        cor0[3 * i + 2] = s->corz[i];
      }
    } else {
      next_split_series(s, &g, prev, comp, cor0);
    }

    Before b;
    if (!o.plots.empty()) b.keep(s);
    spike_differences(s);
    s->count = 0;
    SpikePass pass{};
    spiko_detect(s, &pass);
    if (!o.plots.empty()) b.keep_flags(s);
    spiko_fill_gaps(s, &g);
    double f = spiko_fraction(s);

    SpikoallRow r{comp, "cleaned", true, s->n, 100.0 * f, g.spline, g.line, g.large, g.first, g.last};
    if (g.large > 1)
      r.result = "deleted";
    else if (f >= 0.1)
      r.result = "marked";
    else if (g.large == 1 && g.large_start <= g.last && g.large_end >= g.first)
      r.result = "cleaned-with-gap";
    if (f >= 0.1) any_marked = true;
    rows->push_back(r);
    if (g.large > 1) {
      // The point's data are removed: the later components have nothing left to work on.
      for (int k = c + 1; k < o.ncomponents; k++) rows->push_back({o.components[k], "deleted", false, 0, 0, 0, 0, 0, 0, 0});
      break;
    }
    if (!o.plots.empty() && !plot_component(o, p, comp, s, b, r)) plot_failed = true;
  }

  int kept = spike_keep_original(vel_path);
  if (kept == -2) {
    fprintf(stderr, "spikoall: Rohdatenkopie ist keine regulaere, nicht leere Datei, nichts geaendert: %s.orig\n",
            vel_path.c_str());
    return SPIKOALL_FAILED;
  }
  if (kept != 0) {
    fprintf(stderr, "spikoall: Rohdaten koennen nicht gesichert werden, nichts geaendert: %s.orig\n",
            vel_path.c_str());
    return SPIKOALL_FAILED;
  }
  SpikeReplacement rep;
  if (spike_replace_open(vel_path.c_str(), &rep) != 0) {
    fprintf(stderr, "spikoall: Datei kann nicht geschrieben werden: %s\n", vel_path.c_str());
    return SPIKOALL_FAILED;
  }
  // The last component's range and values; the marker decided over all components.
  spiko_write_velocity(rep.f, nullptr, s, comp, &g, any_marked);
  if (spike_replace_commit(&rep) != 0) {
    fprintf(stderr, "spikoall: Datei kann nicht geschrieben werden: %s\n", vel_path.c_str());
    return SPIKOALL_FAILED;
  }
  return plot_failed ? SPIKOALL_PLOT_FAILED : SPIKOALL_WORKED;
}

// Flagged runs of the series (each is one spline fill).
static int flagged_runs(const SpikeSeries* s) {
  int runs = 0;
  for (int i = 1; i <= s->n; i++)
    if (s->flag[i] && !s->flag[i - 1]) runs++;
  return runs;
}

// Probe files with the rules of spiko2: K passes as if the user confirmed each one, then the fill
// and the save to the probe path.
static int probe_point(const SpikoallOptions& o, const SpikoallPoint& p, SpikeSeries* s,
                       std::vector<SpikoallRow>* rows) {
  SpikeRequest req{};
  snprintf(req.lamella, sizeof req.lamella, "%s", p.lamella.c_str());
  req.point = p.point;
  std::string path = spiko2_probe_path(o.campaign, req);
  std::string text;
  if (!read_whole(path, &text)) return SPIKOALL_FAILED;

  bool any_marked = false, plot_failed = false;
  int comp = 0;
  for (int c = 0; c < o.ncomponents; c++) {
    int prev = comp;
    comp = o.components[c];
    if (c == 0) {
      FILE* in = text_stream(text);
      if (!in) {
        fprintf(stderr, "spikoall: kein Speicher fuer %s\n", path.c_str());
        return SPIKOALL_FAILED;
      }
      int rc = spike_read_probe(in, comp, s);
      fclose(in);
      if (rc == SPIKE_READ_MARKED) {
        for (int k = 0; k < o.ncomponents; k++) rows->push_back({o.components[k], "skipped", false, 0, 0, 0, 0, 0, 0, 0});
        fprintf(stderr, "spikoall: schon markiert, uebersprungen: %s\n", path.c_str());
        return SPIKOALL_WORKED;
      }
      if (rc == SPIKE_READ_TOO_LONG) {
        fprintf(stderr, "spikoall: mehr als %d Messwerte, nichts geaendert: %s\n", SPIKE_CAPACITY,
                path.c_str());
        return SPIKOALL_FAILED;
      }
      if (spike_check_finite("spikoall", s, path, path) != 0) return SPIKOALL_FAILED;
      if (spike_check_rewritable("spikoall", path) != 0) return SPIKOALL_FAILED;
    } else {
      next_probe_series(s, prev, comp);
    }

    Before b;
    if (!o.plots.empty()) b.keep(s);
    spike_differences(s);
    SpikePass pass{};
    for (int k = 0; k < o.passes; k++) {
      spike_pass_statistics(s, &pass, nullptr, nullptr);
      s->count = 0;
      spike_detect(s, &pass, SPIKE_COR_XYZ, nullptr);
    }
    if (!o.plots.empty()) b.keep_flags(s);
    int runs = flagged_runs(s);
    spike_fill_all(s);
    double f = spiko2_fraction(s);
    SpikoallRow r{comp, f >= 0.1 ? "marked" : "cleaned", true, s->n, 100.0 * f, runs, 0, 0, 1, s->n};
    if (f >= 0.1) any_marked = true;
    rows->push_back(r);
    if (!o.plots.empty() && !plot_component(o, p, comp, s, b, r)) plot_failed = true;
  }

  int kept = spike_keep_original(path);
  if (kept != 0) {
    fprintf(stderr, "spikoall: %s, nichts geaendert: %s.orig\n",
            kept == -2 ? "Rohdatenkopie ist keine regulaere, nicht leere Datei"
                       : "Rohdaten koennen nicht gesichert werden",
            path.c_str());
    return SPIKOALL_FAILED;
  }
  SpikeReplacement rep;
  if (spike_replace_open(path.c_str(), &rep) != 0) {
    fprintf(stderr, "spikoall: Datei kann nicht geschrieben werden: %s\n", path.c_str());
    return SPIKOALL_FAILED;
  }
  spiko2_write_series(rep.f, s, comp, any_marked);
  if (spike_replace_commit(&rep) != 0) {
    fprintf(stderr, "spikoall: Datei kann nicht geschrieben werden: %s\n", path.c_str());
    return SPIKOALL_FAILED;
  }
  return plot_failed ? SPIKOALL_PLOT_FAILED : SPIKOALL_WORKED;
}

int spikoall_point(const SpikoallOptions& o, SpikoallKind kind, const SpikoallPoint& p,
                   SpikeSeries* s, std::vector<SpikoallRow>* rows) {
  rows->clear();
  int status = kind == SPIKOALL_PROBE ? probe_point(o, p, s, rows) : split_point(o, p, s, rows);
  if (status == SPIKOALL_FAILED) *rows = spikoall_error_rows(o);
  return status;
}
