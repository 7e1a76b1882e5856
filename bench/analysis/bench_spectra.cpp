// Cost of the spectra analysis: the whole routine of the `spectra` program (reading the .mp
// files, Welch densities of vx, vy, vz and of the streamwise component, the -5/3 fit, writing
// the density files and the table) on a campaign of 100 points of 30 000 samples (20 min at
// 25 Hz each), and the densities of one point alone. Goal: the campaign in under 2 s on one
// core; the benchmark prints its time next to that budget and next to the point means of the
// same campaign, which read the same files.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analyses.hpp"
#include "status.hpp"
#include "turbulence_analyses.hpp"
#include "welch_spectrum.hpp"

namespace {

constexpr int kPoints = 100, kSamples = 30000;

std::vector<double> ar1_record(int n, double phi, uint32_t seed) {
  std::vector<double> u(n);
  double x = 0.0;
  uint32_t s = seed;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;  // linear congruential noise, uniform on [-0.5, 0.5)
    x = phi * x + ((s >> 8) / 16777216.0 - 0.5);
    u[i] = x;
  }
  return u;
}

// A campaign of 10 lamellae of 10 points under /tmp, written once.
const std::string& campaign() {
  static std::string dir;
  if (!dir.empty()) return dir;
  char tmpl[] = "/tmp/bench-spectraXXXXXX";
  dir = mkdtemp(tmpl);
  std::vector<double> a = ar1_record(kSamples, 0.95, 1u), b = ar1_record(kSamples, 0.9, 2u),
                      c = ar1_record(kSamples, 0.8, 3u);
  for (int l = 0; l < 10; ++l) {
    char lam[16];
    snprintf(lam, sizeof lam, "%d_%02d", l / 2, (l % 2) * 50);
    std::string ldir = dir + "/" + lam;
    mkdir(ldir.c_str(), 0755);
    for (int m = 1; m <= 10; ++m) {
      FILE* f = fopen((ldir + "/" + std::to_string(m) + ".mp").c_str(), "w");
      for (int i = 0; i < kSamples; ++i) {
        int k = (i + 997 * (l * 10 + m)) % kSamples;  // each point its own stretch of the records
        fprintf(f, "%f\t%f\t%f\t%f\t%f\t%f\n", i * 0.04, l + 1.0, 3.0 * m, 30.0 + 3 * a[k], 0.5 + 2 * b[k], c[k]);
      }
      fclose(f);
    }
  }
  return dir;
}

void BM_SpectraCampaign(benchmark::State& state) {
  const std::string& dir = campaign();
  std::string target = dir + "/spectra";
  for (auto _ : state) {
    AnalysisStatus st;
    status_clear(&st);
    if (run_spectra(dir.c_str(), target.c_str(), &st) != 0) state.SkipWithError(st.message);
  }
  state.counters["points"] = kPoints;
  state.counters["budget_s"] = 2.0;
}
BENCHMARK(BM_SpectraCampaign)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference beside it: the point means of the same campaign, which read the same files and
// do next to no arithmetic; the difference to the spectra is the cost of the spectra proper.
void BM_ReadCampaignMeans(benchmark::State& state) {
  const std::string& dir = campaign();
  for (auto _ : state) {
    AnalysisStatus st;
    status_clear(&st);
    if (run_velmean(dir.c_str(), &st) != 0) state.SkipWithError(st.message);
  }
  state.counters["points"] = kPoints;
}
BENCHMARK(BM_ReadCampaignMeans)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WelchOnePoint(benchmark::State& state) {
  std::vector<double> u = ar1_record(kSamples, 0.95, 7u);
  std::vector<double> psd(WELCH_MAXFREQ);
  for (auto _ : state) {
    double df = 0;
    int seg = 0;
    welch_psd(u.data(), kSamples, 0.0, 25.0, psd.data(), &df, &seg);
    benchmark::DoNotOptimize(psd[1]);
  }
}
BENCHMARK(BM_WelchOnePoint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (getenv("BENCH_KEEP")) return 0;
  if (!campaign().empty()) {
    std::string cmd = "rm -rf '" + campaign() + "'";
    if (std::system(cmd.c_str()) != 0) std::perror("rm");
  }
  return 0;
}
