// Welch power spectral density with a Hann window and half-overlapping segments (see the header
// for the estimator and its scaling).
#include "welch_spectrum.hpp"

#include <fftw3.h>

#include <cmath>

namespace {

// One FFTW plan with its arrays and window, for the segment length `len`; rebuilt when a record
// needs another length (only records shorter than one segment do).
struct SegmentPlan {
  int len = 0;
  fftw_plan plan = nullptr;
  double* in = nullptr;
  fftw_complex* out = nullptr;
  double window[WELCH_SEGMENT];
  double window_power = 0.0;  // Σ w_j²
};

SegmentPlan g_plan;

void prepare_plan(int len) {
  if (g_plan.len == len) return;
  if (g_plan.plan) {
    fftw_destroy_plan(g_plan.plan);
    fftw_free(g_plan.in);
    fftw_free(g_plan.out);
  }
  g_plan.len = len;
  g_plan.in = fftw_alloc_real(len);
  g_plan.out = fftw_alloc_complex(len / 2 + 1);
  // FFTW_ESTIMATE leaves the input alone while planning and takes no measurable time; at 1024
  // points the transform is a small part of the cost of reading the record anyway.
  g_plan.plan = fftw_plan_dft_r2c_1d(len, g_plan.in, g_plan.out, FFTW_ESTIMATE);
  g_plan.window_power = 0.0;
  for (int j = 0; j < len; ++j) {
    g_plan.window[j] = 0.5 * (1.0 - std::cos(2.0 * M_PI * j / len));
    g_plan.window_power += g_plan.window[j] * g_plan.window[j];
  }
}

}  // namespace

int welch_segment_length(int n) { return n < WELCH_SEGMENT ? n : WELCH_SEGMENT; }

int welch_frequency_count(int n) { return welch_segment_length(n) / 2 + 1; }

int welch_psd(const double* x, int n, double mean, double fs, double* psd, double* df, int* segments) {
  if (n < 2) return -1;
  int len = welch_segment_length(n);
  int nf = len / 2 + 1;
  prepare_plan(len);
  for (int k = 0; k < nf; ++k) psd[k] = 0.0;
  int step = len / 2 > 0 ? len / 2 : 1;
  int count = 0;
  for (int start = 0; start + len <= n; start += step) {
    for (int j = 0; j < len; ++j) g_plan.in[j] = g_plan.window[j] * (x[start + j] - mean);
    fftw_execute(g_plan.plan);
    for (int k = 0; k < nf; ++k) {
      double re = g_plan.out[k][0], im = g_plan.out[k][1];
      psd[k] += re * re + im * im;
    }
    ++count;
  }
  double scale = 1.0 / (count * fs * g_plan.window_power);
  for (int k = 0; k < nf; ++k) {
    bool single = k == 0 || (len % 2 == 0 && k == len / 2);
    psd[k] *= (single ? 1.0 : 2.0) * scale;
  }
  *df = fs / len;
  *segments = count;
  return 0;
}
