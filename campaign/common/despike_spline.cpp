// Clamped (or natural) cubic spline in single precision, arrays indexed from 1.
//
// For knots x_1 < ... < x_k with values y_i the second derivatives y2_i satisfy, at interior knots,
//   (x_i - x_(i-1)) y2_(i-1) + 2 (x_(i+1) - x_(i-1)) y2_i + (x_(i+1) - x_i) y2_(i+1)
//     = 6 [ (y_(i+1) - y_i)/(x_(i+1) - x_i) - (y_i - y_(i-1))/(x_i - x_(i-1)) ]
// and at the ends either y2 = 0 (natural) or the first derivative equals the given slope. The
// tridiagonal system is solved by one forward elimination (y2 holds the multipliers, w the
// reduced right-hand sides) and back substitution. Every constant and intermediate is a float;
// the build forbids contraction into fused multiply-adds, so the rounding is that of the
// written operations.
#include <cstdio>
#include <cstdlib>

#include "despike.hpp"

void nrerror(const char* error_text) {
  fprintf(stderr, "Numerical run-time error...\n");
  fprintf(stderr, "%s\n", error_text);
  fprintf(stderr, "...now exiting to system...\n");
  exit(1);
}

void spline(const float x[], const float y[], int k, float yp1, float ypn, float y2[]) {
  // With fewer than two knots there is no interval: nothing to solve (splint refuses to evaluate).
  if (k < 2) {
    if (k == 1) y2[1] = 0.0f;
    return;
  }
  float* w = static_cast<float*>(malloc(sizeof(float) * static_cast<size_t>(k - 1)));
  if (!w) nrerror("allocation failure in vector()");
#define W(i) w[(i) - 1]  // w_1..w_(k-1)

  if (yp1 > 0.99e30f) {
    y2[1] = 0.0f;
    W(1) = 0.0f;
  } else {
    y2[1] = -0.5f;
    W(1) = (3.0f / (x[2] - x[1])) * ((y[2] - y[1]) / (x[2] - x[1]) - yp1);
  }
  for (int i = 2; i <= k - 1; i++) {
    float s = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    float p = s * y2[i - 1] + 2.0f;
    y2[i] = (s - 1.0f) / p;
    float d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    W(i) = (6.0f * d / (x[i + 1] - x[i - 1]) - s * W(i - 1)) / p;
  }
  float q, r;
  if (ypn > 0.99e30f) {
    q = 0.0f;
    r = 0.0f;
  } else {
    q = 0.5f;
    r = (3.0f / (x[k] - x[k - 1])) * (ypn - (y[k] - y[k - 1]) / (x[k] - x[k - 1]));
  }
  y2[k] = (r - q * W(k - 1)) / (q * y2[k - 1] + 1.0f);
  for (int i = k - 1; i >= 1; i--) y2[i] = y2[i] * y2[i + 1] + W(i);
#undef W
  free(w);
}

float splint(const float xa[], const float ya[], const float y2a[], int k, float t) {
  if (k < 1) nrerror("Differenz zwischen den Stuetzstellen muss > 0 sein!");
  int lo = 1, hi = k;
  while (hi - lo > 1) {
    int mid = (hi + lo) / 2;
    if (xa[mid] > t)
      hi = mid;
    else
      lo = mid;
  }
  float h = xa[hi] - xa[lo];
  if (h == 0.0f) nrerror("Differenz zwischen den Stuetzstellen muss > 0 sein!");
  float A = (xa[hi] - t) / h;
  float B = (t - xa[lo]) / h;
  return A * ya[lo] + B * ya[hi] + ((A * A * A - A) * y2a[lo] + (B * B * B - B) * y2a[hi]) * (h * h) / 6.0f;
}
