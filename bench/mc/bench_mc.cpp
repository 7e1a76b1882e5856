// Speed of kavo-mc on the bundled tracer example (examples/tracer, 4 reach groups, dynamic run).
//
//   BareGroupSimulations   the simulations one sample needs and nothing else: for every reach
//                          group the model function at the values of the input files (reset,
//                          steady state, time loop, sampling at the site), timed around those
//                          calls only; one iteration = the groups of one sample
//   EvaluateInProcess      one sample as a worker computes it: fresh state, the input files
//                          read, the sampled values set, the group simulations, the sums
//   SampleCommand/j/m      the program `kavo-mc sample` with m*j samples at -j j (j = 1 and all
//                          processors; m = 64 and 640 samples per worker), process start,
//                          probe run, workers, pipes and files included
//   Bootstrap100           `kavo-mc bootstrap -n 100` on all processors, once
//
// Counters: samples_per_s (or fits_per_s).  After the table a summary states the comparisons of
// this run: the overhead of `kavo-mc sample -j 1` over BareGroupSimulations (goal <= 5 %) and the
// speed-up of -j on all processors over -j 1 at the same samples per worker (goal >= 0.8 x the
// number of processors).  With 64 samples per worker the fixed start-up of the program (about
// five samples' worth) is part of the figure; 640 per worker shows the rate once it is
// amortised.  The table is written to standard error (the model's scratch run holds standard
// output).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "mc/model_run.hpp"
#include "mc/sample_spec.hpp"
#include "mc/samples_table.hpp"
#include "model/driver.hpp"
#include "model/estimation.hpp"
#include "model/estimation_fit.hpp"
#include "model/fuzz/run_harness.hpp"
#include "model/state.hpp"

extern char** environ;

