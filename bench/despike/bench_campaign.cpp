// Despiking a whole campaign: 56 points (8 lamellae of 7) of 6000 samples, three components.
//   SpikoPerComponent  168 runs of the single-point program, one per point and component, as the
//                      front end starts them (request file written, program waited for; gnuplot
//                      being the recorder, which draws nothing)
//   Spikoall/1         the campaign program with one worker
//   Spikoall/N         the campaign program with one worker per online processor
// Each iteration starts from the raw campaign (restored with the timer paused).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

const int LAMELLAE = 8, POINTS = 7, SAMPLES = 6000;
std::string root, campaign;
std::vector<std::string> lamella_names;
std::vector<std::string> raw_vel;  // per point, in walk order

void write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) abort();
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

std::string point_base(int lam, int p) { return campaign + "/" + lamella_names[lam] + "/" + std::to_string(p + 1); }

void setup() {
  if (!root.empty()) return;
  char tmpl[] = "/tmp/bench_campaign_XXXXXX";
  root = mkdtemp(tmpl);
  campaign = root + "/camp";
  mkdir(campaign.c_str(), 0755);
  mkdir((root + "/bin").c_str(), 0755);
  write_text(root + "/bin/gnuplot",
             std::string("#!/bin/sh\nexec sh '") + KAVO_TOOLS_DIR + "/gnuplot-recorder' \"$@\"\n");
  chmod((root + "/bin/gnuplot").c_str(), 0755);
  setenv("PATH", (root + "/bin:" + getenv("PATH")).c_str(), 1);
  setenv("GNUPLOT_RECORD_DIR", (root + "/rec").c_str(), 1);
  unsigned state = 7u;
  for (int lam = 0; lam < LAMELLAE; lam++) {
    lamella_names.push_back(std::to_string(lam) + "_" + std::to_string(lam % 10) + "0");
    mkdir((campaign + "/" + lamella_names[lam]).c_str(), 0755);
    for (int p = 0; p < POINTS; p++) {
      // Turbulence-like record: two periods, uniform noise, a spike every 500 samples.
      std::string vel = "Zeit\n", cor = "Zeit\n";
      char line[160];
      for (int i = 1; i <= SAMPLES; i++) {
        state = state * 1664525u + 1013904223u;
        double noise = (state >> 8) / 16777216.0 - 0.5;
        double spike = i % 500 == 0 ? 20.0 : 0.0;
        snprintf(line, sizeof line, "%.2lf\t0\t0\t%lf\t%lf\t%lf\n", 0.02 + 0.04 * (i - 1),
                 30.0 + noise - spike, 2.0 * sin(i * 0.01) + 0.5 * sin(i * 0.13) + noise + spike,
                 -noise + (i % 700 == 0 ? 8.0 : 0.0));
        vel += line;
        snprintf(line, sizeof line, "0\t0\t0\t%lf\t%lf\t%lf\n", 90.0 + noise, 85.0, 80.0);
        cor += line;
      }
      raw_vel.push_back(vel);
      write_text(point_base(lam, p) + ".cor", cor);
    }
  }
}

void restore() {
  for (int lam = 0; lam < LAMELLAE; lam++)
    for (int p = 0; p < POINTS; p++) {
      std::string base = point_base(lam, p);
      write_text(base + ".vel", raw_vel[lam * POINTS + p]);
      unlink((base + ".vel.orig").c_str());
    }
  std::string rm = root + "/rec";
  std::vector<std::string> argv{"rm", "-rf", rm};
  // The recorder folder grows by one script per call; start each iteration without it.
  pid_t pid;
  std::vector<char*> av;
  for (auto& a : argv) av.push_back(a.data());
  av.push_back(nullptr);
  if (posix_spawnp(&pid, "rm", nullptr, nullptr, av.data(), environ) == 0) waitpid(pid, nullptr, 0);
}

int run(std::vector<std::string> argv) {
  std::vector<char*> av;
  for (auto& a : argv) av.push_back(a.data());
  av.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, av.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void BM_SpikoPerComponent(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    state.PauseTiming();
    restore();
    state.ResumeTiming();
    for (int lam = 0; lam < LAMELLAE; lam++)
      for (int p = 0; p < POINTS; p++)
        for (int comp = 1; comp <= 3; comp++) {
          write_text(campaign + "/SPIKOdaten.txt", lamella_names[lam] + "\t" + std::to_string(p + 1) +
                                                       "\t" + std::to_string(comp) + "\n");
          if (run({SPIKO_BIN, campaign}) != 0) state.SkipWithError("spiko failed");
        }
  }
  state.counters["runs"] = LAMELLAE * POINTS * 3;
}

void BM_Spikoall(benchmark::State& state) {
  setup();
  unlink((campaign + "/SPIKOdaten.txt").c_str());
  int jobs = static_cast<int>(state.range(0));
  if (jobs == 0) jobs = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  for (auto _ : state) {
    state.PauseTiming();
    restore();
    state.ResumeTiming();
    if (run({SPIKOALL_BIN, campaign, "-j", std::to_string(jobs), "--quiet"}) != 0)
      state.SkipWithError("spikoall failed");
  }
  state.counters["jobs"] = jobs;
}

BENCHMARK(BM_SpikoPerComponent)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
// 1 worker, then one per online processor (0).
BENCHMARK(BM_Spikoall)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
