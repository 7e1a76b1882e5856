// Cost of the per-point statistics on records of field length: 5 min at 50 Hz (15000 samples)
// and 30 min at 50 Hz (90000 samples). The record is a first-order autoregressive series with
// the correlation 0.98 per sample, so the autocorrelation first crosses zero after some
// tens to hundreds of lags, as in turbulent flow sampled fast. A second pair compares the direct
// sums with the Fourier transform on slowly decorrelating records up to the 262144-sample limit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "adv_stats.hpp"

namespace {

std::vector<double> ar1_record(int n, double phi, uint32_t seed) {
  std::vector<double> u(n);
  double x = 0.0;
  uint32_t s = seed;
  for (int i = 0; i < n; ++i) {
    // Linear congruential noise, uniform on [-0.5, 0.5): enough for a reproducible test record.
    s = s * 1664525u + 1013904223u;
    double e = (s >> 8) / 16777216.0 - 0.5;
    x = phi * x + e;
    u[i] = 30.0 + x;
  }
  return u;
}

void BM_IntegralTimeScale(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::vector<double> u = ar1_record(n, 0.98, 12345u);
  double m = series_mean(u.data(), n);
  int lag = 0;
  for (auto _ : state) {
    double T = 0.0;
    integral_time_scale(u.data(), n, m, 0.02, &T, &lag);
    benchmark::DoNotOptimize(T);
  }
  state.counters["zero_lag"] = lag;
}
BENCHMARK(BM_IntegralTimeScale)->Arg(15000)->Arg(90000)->Unit(benchmark::kMillisecond);

// The time scale of a slowly decorrelating record (AR(1) with 0.9999 per sample: the first zero
// crossing lies thousands of lags out), by the direct lagged sums lag after lag (cost n times the
// crossing lag) and by Fourier transform of the record padded to at least 2n (cost O(n log n)),
// side by side on the same records. Both must find the same crossing lag.
void time_scale_slow_record(benchmark::State& state, bool by_fft) {
  int n = static_cast<int>(state.range(0));
  std::vector<double> u = ar1_record(n, 0.9999, 777u);
  double m = series_mean(u.data(), n);
  int lag = 0;
  for (auto _ : state) {
    double T = 0.0;
    if (by_fft)
      integral_time_scale(u.data(), n, m, 0.02, &T, &lag);
    else
      integral_time_scale_direct(u.data(), n, m, 0.02, &T, &lag);
    benchmark::DoNotOptimize(T);
  }
  state.counters["zero_lag"] = lag;
}
void BM_TimeScaleSlowRecordDirect(benchmark::State& state) { time_scale_slow_record(state, false); }
void BM_TimeScaleSlowRecordFft(benchmark::State& state) { time_scale_slow_record(state, true); }
BENCHMARK(BM_TimeScaleSlowRecordDirect)->Arg(10000)->Arg(100000)->Arg(262144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeScaleSlowRecordFft)->Arg(10000)->Arg(100000)->Arg(262144)->Unit(benchmark::kMillisecond);

void BM_CovarianceMatrix(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::vector<double> a = ar1_record(n, 0.98, 1u), b = ar1_record(n, 0.9, 2u), c = ar1_record(n, 0.5, 3u);
  const double* const u[3] = {a.data(), b.data(), c.data()};
  double m[3] = {series_mean(a.data(), n), series_mean(b.data(), n), series_mean(c.data(), n)};
  for (auto _ : state) {
    double cov[3][3];
    covariance_matrix(u, n, m, cov);
    benchmark::DoNotOptimize(cov[0][1]);
  }
}
BENCHMARK(BM_CovarianceMatrix)->Arg(15000)->Arg(90000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