namespace {

const char* const kSpec =
    "[run]\nsamples=%d\nseed=1\n"
    "[reach.1.dispersion]\ndistribution=loguniform\nlow=0.1\nhigh=1.5\n"
    "[reach.2.storage_area]\ndistribution=uniform\nlow=0.1\nhigh=0.6\n"
    "[reach.3.exchange]\ndistribution=loguniform\nlow=1e-5\nhigh=1e-4\n";

std::string g_work;   // private folder: the example's copy, the sampling files, the outputs

const std::string& work_dir() {
  if (g_work.empty()) {
    std::string t = "/tmp/bench_mc_XXXXXX";
    if (mkdtemp(t.data()) == nullptr) std::abort();
    g_work = t;
    std::filesystem::copy(KAVO_EXAMPLE_DIR, g_work + "/run", std::filesystem::copy_options::recursive);
    std::string err;
    if (!mc::open_scratch_run(g_work + "/run", &err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      std::abort();
    }
  }
  return g_work;
}

std::string spec_file(int samples) {
  char text[1024];
  std::snprintf(text, sizeof text, kSpec, samples);
  const std::string path = work_dir() + "/spec" + std::to_string(samples) + ".ini";
  std::ofstream(path) << text;
  return path;
}

int spawn_wait(const std::vector<std::string>& argv) {
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- bare group simulations ---------------------------------------------------------------------
int g_reps = 0;
double g_seconds = 0.0;

void time_group(int /*r*/) {
  using namespace kavo;
  int saved[NPARMAX + 1];
  std::memcpy(saved, kavo1.IFIXED, sizeof saved);
  for (int i = 1; i <= NPARMAX; ++i) kavo1.IFIXED[i] = 1;
  static double par[NPARMAX], pv[MAXOBS], wt[MAXOBS];
  getpar(kavo1.ISEGFIRST, par);
  const int n = kavoest.NOBS;
  for (int rep = 0; rep < g_reps; ++rep) {
    for (int j = 0; j < n; ++j) wt[j] = 1.0;
    const auto t0 = std::chrono::steady_clock::now();
    kavorun(par, NPARMAX, &kavoest.XM[1], n, 1, MAXOBS, pv, wt);
    g_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(pv[n - 1]);
  }
  std::memcpy(kavo1.IFIXED, saved, sizeof saved);
}

void whole_run() {
  using namespace kavo;
  kavo1.NGRPRCH = 0;
  kavo1.NOBSRCH = 0;
  kavoest.NPAR = NPARMAX;
  maininit();
  reachest();
}

void BareGroupSimulations(benchmark::State& state) {
  work_dir();
  for (auto _ : state) {
    g_reps = 1;
    g_seconds = 0.0;
    kavo::set_group_fit(time_group);
    fuzzrun::harness_run(whole_run);
    kavo::set_group_fit(nullptr);
    state.SetIterationTime(g_seconds / g_reps);
  }
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BareGroupSimulations)->UseManualTime()->Unit(benchmark::kMillisecond);

void EvaluateInProcess(benchmark::State& state) {
  work_dir();
  mc::SampleSpec spec;
  std::string err;
  std::string text;
  char buf[1024];
  std::snprintf(buf, sizeof buf, kSpec, 1000);
  if (!mc::parse_sample_spec(buf, "bench", 4, &spec, &err)) std::abort();
  long i = 0;
  for (auto _ : state) {
    const mc::Evaluation e = mc::evaluate(mc::sample_values(spec, i++));
    if (!e.ok) state.SkipWithError(e.message.c_str());
    benchmark::DoNotOptimize(e.total);
  }
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(EvaluateInProcess)->Unit(benchmark::kMillisecond);

void SampleCommand(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  const int samples = static_cast<int>(state.range(1)) * jobs;
  const std::string spec = spec_file(samples);
  const std::string out = work_dir() + "/out" + std::to_string(jobs) + "x" + std::to_string(samples);
  for (auto _ : state) {
    if (spawn_wait({KAVO_MC_BIN, "sample", work_dir() + "/run", spec, "-j", std::to_string(jobs),
                    "--shard", "1/1", "--out", out}) != 0)
      state.SkipWithError("kavo-mc sample failed");
  }
  state.SetItemsProcessed(state.iterations() * samples);
  state.counters["samples_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * samples), benchmark::Counter::kIsRate);
}
const int kCores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
BENCHMARK(SampleCommand)->ArgNames({"j", "per_worker"})
    ->Args({1, 64})->Args({kCores, 64})->Args({1, 640})->Args({kCores, 640})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

void Bootstrap100(benchmark::State& state) {
  const std::string out = work_dir() + "/boot";
  const std::string jobs = std::to_string(sysconf(_SC_NPROCESSORS_ONLN));
  for (auto _ : state)
    if (spawn_wait({KAVO_MC_BIN, "bootstrap", work_dir() + "/run", "-n", "100", "-j", jobs,
                    "--out", out}) != 0)
      state.SkipWithError("kavo-mc bootstrap failed");
  state.counters["fits_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 100), benchmark::Counter::kIsRate);
}
BENCHMARK(Bootstrap100)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The console table, keeping the rate counter of every run for the summary.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rate;   // benchmark name -> samples_per_s (or fits_per_s)
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      for (const char* c : {"samples_per_s", "fits_per_s"}) {
        const auto it = r.counters.find(c);
        if (it != r.counters.end()) rate[r.benchmark_name()] = it->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

double find_rate(const RateReporter& rep, const std::string& prefix) {
  for (const auto& [name, value] : rep.rate)
    if (name.rfind(prefix, 0) == 0) return value;
  return 0.0;
}

void print_summary(const RateReporter& rep) {
  const double bare = find_rate(rep, "BareGroupSimulations");
  const double inproc = find_rate(rep, "EvaluateInProcess");
  std::fprintf(stderr, "\nSummary of this run (%d processors)\n", kCores);
  if (bare > 0.0 && inproc > 0.0)
    std::fprintf(stderr, "  one evaluation in process: %.1f samples/s, %+.1f %% time over the bare simulations (%.1f/s)\n",
                 inproc, 100.0 * (bare / inproc - 1.0), bare);
  for (int per : {64, 640}) {
    const std::string tail = "/per_worker:" + std::to_string(per) + "/";
    const double one = find_rate(rep, "SampleCommand/j:1" + tail);
    const double all = find_rate(rep, "SampleCommand/j:" + std::to_string(kCores) + tail);
    if (bare > 0.0 && one > 0.0) {
      const double over = 100.0 * (bare / one - 1.0);
      std::fprintf(stderr, "  kavo-mc sample -j 1, %d samples: %.1f samples/s, %+.1f %% time over the bare simulations (goal <= 5 %%: %s)\n",
                   per, one, over, over <= 5.0 ? "met" : "NOT met");
    }
    if (one > 0.0 && all > 0.0 && kCores > 1) {
      const double up = all / one;
      std::fprintf(stderr, "  -j %d over -j 1 at %d samples per worker: %.2fx (goal >= %.1fx: %s)\n",
                   kCores, per, up, 0.8 * kCores, up >= 0.8 * kCores ? "met" : "NOT met");
    }
  }
  const double boot = find_rate(rep, "Bootstrap100");
  if (boot > 0.0)
    std::fprintf(stderr, "  kavo-mc bootstrap -n 100 -j %d: %.2f s\n", kCores, 100.0 / boot);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The scratch run takes over standard output for the model's messages, so the table goes to
  // standard error.
  RateReporter console;
  console.SetOutputStream(&std::cerr);
  console.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&console);
  print_summary(console);
  benchmark::Shutdown();
  mc::close_scratch_run();
  if (!g_work.empty()) std::filesystem::remove_all(g_work);
  return 0;
}
