// Power spectral density of a velocity record by Welch's method.
//
// The record x_i, i = 0..n-1, sampled at fs (Hz), is cut into segments of L = min(n, 1024)
// samples that overlap by half (starts 0, L/2, L, ... while a whole segment fits). Each segment
// of the fluctuations x'_i = x_i - x̄ (x̄ the mean of the whole record) is multiplied by the Hann
// window w_j = 0.5 (1 - cos(2π j / L)), j = 0..L-1, and transformed (FFTW, real to complex):
//   X_k = Σ_j w_j x'_j e^{-2πi jk/L},  k = 0..L/2.
// The one-sided density at f_k = k fs / L is the mean over the segments of
//   P_k = c_k |X_k|² / (fs Σ_j w_j²),  c_k = 1 at k = 0 and at k = L/2 for even L, else 2,
// in (unit of x)²/Hz. By Parseval's theorem Σ_k P_k Δf (Δf = fs/L) is the mean over the segments
// of Σ_j w_j² x'_j² / Σ_j w_j², the window-weighted variance: it equals the variance of a
// stationary record up to the scatter of that weighted mean (within 2 % for records of ten
// segments or more; a record of one segment weighs its middle only).
#pragma once

constexpr int WELCH_SEGMENT = 1024;  // samples per segment
constexpr int WELCH_MAXFREQ = WELCH_SEGMENT / 2 + 1;

// Segment length used for a record of n samples: min(n, WELCH_SEGMENT).
int welch_segment_length(int n);

// Number of frequencies f_0 .. f_{L/2} of the density for a record of n samples.
int welch_frequency_count(int n);

// Welch density of x[0..n-1] about its mean `mean`, sample rate fs > 0.
// On output psd[0..welch_frequency_count(n)-1] holds P_k, *df the spacing fs/L (Hz) and
// *segments the number of segments averaged. Returns 0, or -1 when n < 2 (nothing written).
// The FFTW plan of the last length is kept for the next call; not for use from two threads.
int welch_psd(const double* x, int n, double mean, double fs, double* psd, double* df, int* segments);
