// What an estimation costs: every model evaluation is one complete simulation of the group's
// segments, so the cost is (evaluations) x (time per simulation) plus the time of the engine,
// its reports and the files.  This benchmark runs kavo's own estimation stage (reachest, each
// group fitted by estimate_parameters) for
//   - the bundled tracer example (four reaches, each with its own samples), and
//   - a larger dynamic case: 500 segments in two reaches, 200 observations below the second
//     reach (one group), 4 free parameters (dispersion, channel area, storage area, exchange),
//     observations simulated with known parameters, start 30 % off,
// with the engine's model function a wrapper that times each call of kavo's model function
// kavorun.  Counters: evaluations, microseconds per evaluation, the share of the total
// estimation time spent outside the simulations (engine, reports, files), and the operator-new
// allocations per evaluation (counted over the fits of the groups).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "model/driver.hpp"
#include "model/estimation.hpp"
#include "model/estimation_fit.hpp"
#include "model/state.hpp"

// ---- allocation counter ----------------------------------------------------------------------
// The replaced operators pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static long g_allocations = 0;
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Totals {
  long evaluations = 0;       // simulations run (accepted trial vectors)
  double sim_seconds = 0.0;   // time inside the model function
  double total_seconds = 0.0; // time of the whole reach loop
  long allocations = 0;       // operator new calls during the fits of the groups
  long setup_allocations = 0; // operator new calls while the model was initialised (shows
                              // that the counter counts)
};

Totals* g_totals = nullptr;   // the totals of the estimation stage that runs

// kavo's model function, timed; a usable trial vector counts as one simulation.
void timed_kavorun(double* par, int npar, const double* xm, int n, int m, int ixm, double* pv,
                   double* wt) {
  const auto a = Clock::now();
  kavo::kavorun(par, npar, xm, n, m, ixm, pv, wt);
  g_totals->sim_seconds += std::chrono::duration<double>(Clock::now() - a).count();
  if (kavo::okparam(par)) g_totals->evaluations += 1;
}

// The fit of one group as kavo makes it, with the timed model function.
void timed_group_fit(int r) {
  const long alloc0 = g_allocations;
  kavo::estimate_parameters(r, timed_kavorun);
  g_totals->allocations += g_allocations - alloc0;
}

// kavo's estimation stage on the initialised model, every group fitted with timed simulations.
Totals run_estimation_stage() {
  Totals t;
  g_totals = &t;
  kavo::set_group_fit(timed_group_fit);
  const auto start = Clock::now();
  kavo::reachest();
  t.total_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  kavo::set_group_fit(nullptr);
  g_totals = nullptr;
  return t;
}

