// Despiking a full record of SPIKE_CAPACITY samples, next to merely reading and writing it.
//   ReadWrite     the bare read+write of a point, done as safely as any rewriting of a point
//                 file must be: the split file pair read whole and then by the reader spiko
//                 uses (as spiko does it, without its checks), the velocity file written with
//                 spiko's own line writer into a temporary file beside it, synced and renamed
//                 over it
//   CoreFivePass  the same with the differences, five statistics + detection passes and the
//                 spline fill in between
//   SpikoRun      the whole program run (one pass for this record): request, input checks,
//                 detection, fills, raw copy, rewritten velocity file, plot data and script, and
//                 the plot program (started before the velocity file is committed, waited for
//                 after)
//   StartPlotProgram  writing a one-line script and running the plot program on it
//   SpikoOverReadWrite  ReadWrite and SpikoRun in turns; the median ratio of the pairs
// SpikoRun / ReadWrite is spiko's own extra work. The plot program is a link to `true`, so the
// figure holds the cost of starting a program, not of a stand-in's work or of drawing. The raw
// record is put back and synced before each run outside the timing, as a record long on disk is
// in the field.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "spiko.hpp"

namespace {

std::string root, campaign, vel_path, cor_path, raw;
SpikeSeries series;

void write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "w");
  fwrite(text.data(), 1, text.size(), f);
  fflush(f);
  fsync(fileno(f));
  fclose(f);
}

// The first `true` on the usual program folders.
std::string true_program() {
  for (const char* p : {"/usr/bin/true", "/bin/true"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// The scratch campaign goes when the benchmark ends.
void remove_root() { nftw(root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

void setup() {
  if (!root.empty()) return;
  char tmpl[] = "/tmp/bench_despike_XXXXXX";
  root = mkdtemp(tmpl);
  atexit(remove_root);
  campaign = root + "/camp";
  mkdir(campaign.c_str(), 0755);
  mkdir((campaign + "/0_00").c_str(), 0755);
  mkdir((root + "/bin").c_str(), 0755);
  if (symlink(true_program().c_str(), (root + "/bin/gnuplot").c_str()) != 0) {
    fprintf(stderr, "bench_despike: no program true to stand in for gnuplot\n");
    exit(1);
  }
  setenv("PATH", (root + "/bin:" + getenv("PATH")).c_str(), 1);
  write_text(campaign + "/SPIKOdaten.txt", "0_00\t1\t2\n");
  // Turbulence-like record: two periods, uniform noise, a spike every 500 samples.
  std::string vel = "Zeit\n", cor = "Zeit\n";
  unsigned state = 7u;
  char line[160];
  for (int i = 1; i <= SPIKE_CAPACITY; i++) {
    state = state * 1664525u + 1013904223u;
    double noise = (state >> 8) / 16777216.0 - 0.5;
    double vy = 2.0 * sin(i * 0.01) + 0.5 * sin(i * 0.13) + noise + (i % 500 == 0 ? 20.0 : 0.0);
    snprintf(line, sizeof line, "%.2lf\t0\t0\t%lf\t%lf\t%lf\n", 0.02 + 0.04 * (i - 1), 30.0 + noise, vy,
             -noise);
    vel += line;
    snprintf(line, sizeof line, "0\t0\t0\t%lf\t%lf\t%lf\n", 90.0 + noise, 85.0, 80.0);
    cor += line;
  }
  vel_path = campaign + "/0_00/1.vel";
  cor_path = campaign + "/0_00/1.cor";
  raw = vel;
  write_text(vel_path, vel);
  write_text(cor_path, cor);
}

// The whole file in memory, as spiko reads it before it reads the series out of memory.
std::string whole(const std::string& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return bytes;
  char buf[1 << 16];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
  fclose(f);
  return bytes;
}

bool read_pair() {
  std::string vel = whole(vel_path), cor = whole(cor_path);
  FILE* v = fmemopen(vel.data(), vel.size(), "r");
  FILE* c = fmemopen(cor.data(), cor.size(), "r");
  int rc = spike_read_split(v, c, 2, &series);
  fclose(v);
  fclose(c);
  return rc == SPIKE_READ_OK && series.n == SPIKE_CAPACITY;
}

bool write_back() {
  SpikeReplacement r;
  if (spike_replace_open(vel_path.c_str(), &r) != 0) return false;
  SpikoGaps whole{0, 0, 0, 0, 1, series.n, 0, 0};
  spiko_write_velocity(r.f, nullptr, &series, 2, &whole, false);
  return spike_replace_commit(&r) == 0;
}

void BM_ReadWrite(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    state.PauseTiming();
    write_text(vel_path, raw);
    state.ResumeTiming();
    if (!read_pair() || !write_back()) state.SkipWithError("read or write failed");
  }
}

void BM_CoreFivePass(benchmark::State& state) {
  setup();
  int flagged = 0;
  for (auto _ : state) {
    state.PauseTiming();
    write_text(vel_path, raw);
    state.ResumeTiming();
    if (!read_pair()) state.SkipWithError("read failed");
    spike_differences(&series);
    SpikePass p;
    for (int pass = 0; pass < 5; pass++) {
      spike_pass_statistics(&series, &p, nullptr, nullptr);
      spike_detect(&series, &p, SPIKE_COR_XY, nullptr);
    }
    flagged = series.count;
    spike_fill_all(&series);
    if (!write_back()) state.SkipWithError("write failed");
  }
  state.counters["flag_events"] = flagged;
}

void BM_SpikoRun(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    state.PauseTiming();
    write_text(vel_path, raw);
    unlink((vel_path + ".orig").c_str());
    state.ResumeTiming();
    if (spiko_run(campaign.c_str()) != 0) state.SkipWithError("spiko_run failed");
  }
}

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// ReadWrite and SpikoRun in turns, each pair close together in time, so a change of the load of
// the machine meets both alike: the counters are the medians of both times and of their ratio.
void BM_SpikoOverReadWrite(benchmark::State& state) {
  setup();
  std::vector<double> rw, run, ratio;
  for (auto _ : state) {
    write_text(vel_path, raw);
    double t0 = now_ms();
    if (!read_pair() || !write_back()) state.SkipWithError("read or write failed");
    double t1 = now_ms();
    write_text(vel_path, raw);
    unlink((vel_path + ".orig").c_str());
    double t2 = now_ms();
    if (spiko_run(campaign.c_str()) != 0) state.SkipWithError("spiko_run failed");
    double t3 = now_ms();
    rw.push_back(t1 - t0);
    run.push_back(t3 - t2);
    ratio.push_back((t3 - t2) / (t1 - t0));
  }
  state.counters["readwrite_ms"] = median(rw);
  state.counters["spiko_ms"] = median(run);
  state.counters["ratio"] = median(ratio);
}

// The part of SpikoRun no despiker can make cheaper: a script file and the start of a program.
void BM_StartPlotProgram(benchmark::State& state) {
  setup();
  std::string script = root + "/start.plt";
  for (auto _ : state) {
    FILE* f = spike_create_exclusive(script.c_str());
    if (!f) state.SkipWithError("script cannot be made");
    fputs("reset\n", f);
    fclose(f);
    if (run_gnuplot(script.c_str()) != 0) state.SkipWithError("plot program failed");
    remove(script.c_str());
  }
}

BENCHMARK(BM_ReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreFivePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpikoRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartPlotProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpikoOverReadWrite)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
