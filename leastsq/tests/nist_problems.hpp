// The 27 certified nonlinear regression problems of the NIST StRD collection: a reader for
// their .dat files (starting values, certified values, certified residual sum of squares and
// data) and the models as C++ functions.  Shared by the tests and the benchmark.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace nist {

// Data flow: entries pairs each data set's name with the model that fits it, load turns a name
// into a filled Problem, and a Model evaluates all n rows at one parameter vector b in a single
// call. Column-major x and the logged Nelson response are agreements between load and the models,
// so a change on one side must be made on the other. lre then scores an estimate against a
// certified value.
struct Problem {
  std::string name;
  int npar = 0;
  int m = 1;                      // predictors
  std::vector<double> start1, start2, cert, cert_sd;
  double cert_rss = 0.0;
  std::vector<double> y;          // response (log y for Nelson)
  // Predictor j of row i sits at x[i + j * n]; models with one predictor simply read x[i].
  std::vector<double> x;          // column-major n x m
  int n = 0;
};

using Model = void (*)(const double* b, const double* x, int n, double* f);

inline void misra1a(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) f[i] = b[0] * (1 - std::exp(-b[1] * x[i]));
}
inline void chwirut(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) f[i] = std::exp(-b[0] * x[i]) / (b[1] + b[2] * x[i]);
}
inline void lanczos(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i)
    f[i] = b[0] * std::exp(-b[1] * x[i]) + b[2] * std::exp(-b[3] * x[i]) +
           b[4] * std::exp(-b[5] * x[i]);
}
inline void gauss(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) {
    // Two peaks, centred at b[3] and b[6] with widths b[4] and b[7], sit on a decaying
    // exponential. Both widths are divisors and must stay nonzero.
    double t1 = (x[i] - b[3]) / b[4], t2 = (x[i] - b[6]) / b[7];
    f[i] = b[0] * std::exp(-b[1] * x[i]) + b[2] * std::exp(-t1 * t1) + b[5] * std::exp(-t2 * t2);
  }
}
inline void danwood(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) f[i] = b[0] * std::pow(x[i], b[1]);
}
inline void misra1b(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) f[i] = b[0] * (1 - std::pow(1 + b[1] * x[i] / 2, -2.0));
}
inline void kirby2(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) {
    double t = x[i];
    f[i] = (b[0] + b[1] * t + b[2] * t * t) / (1 + b[3] * t + b[4] * t * t);
  }
}
// The constant term of the denominator is fixed at 1; if it were free, scaling numerator and
// denominator together would give the same curve and the parameters would not be determined.
inline void rational33(const double* b, const double* x, int n, double* f) {   // Hahn1, Thurber
  for (int i = 0; i < n; ++i) {
    double t = x[i];
    f[i] = (b[0] + b[1] * t + b[2] * t * t + b[3] * t * t * t) /
           (1 + b[4] * t + b[5] * t * t + b[6] * t * t * t);
  }
}
inline void nelson(const double* b, const double* x, int n, double* f) {
  // x[i + n] is the second predictor, so this model needs m = 2 and the column-major layout. It
  // predicts log y, which is why load takes logarithms of this response.
  for (int i = 0; i < n; ++i) f[i] = b[0] - b[1] * x[i] * std::exp(-b[2] * x[i + n]);
}
inline void mgh17(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i)
    f[i] = b[0] + b[1] * std::exp(-x[i] * b[3]) + b[2] * std::exp(-x[i] * b[4]);
}
inline void misra1c(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) f[i] = b[0] * (1 - std::pow(1 + 2 * b[1] * x[i], -0.5));
}
inline void misra1d(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) f[i] = b[0] * b[1] * x[i] / (1 + b[1] * x[i]);
}
inline void roszman1(const double* b, const double* x, int n, double* f) {
  const double pi = 3.141592653589793238462643383279;
  // std::atan returns the principal value, so the last term stays within -0.5 to 0.5 and jumps
  // where x[i] crosses b[3].
  for (int i = 0; i < n; ++i) f[i] = b[0] - b[1] * x[i] - std::atan(b[2] / (x[i] - b[3])) / pi;
}
inline void enso(const double* b, const double* x, int n, double* f) {
  const double pi = 3.141592653589793238462643383279;
  for (int i = 0; i < n; ++i) {
    double t = 2 * pi * x[i];
    // The first cycle has a fixed period of 12 in units of x, while b[3] and b[6] are themselves
    // fitted periods and must not be zero.
    f[i] = b[0] + b[1] * std::cos(t / 12) + b[2] * std::sin(t / 12) + b[4] * std::cos(t / b[3]) +
           b[5] * std::sin(t / b[3]) + b[7] * std::cos(t / b[6]) + b[8] * std::sin(t / b[6]);
  }
}
inline void mgh09(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) {
    double t = x[i];
    f[i] = b[0] * (t * t + t * b[1]) / (t * t + t * b[2] + b[3]);
  }
}
inline void rat42(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) f[i] = b[0] / (1 + std::exp(b[1] - b[2] * x[i]));
}
inline void mgh10(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) f[i] = b[0] * std::exp(b[1] / (x[i] + b[2]));
}
inline void eckerle4(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) {
    double t = (x[i] - b[2]) / b[1];
    f[i] = (b[0] / b[1]) * std::exp(-0.5 * t * t);
  }
}
inline void rat43(const double* b, const double* x, int n, double* f) {
  // With b[3] = 1 the power disappears and this equals rat42.
  for (int i = 0; i < n; ++i) f[i] = b[0] / std::pow(1 + std::exp(b[1] - b[2] * x[i]), 1 / b[3]);
}
inline void bennett5(const double* b, const double* x, int n, double* f) {
  // The exponent is generally not an integer, so b[1] + x[i] has to be positive; a negative base
  // makes std::pow return NaN.
  for (int i = 0; i < n; ++i) f[i] = b[0] * std::pow(b[1] + x[i], -1 / b[2]);
}

