// Autocorrelation sums by fast Fourier transform (real-to-complex and back).
//
// Plans are made with FFTW_ESTIMATE: it picks the algorithm from the size alone, so the same
// record gives the same last bits in every run (a measured plan may pick another algorithm, and
// other rounding, from one run to the next). The transform length is the smallest N >= 2n whose
// prime factors are 2, 3 and 5, the sizes the library handles fastest.
#include "autocorrelation_fft.hpp"

#include <fftw3.h>

#include <initializer_list>

namespace {

// Transform storage and plans of one length, kept for the next record of the same length.
struct FftWorkspace {
  int n_fft = 0;
  double* real = nullptr;          // n_fft values: padded fluctuations, then the sums
  fftw_complex* spectrum = nullptr;  // n_fft / 2 + 1 values
  fftw_plan forward = nullptr;
  fftw_plan backward = nullptr;
};

FftWorkspace g_fft;

// Smallest 2^a 3^b 5^c >= m.
int smooth_length(int m) {
  for (int n = m;; ++n) {
    int r = n;
    for (int p : {2, 3, 5})
      while (r % p == 0) r /= p;
    if (r == 1) return n;
  }
}

void release(FftWorkspace* w) {
  if (w->forward) fftw_destroy_plan(w->forward);
  if (w->backward) fftw_destroy_plan(w->backward);
  fftw_free(w->real);
  fftw_free(w->spectrum);
  *w = FftWorkspace{};
}

int prepare(FftWorkspace* w, int n_fft) {
  if (w->n_fft == n_fft) return 0;
  release(w);
  w->real = fftw_alloc_real(static_cast<size_t>(n_fft));
  w->spectrum = fftw_alloc_complex(static_cast<size_t>(n_fft / 2 + 1));
  if (!w->real || !w->spectrum) {
    release(w);
    return -1;
  }
  w->forward = fftw_plan_dft_r2c_1d(n_fft, w->real, w->spectrum, FFTW_ESTIMATE);
  w->backward = fftw_plan_dft_c2r_1d(n_fft, w->spectrum, w->real, FFTW_ESTIMATE);
  if (!w->forward || !w->backward) {
    release(w);
    return -1;
  }
  w->n_fft = n_fft;
  return 0;
}

}  // namespace

const double* autocorrelation_by_fft(const double* x, int n, double mx, double c0) {
  FftWorkspace* w = &g_fft;
  if (prepare(w, smooth_length(2 * n)) != 0) return nullptr;
  for (int i = 0; i < n; ++i) w->real[i] = x[i] - mx;
  for (int i = n; i < w->n_fft; ++i) w->real[i] = 0.0;
  fftw_execute(w->forward);
  // |Y|²: the spectrum of the circular autocorrelation (times N).
  for (int j = 0; j <= w->n_fft / 2; ++j) {
    double re = w->spectrum[j][0], im = w->spectrum[j][1];
    w->spectrum[j][0] = re * re + im * im;
    w->spectrum[j][1] = 0.0;
  }
  fftw_execute(w->backward);  // the c2r transform destroys its input; the spectrum is not reused
  // The unnormalised inverse gives N · S(k); S(0) is the caller's c0.
  double scale = 1.0 / (static_cast<double>(w->n_fft) * c0);
  w->real[0] = 1.0;
  for (int k = 1; k < n; ++k) w->real[k] *= scale;
  return w->real;
}
