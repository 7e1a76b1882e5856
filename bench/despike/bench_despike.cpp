// Despiking a full record of SPIKE_CAPACITY samples, next to merely reading and writing it.
//   ReadWrite     read the split file pair, write the velocity file back (same formats)
//   CoreFivePass  read, differences, five statistics + detection passes, spline fill, write
//   SpikoRun      the whole program run (one pass for this record), gnuplot being the recorder
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "spiko.hpp"

namespace {

std::string root, campaign, vel_path, cor_path, raw;
SpikeSeries series;

void write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "w");
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

void setup() {
  if (!root.empty()) return;
  char tmpl[] = "/tmp/bench_despike_XXXXXX";
  root = mkdtemp(tmpl);
  campaign = root + "/camp";
  mkdir(campaign.c_str(), 0755);
  mkdir((campaign + "/0_00").c_str(), 0755);
  mkdir((root + "/bin").c_str(), 0755);
  write_text(root + "/bin/gnuplot",
             std::string("#!/bin/sh\nexec sh '") + KAVO_TOOLS_DIR + "/gnuplot-recorder' \"$@\"\n");
  chmod((root + "/bin/gnuplot").c_str(), 0755);
  setenv("PATH", (root + "/bin:" + getenv("PATH")).c_str(), 1);
  setenv("GNUPLOT_RECORD_DIR", (root + "/rec").c_str(), 1);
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

bool read_pair() {
  FILE* v = fopen(vel_path.c_str(), "r");
  FILE* c = fopen(cor_path.c_str(), "r");
  int rc = spike_read_split(v, c, 2, &series);
  fclose(v);
  fclose(c);
  return rc == SPIKE_READ_OK && series.n == SPIKE_CAPACITY;
}

bool write_back() {
  SpikeReplacement r;
  if (spike_replace_open(vel_path.c_str(), &r) != 0) return false;
  fprintf(r.f, "\n");
  double t = 0.02;
  for (int j = 1; j <= series.n; j++) {
    series.vy[j] = series.v[j];
    fprintf(r.f, "%.2lf\t%i\t%i\t%lf\t%lf\t%lf\n", t, 0, 0, series.vx[j], series.vy[j], series.vz[j]);
    t += 0.04;
  }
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

BENCHMARK(BM_ReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreFivePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpikoRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