struct Entry {
  const char* name;
  Model model;
};

// In the order of the NIST listing (lower, average, higher difficulty).
inline const Entry* entries(int* count) {
  // Static storage keeps the returned pointer valid after the call. Models repeat where data sets
  // differ only in their observations.
  static const Entry e[] = {
      {"Misra1a", misra1a},   {"Chwirut2", chwirut}, {"Chwirut1", chwirut},
      {"Lanczos3", lanczos},  {"Gauss1", gauss},     {"Gauss2", gauss},
      {"DanWood", danwood},   {"Misra1b", misra1b},  {"Kirby2", kirby2},
      {"Hahn1", rational33},  {"Nelson", nelson},    {"MGH17", mgh17},
      {"Lanczos1", lanczos},  {"Lanczos2", lanczos}, {"Gauss3", gauss},
      {"Misra1c", misra1c},   {"Misra1d", misra1d},  {"Roszman1", roszman1},
      {"ENSO", enso},         {"MGH09", mgh09},      {"Thurber", rational33},
      {"BoxBOD", misra1a},    {"Rat42", rat42},      {"MGH10", mgh10},
      {"Eckerle4", eckerle4}, {"Rat43", rat43},      {"Bennett5", bennett5},
  };
  *count = (int)(sizeof e / sizeof e[0]);
  return e;
}

