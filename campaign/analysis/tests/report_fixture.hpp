// A realistic synthetic campaign for the report: a cross-section with an uneven bed and a dry
// bank on the left, seven lamellae, log-law mean profiles with a weak secondary circulation and
// turbulent fluctuations with a spectrum that falls as f^(-5/3) above its corner frequency.
// Laid out as the front end lays out a campaign: ROOT/Hellbach/adv/211226_I4 with its
// Grunddaten.txt, and the profile ROOT/Hellbach/Geometrie/Hellbachprof4.txt.
#pragma once

#include <fftw3.h>
#include <sys/stat.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace report_fixture {

// Bed of the section: stations (m from VP) and elevations (m HN); VP at 102.00 m HN, water
// surface 1.00 m below it at 101.00 m HN: dry from 0 to about 1.1 m and beyond about 5.1 m.
const double kStation[] = {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 5.3, 5.8};
const double kBed[] = {101.9, 101.6, 101.15, 100.70, 100.45, 100.52, 100.28, 100.38, 100.60, 100.78, 100.96, 101.3, 101.8};
constexpr int kProfilePoints = 13;
constexpr double kVp = 102.0, kDzWsp = 1.0, kDyVp = 1.0;

inline double bed_at(double s) {
  for (int i = 0; i + 1 < kProfilePoints; ++i) {
    if (s <= kStation[i + 1]) return kBed[i] + (kBed[i + 1] - kBed[i]) * (s - kStation[i]) / (kStation[i + 1] - kStation[i]);
  }
  return kBed[kProfilePoints - 1];
}

// Unit-variance record whose spectrum is flat below fc and falls as f^(-5/3) above.
inline std::vector<double> turbulent_record(int n, double fs, double fc, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
  std::vector<std::complex<double>> X(n / 2 + 1);
  for (int k = 1; k < n / 2; ++k) {
    double f = k * fs / n;
    X[k] = std::polar(std::sqrt(std::pow(1.0 + (f / fc) * (f / fc), -5.0 / 6.0)), phase(rng));
  }
  std::vector<double> x(n);
  fftw_plan p = fftw_plan_dft_c2r_1d(n, reinterpret_cast<fftw_complex*>(X.data()), x.data(), FFTW_ESTIMATE);
  fftw_execute(p);
  fftw_destroy_plan(p);
  double m = 0, v = 0;
  for (double a : x) m += a;
  m /= n;
  for (double a : x) v += (a - m) * (a - m);
  v /= n;
  for (double& a : x) a = (a - m) / std::sqrt(v);
  return x;
}

struct Campaign {
  std::string root, campaign, geometry;
};

// Writes the campaign under root; samples per point n at 25 Hz.
inline Campaign write_campaign(const std::string& root, int n = 3000) {
  Campaign c;
  c.root = root;
  std::string water = root + "/Hellbach";
  mkdir(water.c_str(), 0755);
  mkdir((water + "/adv").c_str(), 0755);
  mkdir((water + "/Geometrie").c_str(), 0755);
  c.campaign = water + "/adv/211226_I4";
  mkdir(c.campaign.c_str(), 0755);
  c.geometry = water + "/Geometrie/Hellbachprof4.txt";
  std::string prof = "# Hellbach, Profil 4\n102.00\n";
  for (int i = 0; i < kProfilePoints; ++i) prof += std::to_string(kStation[i]) + " " + std::to_string(kBed[i]) + "\n";
  testsupport::write_file(c.geometry, prof);
  testsupport::write_file(c.campaign + "/Grunddaten.txt",
                      c.campaign + "\t1.000000\t1.000000\t0.000000\t0.000000\t7.000000\n");
  const double wsp = kVp - kDzWsp, fs = 25.0;
  const char* lamellae[] = {"0_50", "1_00", "1_50", "2_00", "2_50", "3_00", "3_50"};
  const double heights[] = {3, 6, 10, 15, 22, 30, 40, 50, 60};
  unsigned seed = 1;
  for (int l = 0; l < 7; ++l) {
    double tape = 0.5 * (l + 1), s = kDyVp + tape;
    double depth = (wsp - bed_at(s)) * 100.0;  // cm
    double ustar = 3.2 * std::sqrt(depth / 70.0), z0 = 0.15;
    int m = 0;
    for (double z : heights) {
      if (z > depth - 7.0) break;
      ++m;
      double eta = z / depth;
      double u = ustar / 0.41 * std::log(z / z0);
      // A secondary cell turning across the section and a slight skew of the flow (4°).
      double vs = 1.2 * std::sin(M_PI * eta) * std::cos(M_PI * (tape - 0.5) / 3.0);
      double ws = -0.6 * std::sin(2.0 * M_PI * eta) * std::sin(M_PI * (tape - 0.5) / 3.0);
      double skew = 4.0 * M_PI / 180.0;
      double su = 2.1 * ustar * std::exp(-eta), sv = 1.6 * ustar * std::exp(-eta), sw = 1.1 * ustar * std::exp(-eta);
      double fc = 0.25 + 0.5 * eta;
      std::vector<double> a = turbulent_record(n, fs, fc, seed++), b = turbulent_record(n, fs, fc, seed++),
                          cc = turbulent_record(n, fs, fc, seed++);
      fixture::write_mp(c.campaign, lamellae[l], m, l + 1, z, n, 1.0 / fs, [&](int i, double, double v[3]) {
        double up = su * a[i], vp = sv * cc[i], wp = sw * (-0.45 * a[i] + 0.893 * b[i]);
        double along = u + up, across = vs + vp;
        v[0] = std::cos(skew) * along - std::sin(skew) * across;
        v[1] = std::sin(skew) * along + std::cos(skew) * across;
        v[2] = ws + wp;
      });
    }
  }
  return c;
}

}  // namespace report_fixture
