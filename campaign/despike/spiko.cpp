// Batch despiker of one velocity component of one measuring point (split file pair p.vel, p.cor).
#include "spiko.hpp"

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fixed_text.hpp"

int spiko_detect(SpikeSeries* s, SpikePass* last_pass) {
  int passes = 0;
  while (passes < SPIKO_MAX_PASSES) {
    bool stop = false;
    spike_pass_statistics(s, last_pass, nullptr, nullptr);
    spike_detect(s, last_pass, SPIKE_COR_XY, &stop);
    passes++;
    if (stop) break;
  }
  return passes;
}

void spiko_fill_gaps(SpikeSeries* s, SpikoGaps* g) {
  int n = s->n;
  g->filled = 0;
  g->spline = 0;
  g->line = 0;
  g->large = 0;
  g->large_start = g->large_end = 0;
  g->first = 1;
  g->last = n;
  // Detection flags only samples 3..n-2, so every run has v_(i-1) before it and an unflagged
  // e <= n-1 with v_(e+1) after it.
  int i = 1;
  while (i <= n) {
    if (!s->flag[i]) {
      i++;
      continue;
    }
    int e = spike_run_end(s, i);
    int w = e - i;
    if (w <= SPIKO_SPLINE_WIDTH) {
      spike_fill_spline(s, i, e);
      g->filled++;
      g->spline++;
      g->first = 1;
      g->last = n;
      i++;
    } else if (w <= SPIKO_LINE_WIDTH) {
      double g0 = s->v[i - 1];
      double step = (s->v[e + 1] - g0) / (w + 2);
      for (int k = 1; k <= w + 1; k++) s->v[i - 1 + k] = g0 + k * step;
      for (int j = i; j < e; j++) s->flag[j] = false;
      g->filled++;
      g->line++;
      g->first = 1;
      g->last = n;
      i++;
    } else {
      g->large++;
      g->large_start = i;
      g->large_end = e - 1;
      if (i > n / 2) {
        g->first = 1;
        g->last = i - 1;
      } else {
        g->first = e + 1;
        g->last = n;
      }
      i = e;
    }
  }
}

double spiko_fraction(const SpikeSeries* s) {
  return s->n > 0 ? static_cast<double>(s->count) / s->n : 0.0;
}

// Lines are put together in a buffer and handed to the stream in large blocks; a line of three
// velocities takes at most 4 * (FIXED_TEXT_MAX + 1) + 4 characters, so a block is passed on
// before fewer than SPIKO_LINE_ROOM characters are left.
constexpr size_t SPIKO_BLOCK = 1 << 16;
constexpr size_t SPIKO_LINE_ROOM = 4 * (FIXED_TEXT_MAX + 1) + 16;

namespace {

struct TextBlock {
  FILE* f;
  char* end;
  char buf[SPIKO_BLOCK];
};

void block_flush(TextBlock* b) {
  fwrite(b->buf, 1, static_cast<size_t>(b->end - b->buf), b->f);
  b->end = b->buf;
}

void block_room(TextBlock* b) {
  if (static_cast<size_t>(b->buf + SPIKO_BLOCK - b->end) < SPIKO_LINE_ROOM) block_flush(b);
}

}  // namespace

char* spiko_velocity_line(char* p, double t, double vx, double vy, double vz) {
  // "%.2lf\t%i\t%i\t%lf\t%lf\t%lf\n" with both integers 0
  p = put_fixed(p, t, 2);
  memcpy(p, "\t0\t0\t", 5);
  p = put_fixed(p + 5, vx, 6);
  *p++ = '\t';
  p = put_fixed(p, vy, 6);
  *p++ = '\t';
  p = put_fixed(p, vz, 6);
  *p++ = '\n';
  return p;
}

char* spiko_plot_line(char* p, int j, double u) {
  // "%i\t%lf\n"
  p = put_int(p, j);
  *p++ = '\t';
  p = put_fixed(p, u, 6);
  *p++ = '\n';
  return p;
}

static TextBlock out_block, plot_block;  // 64 kB each: kept out of the stack

