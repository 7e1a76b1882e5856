// Speed of the dynamic transport solver, conservative and reactive, at 100, 1000 and 5000
// segments (steady flow, 1 s steps, one output record every 10 steps at 30 print locations;
// the number of steps is chosen so that every run covers 2e7 segment-steps).  The reactive run
// has decay in channel and storage zone, channel sorption and storage sorption towards a
// background; the conservative run has the same stream and storage zone without reactions.
//
//   SolverRun/<kind>/<segments>    the time loop (run_output_passes) on the model state
//   SolverSteps/<kind>/<segments>  the same steps without writing the output records
//   HandLoop/<kind>/<segments>     a minimal hand-written loop of the same arithmetic on plain
//                                  contiguous arrays: right-hand side, forward and back
//                                  substitution, storage zone (and sorbed) update, one sweep
//                                  each (no stop-time test, no output); compare it with
//                                  SolverSteps (at 100 segments the output records of
//                                  SolverRun cost as much as the steps)
//
// All report ns_per_segment_step.  The solver runs also counts heap allocations (malloc,
// calloc, realloc and operator new, which goes through malloc) made while the time loop runs; a
// non-zero count fails the benchmark, and it labels itself with a hash of the bytes of the final
// channel, storage and sorbed concentrations, so two builds can be shown to compute the same
// numbers to the last bit.  The hand loop reports its largest difference to the solver's final
// channel concentrations to show that both do the same arithmetic.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

constexpr long kSegmentSteps = 20000000;  // segment-steps of one run
constexpr int kPerRecord = 10;
constexpr int kLocations = 30;

// Element (segment i, solute 1) of a per-segment-and-solute array of the model state.
#define SEG1(A, i) kavo1.A[1][i]

void set_text(char* dst, const char* text12) {
  std::memcpy(dst, text12, 12);
  dst[12] = '\0';
}

int steps_of(int nseg) { return static_cast<int>(kSegmentSteps / nseg); }

// The model state of one run: 5 reaches of nseg/5 segments with different storage (and
// reactions), a step boundary (0 -> 10 at 0.5 h -> 0 at 2 h), 1 s steps; output to /dev/null.
void build_state(int nseg, int reactive) {
  reset_state();
  fill_ldevices();
  const int per_reach = nseg / 5;
  const int steps = steps_of(nseg);
  kavo1.NSOL = 1;
  kavo1.NRCH = 5;
  kavod.NSEGTOT = nseg;
  for (int r = 1; r <= 5; ++r) kavo1.REACHEND[r] = per_reach * r;
  for (int i = 1; i <= nseg; ++i) {
    const int r = (i - 1) / per_reach;
    kavo1.SEGLEN[i] = 2.0 + 0.5 * r;
    kavod.DCOEF[i] = 0.5 + 0.1 * r;
    kavo1.ACHAN[i] = 1.5 + 0.2 * r;
    kavo1.QSEG[i] = 0.8 + 1e-5 * i;
    kavo1.LATQIN[i] = 1e-5;
    kavo1.LATCIN[i][1] = 0.2;
    kavo1.ASTOR[i] = 0.3 + 0.05 * r;
    kavo1.ALPHA[i] = 1e-4 * (1 + r);
    if (reactive) {
      kavo1.DECAYCH[i][1] = 2e-6;
      kavo1.DECAYSZ[i][1] = 5e-6;
      kavo1.SORBCH[i][1] = 1e-4;
      kavo1.KD[i][1] = 0.2;
      kavo1.RHOSORB[i][1] = 1.5 * 1e-4;
      kavo1.SORBSZ[i][1] = 1e-6;
      kavo1.CSZBKG[i][1] = 0.05;
    }
  }
  kavo1.QUP = kavo1.QSEG[1];
  kavo1.DT = 1.0 / 3600.0;
  kavo1.TIME = 0.0;
  // K = steps - 5: NOUT = (K + 1) div 10 + 1 passes of 10 steps = steps (steps a multiple of 10).
  kavod.TFINAL = (steps - 5) * kavo1.DT;
  kavod.NPRSTEP = kPerRecord;
  kavod.PRTOPT = 2;
  kavod.ISORB = reactive;
  kavod.NPRLOC = kLocations;
  for (int p = 1; p <= kLocations; ++p) {
    kavo1.PRSEG[p] = (nseg * p) / (kLocations + 1);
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
  set_text(kavo2.RUNTYPE, reactive ? "Reactive    " : "Conservative");
  distance(nseg, kavo1.SEGLEN, 0.0, kavod.XSEG);
  records::open_write(ldevices.unit[LD_ECHO], "/dev/null", 30);
  records::open_write(ldevices.unit[LD_OUT], "/dev/null", 40);
  if (reactive) records::open_write(ldevices.unit[LD_SORB], "/dev/null", 60);
  preproc();
  start_dynamic_run(nseg);
  steady(nseg);
  outinit();
}

// Final channel concentrations of the last solver run of each kind and size.
double g_solver_cch[2][MAXSEG + 1];

// FNV-1a over the bytes of a run of doubles.
std::uint64_t fnv1a(std::uint64_t h, const double* v, int n) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(v);
  for (std::size_t i = 0; i < sizeof(double) * static_cast<std::size_t>(n); ++i) {
    h ^= b[i];
    h *= 1099511628211ull;
  }
  return h;
}

