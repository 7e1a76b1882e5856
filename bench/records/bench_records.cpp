// Speed of the record layer next to the C library doing the nearest equivalent work:
//   writing 10^6 doubles with "(1P,70E14.6)"   vs  snprintf("%14.6E") + fwrite, 70 per line;
//   reading 10^6 "D13.5" fields (70 per record) vs  strtod on each 13-column field.
// Both writers write to /dev/null through stdio; both readers take the same field texts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "records.hpp"

namespace {

// Four timed loops form two pairs, one for writing and one for reading, and both sides of a pair
// work on the same data. The inputs are built once on first use, and each benchmark fetches its
// input before its loop, so generating it is not timed. Each loop pass handles all N numbers,
// which makes the reported item rates doubles per second.
constexpr int N = 1000000;
constexpr int PER_LINE = 70;

const std::vector<double>& values() {
  static std::vector<double> v = [] {
    std::mt19937_64 gen(20261221);
    std::uniform_real_distribution<double> ex(-10.0, 10.0);
    std::vector<double> out(N);
    // The exponent is drawn uniformly, so magnitudes spread evenly over the decades from 1e-10 to
    // 1e10; the fixed seed repeats the same values in every run.
    for (double& x : out) x = std::pow(10.0, ex(gen)) * ((gen() & 1) ? -1.0 : 1.0);
    return out;
  }();
  return v;
}

// N fields of 13 columns, 70 to a record, as "(1P,70E13.5)" would write them.
const std::vector<char>& field_text() {
  static std::vector<char> t = [] {
    std::vector<char> out(static_cast<std::size_t>(N) * 13);
    const std::vector<double>& v = values();
    for (int i = 0; i < N; i += PER_LINE) {
      // N is no multiple of 70: the last record starts at i = 999950 and holds 50 values, thus 650
      // columns instead of 910.
      int n = N - i < PER_LINE ? N - i : PER_LINE;
      records::write_internal(out.data() + static_cast<std::size_t>(i) * 13, n * 13,
                              "(1P,70E13.5)", {records::Darr(v.data() + i, n)});
    }
    return out;
  }();
  return t;
}

void BM_RecordsWrite_1P70E14_6(benchmark::State& state) {
  const std::vector<double>& v = values();
  records::Unit u;
  if (records::open_write(u, "/dev/null", 20) != 0) state.SkipWithError("no /dev/null");
  for (auto _ : state) {
    records::write(u, "(1P,70E14.6)", {records::Darr(v.data(), N)});
  }
  records::close(u);
  state.SetItemsProcessed(state.iterations() * N);
}

void BM_SnprintfWrite_14_6E(benchmark::State& state) {
  const std::vector<double>& v = values();
  std::FILE* fp = std::fopen("/dev/null", "w");
  // A full line takes 70 * 14 = 980 characters; the two extra bytes hold the newline and the
  // terminating NUL that snprintf writes after the last number.
  char line[PER_LINE * 14 + 2];
  for (auto _ : state) {
    for (int i = 0; i < N; i += PER_LINE) {
      int len = 0;
      for (int j = i; j < i + PER_LINE && j < N; j++) {
        len += std::snprintf(line + len, sizeof line - static_cast<std::size_t>(len), "%14.6E", v[static_cast<std::size_t>(j)]);
      }
      // Overwrites the NUL left by the last snprintf, so a full line is 981 bytes.
      line[len++] = '\n';
      std::fwrite(line, 1, static_cast<std::size_t>(len), fp);
    }
  }
  std::fclose(fp);
  state.SetItemsProcessed(state.iterations() * N);
}

void BM_RecordsRead_D13_5(benchmark::State& state) {
  const std::vector<char>& t = field_text();
  // Holds one record only; each read overwrites the one before.
  std::vector<double> out(PER_LINE);
  for (auto _ : state) {
    for (int i = 0; i < N; i += PER_LINE) {
      int n = N - i < PER_LINE ? N - i : PER_LINE;
      records::read_internal(t.data() + static_cast<std::size_t>(i) * 13, n * 13, "(70D13.5)",
                             {records::Darr(out.data(), n)});
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * N);
}

void BM_Strtod_13(benchmark::State& state) {
  const std::vector<char>& t = field_text();
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < N; i++) {
      char buf[14];
      std::memcpy(buf, t.data() + static_cast<std::size_t>(i) * 13, 13);
      // The fields abut without terminators, and strtod needs one to be sure to stop within its 13
      // columns.
      buf[13] = '\0';
      sum += std::strtod(buf, nullptr);
    }
    // Using the sum keeps the compiler from dropping the conversions.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * N);
}

}  // namespace

BENCHMARK(BM_RecordsWrite_1P70E14_6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfWrite_14_6E)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsRead_D13_5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strtod_13)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