int spiko_write_plot(FILE* plot, const SpikeSeries* s, const SpikoGaps* g) {
  TextBlock* d = &plot_block;
  d->f = plot;
  d->end = d->buf;
  for (int j = g->first; j <= g->last; j++) {
    block_room(d);
    d->end = spiko_plot_line(d->end, j, s->u[j]);
  }
  block_flush(d);
  return ferror(plot) ? -1 : 0;
}

int spiko_write_velocity(FILE* out, FILE* plot, SpikeSeries* s, int component, const SpikoGaps* g,
                         bool marker) {
  fprintf(out, "%s\n", marker ? SPIKO_MARKER : "");
  if (g->large > 1) {
    fprintf(out, "%s\n", SPIKO_DELETED);
    return ferror(out) ? -1 : 0;
  }
  TextBlock* o = &out_block;
  TextBlock* d = &plot_block;
  o->f = out;
  o->end = o->buf;
  d->f = plot;
  d->end = d->buf;
  double* comp = spike_component(s, component);
  double t = 0.02;
  for (int j = g->first; j <= g->last; j++) {
    if (comp) comp[j] = s->v[j];
    block_room(o);
    o->end = spiko_velocity_line(o->end, t, s->vx[j], s->vy[j], s->vz[j]);
    if (plot) {
      block_room(d);
      d->end = spiko_plot_line(d->end, j, s->u[j]);
    }
    t = t + 0.04;
  }
  block_flush(o);
  if (plot) block_flush(d);
  return ferror(out) ? -1 : 0;
}

static SpikeSeries series;  // 3 MB: kept out of the stack

// Reports a plot that failed after the velocity file was written: the exit status of spiko.
static int report_plot(int plot, const std::string& vel_path) {
  if (plot > 0) {
    fprintf(stderr, "spiko: gnuplot endete mit Status %d, die Geschwindigkeitsdatei ist "
            "geschrieben: %s\n", plot, vel_path.c_str());
    return 1;
  }
  if (plot < 0) {
    fprintf(stderr, "spiko: kein Plot, die Geschwindigkeitsdatei ist geschrieben: %s\n",
            vel_path.c_str());
    return 1;
  }
  return 0;
}

// Writes the plot data and script and starts gnuplot on them without waiting, so that it runs
// while the velocity file is committed; it reads only these two files, complete before it
// starts. Nothing is printed: false, with neither file left, when any step failed, and the
// plot is then made after the commit the usual way, which meets the failure again and reports it.
static bool start_plot(const std::string& data_path, const std::string& script_path,
                       const SpikeSeries* s, const SpikoGaps* g, double U, double f, pid_t* pid) {
  FILE* data = spike_create_exclusive(data_path.c_str());
  if (!data) return false;
  spiko_write_plot(data, s, g);
  bool data_ok = ferror(data) == 0;
  if (fclose(data) != 0) data_ok = false;
  if (data_ok && plotprint2_start(script_path.c_str(), data_path.c_str(), "samples", "v", s->n, U,
                                  100.0 * f, g->filled, pid) == 0)
    return true;
  remove(data_path.c_str());
  return false;
}

