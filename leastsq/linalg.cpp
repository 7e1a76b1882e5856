// Linear-algebra kernels of the engine: dot products, the scaled Euclidean norm, the relative
// distance of two points, Householder QR with column pivoting, and the packed triangular
// kernels (Cholesky factor, inverse, L^T L, solves, symmetric products).
//
// Packed storage: row i (1-based) of a lower triangle occupies entries i(i-1)/2+1 .. i(i+1)/2,
// so element (i,k), k <= i, is at 0-based index i(i-1)/2 + k - 1.
#include <cmath>

#include "leastsq/linalg.hpp"
#include "leastsq/machine.hpp"

namespace leastsq {

namespace {
inline int pk(int i, int k) { return i * (i + 1) / 2 + k; }   // 0-based (i,k), k <= i
}

double DOTPRD(int n, const double* x, const double* y) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * y[i];
  return s;
}

// Euclidean norm with a running scale: ||x|| = scale * sqrt(ssq), where scale is the largest
// magnitude seen so far, so that neither the squares of large entries overflow nor those of
// tiny entries underflow to zero.
double DNRM2(int n, const double* x, int incx) {
  if (n < 1 || incx < 1) return 0.0;
  if (n == 1) return std::fabs(x[0]);
  double scale = 0.0, ssq = 1.0;
  for (int k = 0; k < n; ++k) {
    double v = x[(long)k * incx];
    if (v != 0.0) {
      double a = std::fabs(v);
      if (scale < a) {
        double q = scale / a;
        ssq = 1.0 + ssq * q * q;
        scale = a;
      } else {
        double q = a / scale;
        ssq += q * q;
      }
    } else if (std::isnan(v)) {
      return v;
    }
  }
  return scale * std::sqrt(ssq);
}

double V2NORM(int n, const double* x) { return DNRM2(n, x, 1); }

// RELDST: max_i |d_i (x_i - x0_i)| / max_i d_i (|x_i| + |x0_i|); 0 when the denominator is 0.
double RELDST(int p, const double* d, const double* x, const double* x0) {
  double emax = 0.0, xmax = 0.0;
  for (int i = 0; i < p; ++i) {
    double t = std::fabs(d[i] * (x[i] - x0[i]));
    if (emax < t) emax = t;
    t = d[i] * (std::fabs(x[i]) + std::fabs(x0[i]));
    if (xmax < t) xmax = t;
  }
  return xmax > 0.0 ? emax / xmax : 0.0;
}

// QRFACT: a P = Q R by Householder reflections, pivoting at each stage to the remaining column
// of largest norm.  The factorisation is always completed over all p columns; the returned
// rank counts the leading diagonal entries of R that are not negligible, a column being
// negligible when what remains of it after the earlier reflections is at most 100 eps of its
// original norm (or when the column is zero).  Reflection k is H_k = I - v v^T / v_k with
// v_k = qraux[k] and v_i = a(i,k) for i > k.  w (p entries) is scratch for the column norms.
int QRFACT(int nn, int n, int p, double* a, double* rd, double* qraux, int* ipivot, double* w) {
  const double eps = mach_eps();
  auto A = [&](int i, int k) -> double& { return a[i + (long)k * nn]; };
  for (int k = 0; k < p; ++k) {
    ipivot[k] = k + 1;
    w[k] = DNRM2(n, &A(0, k), 1);
  }
  int rank = p;
  int kmax = (n < p) ? n : p;
  for (int k = 0; k < p; ++k) {
    if (k >= kmax) {
      rd[k] = 0.0;
      qraux[k] = 0.0;
      if (rank > k) rank = k;
      continue;
    }
    // Pivot: remaining column of largest norm.
    int jbest = k;
    double best = -1.0;
    for (int jj = k; jj < p; ++jj) {
      double t = DNRM2(n - k, &A(k, jj), 1);
      if (t > best) { best = t; jbest = jj; }
    }
    if (jbest != k) {
      for (int i = 0; i < n; ++i) { double t = A(i, k); A(i, k) = A(i, jbest); A(i, jbest) = t; }
      int ti = ipivot[k]; ipivot[k] = ipivot[jbest]; ipivot[jbest] = ti;
      double tw = w[k]; w[k] = w[jbest]; w[jbest] = tw;
    }
    double nrmxl = DNRM2(n - k, &A(k, k), 1);
    if (!(nrmxl > 100.0 * eps * w[k]) && rank > k) rank = k;
    if (nrmxl == 0.0 || !std::isfinite(nrmxl)) {
      rd[k] = 0.0;
      qraux[k] = 0.0;
      if (rank > k) rank = k;
      continue;
    }
    if (A(k, k) < 0.0) nrmxl = -nrmxl;
    for (int i = k; i < n; ++i) A(i, k) /= nrmxl;
    A(k, k) += 1.0;
    for (int jj = k + 1; jj < p; ++jj) {
      double t = -DOTPRD(n - k, &A(k, k), &A(k, jj)) / A(k, k);
      for (int i = k; i < n; ++i) A(i, jj) += t * A(i, k);
    }
    qraux[k] = A(k, k);
    rd[k] = -nrmxl;
    A(k, k) = -nrmxl;
  }
  return rank;
}

