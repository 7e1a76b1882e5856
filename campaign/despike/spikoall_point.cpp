// One point of a campaign despiked component by component.
//
// Each component is read from the text the previous component left, exactly as the single-point
// despiker would read the file it wrote before: the series passes through the same writer and
// reader (six decimals, the written range, the correlation file read in step from its start), so
// the result equals a run of the single-point program per component. Only the marker line
// differs: it is decided once, after all components, and no component is skipped because an
// earlier one reached 10 %.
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

// Collects what a writer puts into a FILE* as a string.
struct TextSink {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = nullptr;
  bool open() {
    f = open_memstream(&buf, &len);
    return f != nullptr;
  }
  // Closes the stream and moves its text into *out.
  bool take(std::string* out) {
    bool ok = fclose(f) == 0;
    f = nullptr;
    if (ok) out->assign(buf, len);
    free(buf);
    buf = nullptr;
    return ok;
  }
};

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
  snprintf(title, sizeof title, "Lamelle %s, Punkt %d, Komponente %s: %.2f %% markiert, %d Luecken gefuellt, %d grosse Luecken",
           p.lamella.c_str(), p.point, component_letter[component], r.percent,
           r.spline_fills + r.line_fills, r.large_gaps);
  SpikoallPlot plot{s->n, b.raw.get(), s->v, b.flagged.get(), r.first, r.last, title};
  std::string png = o.plots + "/" + p.lamella + "_" + std::to_string(p.point) + "_" +
                    component_letter[component] + ".png";
  return spikoall_plot(plot, png) == 0;
}

// Point files N.vel / N.cor with the rules of spiko.
static int split_point(const SpikoallOptions& o, const SpikoallPoint& p, SpikeSeries* s,
                       std::vector<SpikoallRow>* rows) {
  std::string base = o.campaign + "/" + p.lamella + "/" + std::to_string(p.point);
  std::string vel_path = base + ".vel", cor_path = base + ".cor";
  std::string text, cor;
  if (!read_whole(vel_path, &text) || !read_whole(cor_path, &cor)) return SPIKOALL_FAILED;

  bool any_marked = false, plot_failed = false;
  for (int c = 0; c < o.ncomponents; c++) {
    int comp = o.components[c];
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
    if (rc == SPIKE_READ_MARKED) {  // only the file as found can carry a marker line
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
    if (c == 0 && spike_check_rewritable("spikoall", vel_path) != 0) return SPIKOALL_FAILED;

    Before b;
    if (!o.plots.empty()) b.keep(s);
    spike_differences(s);
    s->count = 0;
    SpikePass pass{};
    spiko_detect(s, &pass);
    if (!o.plots.empty()) b.keep_flags(s);
    SpikoGaps g;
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

    TextSink out;
    if (!out.open()) {
      fprintf(stderr, "spikoall: kein Speicher fuer %s\n", vel_path.c_str());
      return SPIKOALL_FAILED;
    }
    spiko_write_velocity(out.f, nullptr, s, comp, &g, false);
    if (!out.take(&text)) {
      fprintf(stderr, "spikoall: kein Speicher fuer %s\n", vel_path.c_str());
      return SPIKOALL_FAILED;
    }
    rows->push_back(r);
    if (g.large > 1) {
      // The point's data are removed: the later components have nothing left to work on.
      for (int k = c + 1; k < o.ncomponents; k++) rows->push_back({o.components[k], "deleted", false, 0, 0, 0, 0, 0, 0, 0});
      break;
    }
    if (!o.plots.empty() && !plot_component(o, p, comp, s, b, r)) plot_failed = true;
  }

  // The text of every component starts with an empty line; the marker is decided here.
  std::string final_text = std::string(any_marked ? SPIKO_MARKER : "") + text;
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
  fwrite(final_text.data(), 1, final_text.size(), rep.f);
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
  for (int c = 0; c < o.ncomponents; c++) {
    int comp = o.components[c];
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
    if (c == 0 && spike_check_rewritable("spikoall", path) != 0) return SPIKOALL_FAILED;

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

    TextSink out;
    if (!out.open()) {
      fprintf(stderr, "spikoall: kein Speicher fuer %s\n", path.c_str());
      return SPIKOALL_FAILED;
    }
    spiko2_write_series(out.f, s, comp, false);
    if (!out.take(&text)) {
      fprintf(stderr, "spikoall: kein Speicher fuer %s\n", path.c_str());
      return SPIKOALL_FAILED;
    }
    rows->push_back(r);
    if (!o.plots.empty() && !plot_component(o, p, comp, s, b, r)) plot_failed = true;
  }

  std::string final_text = std::string(any_marked ? "Mehr als 10 % Fehler" : "") + text;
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
  fwrite(final_text.data(), 1, final_text.size(), rep.f);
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