std::uint64_t final_state_hash(int nseg) {
  std::uint64_t h = 14695981039346656037ull;
  for (int i = 1; i <= nseg; ++i) {
    const double v[3] = {SEG1(CCH, i), SEG1(CSZ, i), SEG1(CSED, i)};
    h = fnv1a(h, v, 3);
  }
  return h;
}

// The counter must see an allocation made on purpose, or a count of 0 would prove nothing.
int counter_works() {
  g_allocations = 0;
  g_counting = 1;
  void* volatile p = std::malloc(64);
  g_counting = 0;
  std::free(p);
  return g_allocations == 1;
}

// The solver's time loop on the model state: the whole loop with its output records
// (with_output = 1, run_output_passes) or the same steps without the output (the passes of
// dynamic() alone, which is what the hand loop does).
void solver_steps(int with_output) {
  if (with_output) {
    run_output_passes();
    return;
  }
  const int nout = output_pass_count(kavo1.TIME, kavod.TFINAL, kavo1.DT, kavod.NPRSTEP);
  for (int pass = 1; pass <= nout; ++pass) dynamic();
}

void solver_run(benchmark::State& state, int reactive, int nseg, int with_output) {
  if (!counter_works()) {
    state.SkipWithError("allocation counter does not see malloc");
    return;
  }
  long allocations = 0;
  double ns = 0.0;
  std::uint64_t hash = 0;
  for (auto _ : state) {
    state.PauseTiming();
    build_state(nseg, reactive);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    g_allocations = 0;
    g_counting = 1;
    solver_steps(with_output);
    g_counting = 0;
    const auto t1 = std::chrono::steady_clock::now();
    allocations += g_allocations;
    ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    state.PauseTiming();
    for (int i = 1; i <= nseg; ++i) g_solver_cch[reactive][i] = SEG1(CCH, i);
    hash = final_state_hash(nseg);
    close_all_units();
    state.ResumeTiming();
  }
  const double seg_steps = static_cast<double>(nseg) * steps_of(nseg) * state.iterations();
  state.counters["ns_per_segment_step"] = ns / seg_steps;
  state.counters["allocations_in_loop"] = static_cast<double>(allocations);
  char label[40];
  std::snprintf(label, sizeof label, "final=%016llx", static_cast<unsigned long long>(hash));
  state.SetLabel(label);
  if (allocations != 0) state.SkipWithError("heap allocation inside the time loop");
}

// Plain contiguous copies of the coefficients of one run.
struct Plain {
  double c[MAXSEG + 1], s[MAXSEG + 1], e[MAXSEG + 1], old[MAXSEG + 1], rhs[MAXSEG + 1];
  double cexpl[MAXSEG + 1], csexpl[MAXSEG + 1], latsrc[MAXSEG + 1], bkg[MAXSEG + 1];
  double szden[MAXSEG + 1], sorbfac[MAXSEG + 1], lowcold[MAXSEG + 1], upcold[MAXSEG + 1];
  double upc[MAXSEG + 1], facl[MAXSEG + 1], facd[MAXSEG + 1], exdt[MAXSEG + 1];
  double exdtold[MAXSEG + 1], decszdt[MAXSEG + 1], sorszdt[MAXSEG + 1], sorchdt[MAXSEG + 1];
  double kd[MAXSEG + 1], alpha[MAXSEG + 1];
};
Plain g_plain;

