// Cost of the per-point statistics on records of field length: 5 min at 50 Hz (15000 samples)
// and 30 min at 50 Hz (90000 samples). The record is a first-order autoregressive series with
// the correlation 0.98 per sample, so the autocorrelation first crosses zero after some
// tens to hundreds of lags, as in turbulent flow sampled fast. A second pair compares the direct
// sums with the Fourier transform on slowly decorrelating records up to the 262144-sample limit.
// The reading of the point files (100 points of 30000 samples) is measured as well.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "adv_stats.hpp"
#include "mp_series.hpp"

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

// ---- reading the point files ---------------------------------------------------------------------
// 100 measuring points of 30000 samples each (10 min at 50 Hz), written as the heights programs
// write them ("%f" fields separated by tabs), read one after the other with read_point_series.
std::string g_read_campaign;

// The files take 180 MB: removed at the end of the program.
void remove_points() {
  for (int p = 0; p < 100; ++p) {
    char path[256];
    std::snprintf(path, sizeof path, "%s/0_1%d/%d.mp", g_read_campaign.c_str(), p / 25, 1 + p % 25);
    std::remove(path);
  }
  for (int l = 0; l < 4; ++l) rmdir((g_read_campaign + "/0_1" + std::to_string(l)).c_str());
  rmdir(g_read_campaign.c_str());
}

void write_points() {
  if (!g_read_campaign.empty()) return;
  std::atexit(remove_points);
  char tmpl[] = "/tmp/bench_analysis_XXXXXX";
  g_read_campaign = mkdtemp(tmpl);
  for (int l = 0; l < 4; ++l) mkdir((g_read_campaign + "/0_1" + std::to_string(l)).c_str(), 0755);
  std::uint32_t s = 99u;
  for (int p = 0; p < 100; ++p) {
    char path[256];
    std::snprintf(path, sizeof path, "%s/0_1%d/%d.mp", g_read_campaign.c_str(), p / 25, 1 + p % 25);
    FILE* f = std::fopen(path, "w");
    if (!f) return;
    for (int i = 0; i < 30000; ++i) {
      s = s * 1664525u + 1013904223u;
      const double e = (s >> 8) / 16777216.0 - 0.5;
      std::fprintf(f, "%f\t%f\t%f\t%f\t%f\t%f\n", 0.02 * (i + 1), 0.1 + 0.01 * (p / 25),
                   0.05 + 0.01 * (p % 25), 30.0 + 5.0 * e, -1.5 + e, 0.2 * e);
    }
    std::fclose(f);
  }
}

PointSeries g_series;

void BM_ReadPoints(benchmark::State& state) {
  write_points();
  long samples = 0;
  for (auto _ : state) {
    samples = 0;
    for (int p = 0; p < 100; ++p) {
      PointId id{0, 1, p / 25, 1 + p % 25};
      AnalysisStatus st{};
      if (read_point_series(g_read_campaign.c_str(), &id, &g_series, &st) != 0) {
        state.SkipWithError("read_point_series failed");
        return;
      }
      samples += g_series.n;
    }
  }
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_ReadPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