// Reads <dir>/<name>.dat.  Returns false when the file cannot be read or parsed.
inline bool load(const char* dir, const char* name, Problem& pb) {
  std::string path = std::string(dir) + "/" + name + ".dat";
  std::FILE* fp = std::fopen(path.c_str(), "r");
  if (!fp) return false;
  // The reset comes after the open, so a missing file leaves the caller's pb untouched, while a
  // later failure leaves it partly filled.
  pb = Problem();
  pb.name = name;
  char line[512];
  int data_first = 0, data_last = 0, lineno = 0;
  bool in_data = false;
  while (std::fgets(line, sizeof line, fp)) {
    // The header gives the data range as line numbers counted from 1, so each fgets call must
    // consume one whole line, at most 511 characters with its newline.
    ++lineno;
    for (char* c = line; *c; ++c)
      if (*c == '\r' || *c == '\n') *c = ' ';
    if (!data_first && std::strstr(line, "Data ") && std::strstr(line, "(lines")) {
      const char* q = std::strstr(line, "(lines");
      std::sscanf(q, "(lines %d to %d)", &data_first, &data_last);
    }
    // data_first is 0 until the range has been read, so this matches only between that header line
    // and the data. Without a match m keeps its default of 1.
    if (lineno < data_first && std::strstr(line, " Predictor")) {
      int k = 0;
      if (std::sscanf(line, " %d Predictor", &k) == 1) pb.m = k;
    }
    char* eq = std::strstr(line, " = ");
    if (!in_data && line[0] == ' ' && line[1] == ' ' && line[2] == 'b' && eq) {
      double s1, s2, c, sd;
      // All four numbers must parse, in the order first start, second start, certified value,
      // standard deviation. This keeps the four vectors equally long and skips other lines that
      // look like a parameter.
      if (std::sscanf(eq + 3, "%lf %lf %lf %lf", &s1, &s2, &c, &sd) == 4) {
        pb.start1.push_back(s1);
        pb.start2.push_back(s2);
        pb.cert.push_back(c);
        pb.cert_sd.push_back(sd);
      }
    }
    if (std::strstr(line, "Residual Sum of Squares:")) {
      std::sscanf(std::strstr(line, ":") + 1, "%lf", &pb.cert_rss);
    }
    if (data_first && lineno >= data_first && lineno <= data_last) {
      in_data = true;
      double v[3];
      int k = std::sscanf(line, "%lf %lf %lf", &v[0], &v[1], &v[2]);
      // A row counts only if it yields exactly the response plus m predictors, so blank lines drop
      // out. As v holds three numbers, m above 2 accepts no row and load returns false.
      if (k == 1 + pb.m) {
        pb.y.push_back(v[0]);
        for (int j = 0; j < pb.m; ++j) pb.x.push_back(v[1 + j]);   // row-major for now
      }
    }
  }
  std::fclose(fp);
  pb.npar = (int)pb.cert.size();
  pb.n = (int)pb.y.size();
  // Row-major -> column-major.
  std::vector<double> xc(pb.x.size());
  // With n = 3 and m = 2, the second predictor of row 1 moves from index 1 * 2 + 1 = 3 to 1 + 1 *
  // 3 = 4.
  for (int i = 0; i < pb.n; ++i)
    for (int j = 0; j < pb.m; ++j) xc[i + (size_t)j * pb.n] = pb.x[(size_t)i * pb.m + j];
  pb.x = xc;
  if (pb.name == "Nelson")
    for (double& v : pb.y) v = std::log(v);
  return pb.npar > 0 && pb.n > 0 && (int)pb.x.size() == pb.n * pb.m;
}

// Log relative error: correct significant digits of `est` against `cert`, at most 11 (the
// certified values carry 11 digits); 0 when not even one digit is right.
inline double lre(double est, double cert) {
  // A certified value of 0 allows no relative error, so the absolute error is used. For est 2.001
  // and cert 2, e is 0.0005 and the result about 3.3.
  double e = (cert != 0.0) ? std::fabs(est - cert) / std::fabs(cert) : std::fabs(est);
  // Only NaN differs from itself. It must be caught here because both clamps below compare false
  // for NaN and would let it through.
  if (!(e == e)) return 0.0;
  if (e == 0.0) return 11.0;
  double d = -std::log10(e);
  if (d > 11.0) d = 11.0;
  // An error above 100 percent makes the logarithm negative, and an infinite estimate also ends at
  // 0 here.
  if (d < 0.0) d = 0.0;
  return d;
}

}  // namespace nist