// A fresh run directory holding `files`, initialised in process.
struct RunDir {
  std::string dir, home;
  explicit RunDir(const std::string& src) {
    char tmpl[] = "/tmp/bench_estim_XXXXXX";
    dir = mkdtemp(tmpl);
    for (const auto& e : fs::directory_iterator(src))
      fs::copy_file(e.path(), dir + "/" + e.path().filename().string());
    char buf[4096];
    home = getcwd(buf, sizeof buf);
    if (chdir(dir.c_str()) != 0) std::abort();
  }
  ~RunDir() {
    kavo::close_all_units();
    if (chdir(home.c_str()) != 0) std::abort();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void init_model() {
  kavo::close_all_units();
  kavo::reset_state();
  kavo::kavo1.NGRPRCH = 0;
  kavo::kavo1.NOBSRCH = 0;
  kavo::kavoest.NPAR = kavo::NPARMAX;
  kavo::maininit();
}

void put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Group routine of the observations' making: one simulation of the group with the parameters
// in the model state, its predictions into g_truth.
double g_truth[kavo::MAXOBS];
void simulate_group(int /*r*/) {
  using namespace kavo;
  double par[NPARMAX], wt[MAXOBS];
  getpar(kavo1.ISEGFIRST, par);
  kavorun(par, NPARMAX, &kavoest.XM[1], kavoest.NOBS, 1, MAXOBS, g_truth, wt);
}

// The 500-segment case in `dir`: observations from a simulation with the true parameters.
std::string make_large_case() {
  char tmpl[] = "/tmp/bench_estim_src_XXXXXX";
  std::string src = mkdtemp(tmpl);
  put(src + "/control.inp",
      "params.inp\nflow.inp\ndata.inp\nnlsq.inp\nparest.out\nnlsq.out\nsolute1.out\n");
  auto params = [](double d, double as, double alpha) {
    char line[256], text[2048];
    std::snprintf(line, sizeof line, "%13.6g%13.6g%13.6g", d, as, alpha);
    std::snprintf(text, sizeof text,
                  "Benchmark: 500 segments, 200 observations\n    1\n          0.1\n         0.02\n"
                  "          0.0\n         10.0\n          0.0\n          0.0\n    2\n"
                  "  250        1250.%s\n  250        1250.%s\n    1    0    0\n    1    1\n"
                  "       2400.0\n    3    1\n          0.0          0.1\n          0.5         10.0\n"
                  "          2.0          0.1\n",
                  line, line);
    return std::string(text);
  };
  put(src + "/params.truth", params(0.8, 0.2, 8e-5));
  put(src + "/params.inp", params(1.04, 0.26, 5.6e-5));
  auto flow = [](double a) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "          0.0\n          0.4\n          0.0          0.0%13.6g          0.1\n"
                  "          0.0          0.0%13.6g          0.1\n",
                  a, a);
    return std::string(text);
  };
  put(src + "/flow.inp", flow(1.3));
  put(src + "/nlsq.inp",
      "    0\n    1\n   30\n11111\n          0.0\n       1.0e-5\n       1.0e-6\n"
      "    0          0.0\n    0          0.0\n    0          0.0\n    0          0.0\n"
      "    1          0.0\n    1          0.0\n    1          0.0\n    1          0.0\n"
      "    1          0.0\n    1          0.0\n");
  // Observation times 0.2, 0.24, ... (200 of them); values from the model at the truth.
  std::string data = "    0\n  200\n";
  for (int j = 0; j < 200; ++j) {
    char line[64];
    std::snprintf(line, sizeof line, "%15.4f%15.6f\n", 0.2 + 0.04 * j, 0.0);
    data += line;
  }
  put(src + "/data.inp", data);
  {
    RunDir run(src);
    fs::copy_file("params.truth", "params.inp", fs::copy_options::overwrite_existing);
    put("flow.inp", flow(1.0));
    init_model();
    using namespace kavo;
    set_group_fit(simulate_group);
    reachest();
    set_group_fit(nullptr);
    const double* pv = g_truth;
    std::string obs = "    0\n  200\n";
    unsigned seed = 12345;
    for (int j = 0; j < 200; ++j) {
      seed = seed * 1103515245u + 12345u;
      const double u = ((seed >> 8) & 0xffff) / 65535.0 - 0.5;   // uniform, -0.5 .. 0.5
      char line[64];
      std::snprintf(line, sizeof line, "%15.4f%15.6f\n", kavoest.XM[j + 1], pv[j] * (1 + 0.02 * u));
      obs += line;
    }
    put(src + "/data.inp", obs);
  }
  return src;
}

void report(benchmark::State& state, const Totals& t) {
  state.counters["evaluations"] = static_cast<double>(t.evaluations);
  state.counters["us_per_eval"] = 1e6 * t.sim_seconds / (t.evaluations ? t.evaluations : 1);
  state.counters["outside_pct"] = 100.0 * (t.total_seconds - t.sim_seconds) / t.total_seconds;
  state.counters["allocs_per_eval"] =
      static_cast<double>(t.allocations) / (t.evaluations ? t.evaluations : 1);
  state.counters["allocs_per_fit"] = static_cast<double>(t.allocations);
  state.counters["allocs_in_setup"] = static_cast<double>(t.setup_allocations);
}

// Times the estimation stage on a fresh copy of the run directory `source` in every
// iteration; the copy and the model's set-up are outside the timing.
void measure(benchmark::State& state, const std::string& source) {
  Totals t;
  for (auto _ : state) {
    state.PauseTiming();
    const long a0 = g_allocations;
    RunDir run(source);
    init_model();
    const long setup = g_allocations - a0;
    state.ResumeTiming();
    t = run_estimation_stage();
    t.setup_allocations = setup;
  }
  report(state, t);
}

void BM_BundledExample(benchmark::State& state) { measure(state, KAVO_EXAMPLE_DIR); }

void BM_Large500Segments200Observations(benchmark::State& state) {
  // The case's source folder, removed when the program ends.
  struct SourceDir {
    std::string path;
    ~SourceDir() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const SourceDir src{make_large_case()};
  measure(state, src.path);
}

}  // namespace

BENCHMARK(BM_BundledExample)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Large500Segments200Observations)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