// QAPPLY: r <- Q^T r, applying the first p reflections of QRFACT (a reflection with
// qraux = 0 is the identity).
void QAPPLY(int nn, int n, int p, const double* a, const double* qraux, int rank, double* r) {
  (void)rank;
  int kmax = (n < p) ? n : p;
  for (int k = 0; k < kmax; ++k) {
    double vk = qraux[k];
    if (vk == 0.0) continue;
    const double* col = a + (long)k * nn;
    double t = vk * r[k];
    for (int i = k + 1; i < n; ++i) t += col[i] * r[i];
    t = -t / vk;
    r[k] += t * vk;
    for (int i = k + 1; i < n; ++i) r[i] += t * col[i];
  }
}

int LSQRT(int n, double* l, const double* a) {
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < i; ++k) {
      double t = a[pk(i, k)];
      for (int m = 0; m < k; ++m) t -= l[pk(i, m)] * l[pk(k, m)];
      l[pk(i, k)] = t / l[pk(k, k)];
    }
    double t = a[pk(i, i)];
    for (int m = 0; m < i; ++m) t -= l[pk(i, m)] * l[pk(i, m)];
    if (!(t > 0.0)) {
      l[pk(i, i)] = t;
      return i + 1;
    }
    l[pk(i, i)] = std::sqrt(t);
  }
  return 0;
}

// LINVRT: lin = l^-1 for a nonsingular lower triangle; lin may share storage with l.
// From X L = I: x_jj = 1/l_jj and, for i > j, x_ij = -(sum_{k=j+1}^{i} x_ik l_kj) / l_jj.
// Columns are formed from the last to the first and, within a column, rows from the bottom
// up, so every x_ik (k > j) is already formed and every l_kj (k <= i) is still original.
void LINVRT(int n, double* lin, const double* l) {
  for (int j = n - 1; j >= 0; --j) {
    for (int i = n - 1; i > j; --i) {
      double t = 0.0;
      for (int k = j + 1; k <= i; ++k) t += lin[pk(i, k)] * l[pk(k, j)];
      lin[pk(i, j)] = -t / l[pk(j, j)];
    }
    lin[pk(j, j)] = 1.0 / l[pk(j, j)];
  }
}

// LTSQAR: a = l^T l (packed symmetric; a may share storage with l).  Entry (i,k), k <= i, is
// sum_{m >= i} l(m,i) l(m,k); rows are formed from the first on, each reading only rows >= i.
void LTSQAR(int n, double* a, const double* l) {
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k <= i; ++k) {
      double t = 0.0;
      for (int m = i; m < n; ++m) t += l[pk(m, i)] * l[pk(m, k)];
      a[pk(i, k)] = t;
    }
  }
}

void LIVMUL(int n, double* x, const double* l, const double* y) {
  for (int i = 0; i < n; ++i) {
    double t = y[i];
    for (int k = 0; k < i; ++k) t -= l[pk(i, k)] * x[k];
    x[i] = t / l[pk(i, i)];
  }
}

void LITVMU(int n, double* x, const double* l, const double* y) {
  for (int i = 0; i < n; ++i) x[i] = y[i];
  for (int i = n - 1; i >= 0; --i) {
    x[i] /= l[pk(i, i)];
    for (int k = 0; k < i; ++k) x[k] -= l[pk(i, k)] * x[i];
  }
}

void SLVMUL(int p, double* y, const double* s, const double* x) {
  for (int i = 0; i < p; ++i) {
    double t = 0.0;
    for (int k = 0; k <= i; ++k) t += s[pk(i, k)] * x[k];
    for (int k = i + 1; k < p; ++k) t += s[pk(k, i)] * x[k];
    y[i] = t;
  }
}

}  // namespace leastsq