void copy_plain(Plain& p, int nseg) {
  for (int i = 1; i <= nseg; ++i) {
    p.c[i] = SEG1(CCH, i);
    p.s[i] = SEG1(CSZ, i);
    p.e[i] = SEG1(CSED, i);
    p.cexpl[i] = SEG1(CEXPL, i);
    p.csexpl[i] = SEG1(CSEXPL, i);
    p.latsrc[i] = SEG1(LATSRC, i);
    p.bkg[i] = SEG1(BKGSRC, i);
    p.szden[i] = SEG1(SZDEN, i);
    p.sorbfac[i] = SEG1(SORBFAC, i);
    p.lowcold[i] = kavo1.LOWCOLD[i];
    p.upcold[i] = kavo1.UPCOLD[i];
    p.upc[i] = kavo1.UPC[i];
    p.facl[i] = SEG1(FACL, i);
    p.facd[i] = SEG1(FACD, i);
    p.exdt[i] = kavo1.EXDT[i];
    p.exdtold[i] = kavo1.EXDTOLD[i];
    p.decszdt[i] = SEG1(DECSZDT, i);
    p.sorszdt[i] = SEG1(SORSZDT, i);
    p.sorchdt[i] = SEG1(SORCHDT, i);
    p.kd[i] = kavo1.KD[i][1];
    p.alpha[i] = kavo1.ALPHA[i];
  }
}

// Boundary terms of the first row and of the last row (the same in both kinds of step).
double first_row_dispersion(double bold, double b) {
  const double* dx = kavo1.SEGLEN;
  return (bold * kavo1.AFACEENDOLD[1] / kavo1.ACHANOLD[1] + b * kavo1.AFACE[1] / kavo1.ACHAN[1]) *
         kavo1.DFACE[1] / (dx[1] * dx[1]);
}
double first_row_advection(double bold, double b) {
  const double* dx = kavo1.SEGLEN;
  return (bold * kavo1.QENDOLD[1] / (dx[1] * kavo1.ACHANOLD[1]) +
          b * kavo1.QSEG[1] / (dx[1] * kavo1.ACHAN[1])) *
         0.5;
}
double last_row_inflow(int n) {
  return (0.5 * kavo1.DSCOND / kavo1.SEGLEN[n]) *
         (kavo1.AFACE[n] / kavo1.ACHAN[n] + kavo1.AFACEENDOLD[2] / kavo1.ACHANOLD[n]);
}
double last_row_outflow(int n) {
  return (0.25 * kavo1.DSCOND / kavo1.DFACE[n]) *
         (kavo1.QENDOLD[2] / kavo1.ACHANOLD[n] + kavo1.QSEG[n] / kavo1.ACHAN[n]);
}

// Forward and back substitution of the factorised matrix.
void hand_solve(Plain& p, int n) {
  for (int i = 2; i <= n; ++i) p.rhs[i] = p.rhs[i] - p.facl[i] * p.rhs[i - 1];
  p.c[n] = p.rhs[n] / p.facd[n];
  for (int i = n - 1; i >= 1; --i) p.c[i] = (p.rhs[i] - p.c[i + 1] * p.upc[i]) / p.facd[i];
}

// One reactive step of the hand loop; bold, b: upstream values at the two levels.
void hand_react(Plain& p, int n, double bold, double b) {
  p.old[1] = p.c[1];
  p.rhs[1] = first_row_dispersion(bold, b) + first_row_advection(bold, b) +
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
  p.rhs[n] = last_row_inflow(n) +
             (p.bkg[n] * p.alpha[n] / p.szden[n] + p.s[n] * p.csexpl[n] +
              (p.old[n] * p.cexpl[n] - p.old[n - 1] * p.lowcold[n]) + p.latsrc[n] +
              (p.e[n] + p.e[n]) * p.sorbfac[n]) -
             last_row_outflow(n);
  hand_solve(p, n);
  for (int i = 1; i <= n; ++i) {
    p.s[i] = (2.0 * p.bkg[i] + p.c[i] * p.exdt[i] +
              ((2.0 - p.exdtold[i]) - p.decszdt[i] - p.sorszdt[i]) * p.s[i] +
              p.old[i] * p.exdtold[i]) /
             p.szden[i];
    const double k = p.sorchdt[i];
    p.e[i] = ((2.0 - k) * p.e[i] + k * p.kd[i] * (p.old[i] + p.c[i])) / (2.0 + k);
  }
}

