// Speed of the dynamic transport solver at the limits of the model: 5000 segments, reactive
// with a storage zone (decay in channel and storage zone, channel sorption, storage sorption
// towards a background), steady flow, 20000 time steps, one output record every 10 steps at 30
// print locations.
//
//   BM_SolverRun   the final simulation's time loop (run_output_passes) on the model state
//   BM_HandLoop    a minimal hand-written loop of the same arithmetic on plain contiguous
//                  arrays: right-hand side, forward and back substitution, storage zone and
//                  sorbed update (no stop-time test, no output)
//
// Both report ns_per_segment_step.  The run also counts heap allocations (malloc, calloc,
// realloc and operator new, which goes through malloc) made while the time loop runs; a
// non-zero count fails the benchmark.  The hand loop's final concentrations are compared with
// the solver's to show that both do the same arithmetic.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "model/solver.hpp"
#include "model/state.hpp"

// ---- allocation counter ------------------------------------------------------------------------
// The C library's own entry points stay reachable under these names; the definitions below take
// the place of malloc, calloc and realloc for the whole program.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {
volatile int g_counting = 0;
volatile long g_allocations = 0;
}  // namespace

extern "C" void* malloc(std::size_t n) {
  if (g_counting) g_allocations = g_allocations + 1;
  return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t m) {
  if (g_counting) g_allocations = g_allocations + 1;
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, std::size_t n) {
  if (g_counting) g_allocations = g_allocations + 1;
  return __libc_realloc(p, n);
}