int spiko_run(const char* dir) {
  SpikeSeries* s = &series;
  if (spike_check_campaign("spiko", dir) != 0) return 1;
  std::string campaign(dir);
  SpikeRequest req;
  if (spike_load_request("spiko", campaign, &req) != 0) return 1;
  if (spike_check_component("spiko", req, campaign + "/SPIKOdaten.txt") != 0) return 1;

  std::string base = campaign + "/" + req.lamella + "/" + std::to_string(req.point);
  std::string vel_path = base + ".vel";
  std::string cor_path = base + ".cor";
  FILE* vel = spike_open_input("spiko", vel_path);
  if (!vel) return 1;
  FILE* cor = spike_open_input("spiko", cor_path);
  if (!cor) {
    fclose(vel);
    return 1;
  }
  // Both files are read once; the series is then read out of memory.
  std::string vel_bytes, cor_bytes;
  bool text = spike_read_text("spiko", vel, vel_path, &vel_bytes) == 0 &&
              spike_read_text("spiko", cor, cor_path, &cor_bytes) == 0;
  fclose(vel);
  fclose(cor);
  if (!text) return 1;
  vel = fmemopen(vel_bytes.data(), vel_bytes.size(), "r");
  cor = fmemopen(cor_bytes.data(), cor_bytes.size(), "r");
  if (!vel || !cor) {
    fprintf(stderr, "spiko: Datei kann nicht gelesen werden: %s\n", (vel ? cor_path : vel_path).c_str());
    if (vel) fclose(vel);
    if (cor) fclose(cor);
    return 1;
  }
  int rc = spike_read_split(vel, cor, req.component, s);
  fclose(vel);
  fclose(cor);
  if (rc == SPIKE_READ_MARKED) return 0;
  if (rc == SPIKE_READ_TOO_LONG) {
    fprintf(stderr, "spiko: mehr als %d Messwerte, nichts geaendert: %s\n", SPIKE_CAPACITY,
            vel_path.c_str());
    return 1;
  }
  if (rc == SPIKE_READ_COR_SHORT) {
    fprintf(stderr, "spiko: Korrelationsdatei kuerzer als Geschwindigkeitsdatei, nichts geaendert: %s\n",
            cor_path.c_str());
    return 1;
  }
  if (spike_check_finite("spiko", s, vel_path, cor_path) != 0) return 1;
  if (spike_check_rewritable("spiko", vel_path) != 0) return 1;

  spike_differences(s);
  s->count = 0;
  SpikePass pass{};
  spiko_detect(s, &pass);
  SpikoGaps gaps;
  spiko_fill_gaps(s, &gaps);

  int n = s->n;
  double f = spiko_fraction(s);
  std::string orig_path = vel_path + ".orig";
  SpikeReplacement out;
  if (spike_replace_open(vel_path.c_str(), &out) != 0) {
    // No file can be made in the point's directory: when no raw copy is there yet, that is
    // the first thing that could not be done.
    struct stat st;
    if (lstat(orig_path.c_str(), &st) != 0)
      fprintf(stderr, "spiko: Rohdaten koennen nicht gesichert werden, nichts geaendert: %s\n",
              orig_path.c_str());
    else
      fprintf(stderr, "spiko: Datei kann nicht geschrieben werden: %s\n", vel_path.c_str());
    return 1;
  }
  spiko_write_velocity(out.f, nullptr, s, req.component, &gaps, f >= 0.1);
  std::string data_path = campaign + "/ut_datei.plt";
  std::string script_path = campaign + "/SPIKO_4.plt";
  pid_t plot_pid = 0;
  bool started = gaps.large <= 1 && start_plot(data_path, script_path, s, &gaps, pass.U, f, &plot_pid);
  int kept = spike_replace_commit_raw(&out);
  if (kept != 0 && started) {
    // No plot of a velocity file that was not written.
    kill(plot_pid, SIGKILL);
    wait_gnuplot(plot_pid);
    remove(data_path.c_str());
    remove(script_path.c_str());
  }
  if (kept == -2) {
    fprintf(stderr, "spiko: Rohdaten koennen nicht gesichert werden, nichts geaendert: %s\n",
            orig_path.c_str());
    return 1;
  }
  if (kept != 0) {
    fprintf(stderr, "spiko: Datei kann nicht geschrieben werden: %s\n", vel_path.c_str());
    return 1;
  }
  if (gaps.large > 1) return 0;

  if (started) {
    int plot = wait_gnuplot(plot_pid);
    remove(data_path.c_str());
    remove(script_path.c_str());
    return report_plot(plot, vel_path);
  }
  FILE* data = spike_create_exclusive(data_path.c_str());
  if (!data) {
    fprintf(stderr, "spiko: Plotdatei kann nicht angelegt werden: %s\n", data_path.c_str());
    return 1;
  }
  spiko_write_plot(data, s, &gaps);
  bool data_ok = ferror(data) == 0;
  if (fclose(data) != 0) data_ok = false;
  int status = 0;
  if (data_ok) {
    int plot = plotprint2(script_path.c_str(), data_path.c_str(), "samples", "v", n, pass.U,
                          100.0 * f, gaps.filled);
    status = report_plot(plot, vel_path);
  } else {
    fprintf(stderr, "spiko: Plotdatei kann nicht geschrieben werden: %s\n", data_path.c_str());
    status = 1;
  }
  remove(data_path.c_str());
  remove(script_path.c_str());
  return status;
}