// One conservative step of the hand loop.
void hand_conser(Plain& p, int n, double bold, double b) {
  p.old[1] = p.c[1];
  p.rhs[1] = first_row_dispersion(bold, b) + p.s[1] * p.csexpl[1] +
             (p.c[1] * p.cexpl[1] - p.c[2] * p.upcold[1]) + p.latsrc[1] +
             first_row_advection(bold, b);
  for (int i = 2; i <= n - 1; ++i) {
    p.old[i] = p.c[i];
    p.rhs[i] = p.s[i] * p.csexpl[i] +
               ((p.c[i] * p.cexpl[i] - p.c[i - 1] * p.lowcold[i]) - p.c[i + 1] * p.upcold[i]) +
               p.latsrc[i];
  }
  p.old[n] = p.c[n];
  p.rhs[n] = last_row_inflow(n) +
             (p.s[n] * p.csexpl[n] + (p.old[n] * p.cexpl[n] - p.old[n - 1] * p.lowcold[n]) +
              p.latsrc[n]) -
             last_row_outflow(n);
  hand_solve(p, n);
  for (int i = 1; i <= n; ++i)
    p.s[i] = (p.c[i] * p.exdt[i] + (2.0 - p.exdtold[i]) * p.s[i] + p.exdtold[i] * p.old[i]) /
             p.szden[i];
}

void hand_run(benchmark::State& state, int reactive, int nseg) {
  const int steps = steps_of(nseg);
  double ns = 0.0;
  double worst = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    build_state(nseg, reactive);
    copy_plain(g_plain, nseg);
    close_all_units();
    // The boundary of each step as the run applies it: entry 2 from the step ending after
    // 0.5 h + 1e-7, entry 3 from the step ending after 2 h + 1e-7 (the same additions of DT).
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    double t = 0.0, bold = 0.0;
    for (int step = 0; step < steps; ++step) {
      t = t + kavo1.DT;
      const double b = (t > 2.0 + 1e-7) ? 0.0 : (t > 0.5 + 1e-7) ? 10.0 : 0.0;
      if (reactive)
        hand_react(g_plain, nseg, bold, b);
      else
        hand_conser(g_plain, nseg, bold, b);
      bold = b;
    }
    const auto t1 = std::chrono::steady_clock::now();
    ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    for (int i = 1; i <= nseg; ++i) {
      const double dev = std::fabs(g_plain.c[i] - g_solver_cch[reactive][i]);
      if (!(dev <= worst)) worst = dev;
    }
  }
  const double seg_steps = static_cast<double>(nseg) * steps * state.iterations();
  state.counters["ns_per_segment_step"] = ns / seg_steps;
  state.counters["max_diff_to_solver"] = worst;
}

}  // namespace

// Each kind and size: the whole solver run, its steps alone, then the hand loop (which
// compares with the solver's result).
int main(int argc, char** argv) {
  for (int reactive = 0; reactive <= 1; ++reactive) {
    for (int nseg : {100, 1000, 5000}) {
      const std::string tail =
          std::string("/") + (reactive ? "reactive" : "conservative") + "/" + std::to_string(nseg);
      benchmark::RegisterBenchmark(("SolverRun" + tail).c_str(),
                                   [=](benchmark::State& st) { solver_run(st, reactive, nseg, 1); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
      benchmark::RegisterBenchmark(("SolverSteps" + tail).c_str(),
                                   [=](benchmark::State& st) { solver_run(st, reactive, nseg, 0); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
      benchmark::RegisterBenchmark(("HandLoop" + tail).c_str(),
                                   [=](benchmark::State& st) { hand_run(st, reactive, nseg); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