namespace {

using namespace kavo;

constexpr int kSeg = MAXSEG;      // 5000
constexpr int kSteps = 20000;
constexpr int kPerRecord = 10;
constexpr int kLocations = 30;

void set_text(char* dst, const char* text12) {
  std::memcpy(dst, text12, 12);
  dst[12] = '\0';
}

// The model state of the benchmark run: 5 reaches of 1000 segments with different storage and
// reactions, a step boundary (0 -> 10 at 0.5 h -> 0 at 2 h), 1 s steps; output to /dev/null.
void build_state() {
  reset_state();
  fill_ldevices();
  kavo1.NSOL = 1;
  kavo1.NRCH = 5;
  kavod.NSEGTOT = kSeg;
  for (int r = 1; r <= 5; ++r) kavo1.REACHEND[r] = 1000 * r;
  for (int i = 1; i <= kSeg; ++i) {
    const int r = (i - 1) / 1000;
    kavo1.SEGLEN[i] = 2.0 + 0.5 * r;
    kavod.DCOEF[i] = 0.5 + 0.1 * r;
    kavo1.ACHAN[i] = 1.5 + 0.2 * r;
    kavo1.QSEG[i] = 0.8 + 1e-5 * i;
    kavo1.LATQIN[i] = 1e-5;
    kavo1.LATCIN[i][1] = 0.2;
    kavo1.ASTOR[i] = 0.3 + 0.05 * r;
    kavo1.ALPHA[i] = 1e-4 * (1 + r);
    kavo1.DECAYCH[i][1] = 2e-6;
    kavo1.DECAYSZ[i][1] = 5e-6;
    kavo1.SORBCH[i][1] = 1e-4;
    kavo1.KD[i][1] = 0.2;
    kavo1.RHOSORB[i][1] = 1.5 * 1e-4;
    kavo1.SORBSZ[i][1] = 1e-6;
    kavo1.CSZBKG[i][1] = 0.05;
  }
  kavo1.QUP = kavo1.QSEG[1];
  kavo1.DT = 1.0 / 3600.0;
  kavo1.TIME = 0.0;
  // K = 19995: NOUT = (K + 1) div 10 + 1 = 2000 passes of 10 steps.
  kavod.TFINAL = (kSteps - 5) * kavo1.DT;
  kavod.NPRSTEP = kPerRecord;
  kavod.PRTOPT = 2;
  kavod.ISORB = 1;
  kavod.NPRLOC = kLocations;
  for (int p = 1; p <= kLocations; ++p) {
    kavo1.PRSEG[p] = 160 * p;
    kavo1.PRWT[p] = 0.5;
    kavod.PREFF[p] = 0.0;
  }
  kavo1.IBOUND = 1;
  kavo1.NBOUND = 3;
  const double t[] = {0.0, 0.5, 2.0};
  const double v[] = {0.0, 10.0, 0.0};
  for (int e = 1; e <= 3; ++e) {
    kavo1.USTIME[e] = t[e - 1];
    kavo1.BCRAW[e][1] = v[e - 1];
    kavo1.BCVAL[e][1] = v[e - 1];
  }
  set_text(kavo2.RUNTYPE, "Reactive    ");
  distance(kSeg, kavo1.SEGLEN, 0.0, kavod.XSEG);
  records::open_write(ldevices.unit[LD_ECHO], "/dev/null", 30);
  records::open_write(ldevices.unit[LD_OUT], "/dev/null", 40);
  records::open_write(ldevices.unit[LD_SORB], "/dev/null", 60);
  preproc();
  start_dynamic_run(kSeg);
  steady(kSeg);
  outinit();
}

double g_solver_cch[kSeg + 1];  // channel concentrations at the end of the solver run

// The counter must see an allocation made on purpose, or a count of 0 would prove nothing.
int counter_works() {
  g_allocations = 0;
  g_counting = 1;
  void* volatile p = std::malloc(64);
  g_counting = 0;
  std::free(p);
  return g_allocations == 1;
}

void BM_SolverRun(benchmark::State& state) {
  if (!counter_works()) {
    state.SkipWithError("allocation counter does not see malloc");
    return;
  }
  long allocations = 0;
  double ns = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    build_state();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    g_allocations = 0;
    g_counting = 1;
    run_output_passes();
    g_counting = 0;
    const auto t1 = std::chrono::steady_clock::now();
    allocations += g_allocations;
    ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    state.PauseTiming();
    for (int i = 1; i <= kSeg; ++i) g_solver_cch[i] = kavo1.CCH[i][1];
    close_all_units();
    state.ResumeTiming();
  }
  const double seg_steps = static_cast<double>(kSeg) * kSteps * state.iterations();
  state.counters["ns_per_segment_step"] = ns / seg_steps;
  state.counters["allocations_in_loop"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("heap allocation inside the time loop");
}

// Plain contiguous copies of the coefficients of one run.
struct Plain {
  double c[kSeg + 1], s[kSeg + 1], e[kSeg + 1], old[kSeg + 1], rhs[kSeg + 1];
  double cexpl[kSeg + 1], csexpl[kSeg + 1], latsrc[kSeg + 1], bkg[kSeg + 1], szden[kSeg + 1];
  double sorbfac[kSeg + 1], lowcold[kSeg + 1], upcold[kSeg + 1], upc[kSeg + 1];
  double facl[kSeg + 1], facd[kSeg + 1], exdt[kSeg + 1], exdtold[kSeg + 1];
  double decszdt[kSeg + 1], sorszdt[kSeg + 1], sorchdt[kSeg + 1], kd[kSeg + 1], alpha[kSeg + 1];
};
Plain g_plain;

void copy_plain(Plain& p) {
  for (int i = 1; i <= kSeg; ++i) {
    p.c[i] = kavo1.CCH[i][1];
    p.s[i] = kavo1.CSZ[i][1];
    p.e[i] = kavo1.CSED[i][1];
    p.cexpl[i] = kavo1.CEXPL[i][1];
    p.csexpl[i] = kavo1.CSEXPL[i][1];
    p.latsrc[i] = kavo1.LATSRC[i][1];
    p.bkg[i] = kavo1.BKGSRC[i][1];
    p.szden[i] = kavo1.SZDEN[i][1];
    p.sorbfac[i] = kavo1.SORBFAC[i][1];
    p.lowcold[i] = kavo1.LOWCOLD[i];
    p.upcold[i] = kavo1.UPCOLD[i];
    p.upc[i] = kavo1.UPC[i];
    p.facl[i] = kavo1.FACL[i][1];
    p.facd[i] = kavo1.FACD[i][1];
    p.exdt[i] = kavo1.EXDT[i];
    p.exdtold[i] = kavo1.EXDTOLD[i];
    p.decszdt[i] = kavo1.DECSZDT[i][1];
    p.sorszdt[i] = kavo1.SORSZDT[i][1];
    p.sorchdt[i] = kavo1.SORCHDT[i][1];
    p.kd[i] = kavo1.KD[i][1];
    p.alpha[i] = kavo1.ALPHA[i];
  }
}

// One reactive step of the hand loop; b_old, b: upstream values at the two levels.
void hand_step(Plain& p, double bold, double b) {
  const int n = kSeg;
  const double* dx = kavo1.SEGLEN;
  const double* a = kavo1.ACHAN;
  const double* q = kavo1.QSEG;
  const double d = kavo1.DSCOND;
  p.old[1] = p.c[1];
  p.rhs[1] = (bold * kavo1.AFACEENDOLD[1] / kavo1.ACHANOLD[1] + b * kavo1.AFACE[1] / a[1]) *
                 kavo1.DFACE[1] / (dx[1] * dx[1]) +
             (bold * kavo1.QENDOLD[1] / (dx[1] * kavo1.ACHANOLD[1]) + b * q[1] / (dx[1] * a[1])) *
                 0.5 +
             p.bkg[1] * p.alpha[1] / p.szden[1] + p.s[1] * p.csexpl[1] +
             (p.c[1] * p.cexpl[1] - p.c[2] * p.upcold[1]) + p.latsrc[1] +
             (p.e[1] + p.e[1]) * p.sorbfac[1];
  for (int i = 2; i <= n - 1; ++i) {
    p.old[i] = p.c[i];
    p.rhs[i] = p.bkg[i] * p.alpha[i] / p.szden[i] + p.s[i] * p.csexpl[i] +
               ((p.c[i] * p.cexpl[i] - p.c[i - 1] * p.lowcold[i]) - p.c[i + 1] * p.upcold[i]) +
               p.latsrc[i] + (p.e[i] + p.e[i]) * p.sorbfac[i];
  }
  p.old[n] = p.c[n];
  p.rhs[n] = (0.5 * d / dx[n]) * (kavo1.AFACE[n] / a[n] + kavo1.AFACEENDOLD[2] / kavo1.ACHANOLD[n]) +
             (p.bkg[n] * p.alpha[n] / p.szden[n] + p.s[n] * p.csexpl[n] +
              (p.old[n] * p.cexpl[n] - p.old[n - 1] * p.lowcold[n]) + p.latsrc[n] +
              (p.e[n] + p.e[n]) * p.sorbfac[n]) -
             (0.25 * d / kavo1.DFACE[n]) * (kavo1.QENDOLD[2] / kavo1.ACHANOLD[n] + q[n] / a[n]);
  for (int i = 2; i <= n; ++i) p.rhs[i] = p.rhs[i] - p.facl[i] * p.rhs[i - 1];
  p.c[n] = p.rhs[n] / p.facd[n];
  for (int i = n - 1; i >= 1; --i) p.c[i] = (p.rhs[i] - p.c[i + 1] * p.upc[i]) / p.facd[i];
  for (int i = 1; i <= n; ++i) {
    p.s[i] = (2.0 * p.bkg[i] + p.c[i] * p.exdt[i] +
              ((2.0 - p.exdtold[i]) - p.decszdt[i] - p.sorszdt[i]) * p.s[i] +
              p.old[i] * p.exdtold[i]) /
             p.szden[i];
    const double k = p.sorchdt[i];
    p.e[i] = ((2.0 - k) * p.e[i] + k * p.kd[i] * (p.old[i] + p.c[i])) / (2.0 + k);
  }
}

void BM_HandLoop(benchmark::State& state) {
  double ns = 0.0;
  double worst = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    build_state();
    copy_plain(g_plain);
    close_all_units();
    // The boundary of each step as the run applies it: entry 2 from the step ending after
    // 0.5 h + 1e-7, entry 3 from the step ending after 2 h + 1e-7 (the same additions of DT).
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    double t = 0.0, bold = 0.0;
    for (int step = 0; step < kSteps; ++step) {
      t = t + kavo1.DT;
      const double b = (t > 2.0 + 1e-7) ? 0.0 : (t > 0.5 + 1e-7) ? 10.0 : 0.0;
      hand_step(g_plain, bold, b);
      bold = b;
    }
    const auto t1 = std::chrono::steady_clock::now();
    ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    for (int i = 1; i <= kSeg; ++i) {
      const double dev = std::fabs(g_plain.c[i] - g_solver_cch[i]);
      if (!(dev <= worst)) worst = dev;
    }
  }
  const double seg_steps = static_cast<double>(kSeg) * kSteps * state.iterations();
  state.counters["ns_per_segment_step"] = ns / seg_steps;
  state.counters["max_diff_to_solver"] = worst;
}

BENCHMARK(BM_SolverRun)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HandLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
