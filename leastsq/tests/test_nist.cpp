// Certified problems: the 27 NIST StRD nonlinear regressions from both starting points with
// MIT = 100, unit weights, automatic step sizes and scaling and otherwise the default
// controls.  The digits reached (log relative error against the certified values) are
// pinned per problem: a change that loses digits fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sstream>

#include "leastsq/checks.hpp"
#include "leastsq/controller.hpp"
#include "leastsq/nlswc.hpp"
#include "leastsq/slots.hpp"
#include "leastsq/tests/nist_problems.hpp"

namespace {

struct Outcome {
  double digits_par;   // least digits over the parameters
  double digits_rss;
  int evals;           // model evaluations, all of them
  int errchk;
};

Outcome run(const nist::Problem& pb, const std::vector<double>& start, nist::Model model,
            int mit = 100) {
  int n = pb.n, npar = pb.npar;
  std::vector<double> wt(n, 1.0), res(n, 0.0), par = start;
  int evals = 0;
  leastsq::ModelFunction f = [&](double* b, int, const double* xm, int nn, int, int,
                                 double* pv, double*) {
    ++evals;
    model(b, xm, nn, pv);
  };
  int ifixed[1] = {-1};
  double stp[1] = {0.0};
  double scale[1] = {0.0};
  std::ostringstream report;
  leastsq::NLSWC(pb.y.data(), wt.data(), pb.x.data(), n, pb.m, n, f, par.data(), npar,
                 res.data(), 20000, ifixed, stp, mit, 0.0, -1.0, scale, 0.0, 1, 0, report);
  Outcome o{11.0, 0.0, evals, leastsq::errchk_code()};
  for (int k = 0; k < npar; ++k) {
    double d = nist::lre(par[k], pb.cert[k]);
    if (d < o.digits_par) o.digits_par = d;
  }
  double rss = 0.0;
  for (int i = 0; i < n; ++i) rss += res[i] * res[i];
  o.digits_rss = nist::lre(rss, pb.cert_rss);
  return o;
}

// Least digits of the estimates reached from start 1 and start 2 (floor of the digits seen
// when the table was last reviewed; see the printed table).
struct Pin {
  const char* name;
  int min1, min2;
};

// Floors of the digits of the estimates (par) and of the RSS reached from start 1 and
// start 2 when the table was reviewed (Lanczos1: its certified RSS lies below double-precision
// rounding of the residuals, about 3 digits are reachable).  0 where the certified minimum is
// not reached (MGH17, MGH09, BoxBOD and MGH10 from start 1, MGH10 from start 2).  The pins are
// those of the engine that, for a step recomputed within an iteration (assessment codes 1 and
// 5), multiplies by the radius factor the trust radius, or ||D s|| of the step just tried when
// that step was shorter; a new iteration starts its radius from ||D s|| of the accepted step.
const Pin PINS[] = {
    {"Misra1a", 8, 9},  {"Chwirut2", 7, 8}, {"Chwirut1", 7, 7}, {"Lanczos3", 6, 5},
    {"Gauss1", 8, 8},   {"Gauss2", 8, 8},   {"DanWood", 9, 8},  {"Misra1b", 8, 8},
    {"Kirby2", 8, 8},   {"Hahn1", 6, 7},    {"Nelson", 6, 6},   {"MGH17", 0, 7},
    {"Lanczos1", 10, 10}, {"Lanczos2", 7, 7}, {"Gauss3", 8, 8}, {"Misra1c", 8, 9},
    {"Misra1d", 9, 9},  {"Roszman1", 7, 7}, {"ENSO", 5, 5},     {"MGH09", 0, 6},
    {"Thurber", 6, 6},  {"BoxBOD", 0, 7},   {"Rat42", 7, 8},    {"MGH10", 0, 0},
    {"Eckerle4", 7, 6}, {"Rat43", 7, 6},    {"Bennett5", 5, 7},
};
const int PIN_RSS_FLOOR = 10;   // RSS digits wherever the estimates have 4 or more (not Lanczos1)

TEST(CertifiedProblems, DigitsFromBothStarts) {
  int count = 0;
  const nist::Entry* e = nist::entries(&count);
  std::printf("\n%-9s | %6s %6s %5s %3s | %6s %6s %5s %3s\n", "problem", "par1", "rss1", "ev1",
              "ec", "par2", "rss2", "ev2", "ec");
  int solved1 = 0, solved2 = 0, ev1 = 0, ev2 = 0;
  for (int k = 0; k < count; ++k) {
    nist::Problem pb;
    ASSERT_TRUE(nist::load(NIST_DATA_DIR, e[k].name, pb)) << e[k].name;
    Outcome a = run(pb, pb.start1, e[k].model);
    Outcome b = run(pb, pb.start2, e[k].model);
    std::printf("%-9s | %6.2f %6.2f %5d %3d | %6.2f %6.2f %5d %3d\n", e[k].name, a.digits_par,
                a.digits_rss, a.evals, a.errchk, b.digits_par, b.digits_rss, b.evals, b.errchk);
    ASSERT_STREQ(PINS[k].name, e[k].name);
    EXPECT_GE(a.digits_par, PINS[k].min1) << e[k].name << " start 1";
    EXPECT_GE(b.digits_par, PINS[k].min2) << e[k].name << " start 2";
    bool lanczos1 = std::string(e[k].name) == "Lanczos1";
    if (a.digits_par >= 4.0) {
      EXPECT_GE(a.digits_rss, lanczos1 ? 2.5 : PIN_RSS_FLOOR) << e[k].name;
    }
    if (b.digits_par >= 4.0) {
      EXPECT_GE(b.digits_rss, lanczos1 ? 2.5 : PIN_RSS_FLOOR) << e[k].name;
    }
    solved1 += a.digits_par >= 4.0;
    solved2 += b.digits_par >= 4.0;
    ev1 += a.evals;
    ev2 += b.evals;
  }
  std::printf("solved to 4 digits: start 1 %d of %d, start 2 %d of %d; evaluations %d, %d\n",
              solved1, count, solved2, count, ev1, ev2);
  EXPECT_GE(solved1, 23);
  EXPECT_GE(solved2, 26);
}

// The certified standard deviations of the estimates are sqrt(diag(sigma^2 (J^T J)^-1)) at the
// certified solution: the covariance of the fit (IVAPRX = 1, forward-difference J) must
// reproduce them wherever the estimates were reached.
TEST(CertifiedProblems, StandardDeviationsOfTheEstimates) {
  static std::vector<double> sd;
  leastsq::set_final_observer([](const leastsq::FinalState& s) {
    sd.clear();
    if (s.vcv != nullptr)
      for (int k = 1; k <= s.npare; ++k) sd.push_back(std::sqrt(s.vcv[k * (k + 1) / 2 - 1]));
  });
  int count = 0;
  const nist::Entry* e = nist::entries(&count);
  std::printf("\n%-9s | %s\n", "problem", "digits of the standard deviations (start 2)");
  for (int k = 0; k < count; ++k) {
    nist::Problem pb;
    ASSERT_TRUE(nist::load(NIST_DATA_DIR, e[k].name, pb));
    sd.clear();
    Outcome o = run(pb, pb.start2, e[k].model);
    if (o.digits_par < 4.0 || o.errchk != 0) {
      std::printf("%-9s |     - (ERRCHK %d)\n", e[k].name, o.errchk);
      continue;
    }
    ASSERT_EQ((int)sd.size(), pb.npar) << e[k].name;
    double least = 11.0;
    for (int j = 0; j < pb.npar; ++j) {
      double d = nist::lre(sd[j], pb.cert_sd[j]);
      if (d < least) least = d;
    }
    std::printf("%-9s | %5.2f\n", e[k].name, least);
    // Lanczos1's residuals are at rounding level, so its sigma carries about 3 digits.
    EXPECT_GE(least, std::string(e[k].name) == "Lanczos1" ? 3.0 : 4.5) << e[k].name;
  }
  leastsq::set_final_observer(nullptr);
}

// MGH17 from start 1 (b4 = 1 and b5 = 2, where the minimum has 0.0129 and 0.0221) spends
// many rejected trial steps on its first iterations, each shrinking the radius: with MIT = 20
// it reaches the evaluation limit 2 MIT = 40 in its 4th iteration, long before the iteration
// limit, and keeps the best point reached.
TEST(CertifiedProblems, EvaluationLimitStopsWithTheBestPointKept) {
  leastsq::FinalState st{};
  static leastsq::FinalState* out = nullptr;
  out = &st;
  leastsq::set_final_observer([](const leastsq::FinalState& s) { *out = s; });
  int count = 0;
  const nist::Entry* e = nist::entries(&count);
  nist::Problem pb;
  ASSERT_TRUE(nist::load(NIST_DATA_DIR, "MGH17", pb));
  nist::Model model = nullptr;
  for (int k = 0; k < count; ++k)
    if (std::string(e[k].name) == "MGH17") model = e[k].model;
  const int mit = 20;
  Outcome o = run(pb, pb.start1, model, mit);
  leastsq::set_final_observer(nullptr);
  EXPECT_EQ(st.stop, 9);
  EXPECT_EQ(st.nfcall, 2 * mit);
  EXPECT_LT(st.niter, mit) << "the evaluation limit, not the iteration limit, ends the fit";
  EXPECT_EQ(o.errchk, 6);
  EXPECT_EQ(leastsq::g_errchk.flags[leastsq::COND_LIMIT], 1);
  EXPECT_EQ(st.covmat, 0);
  std::vector<double> f0(pb.n);
  model(pb.start1.data(), pb.x.data(), pb.n, f0.data());
  double rss0 = 0.0;
  for (int i = 0; i < pb.n; ++i) rss0 += (pb.y[i] - f0[i]) * (pb.y[i] - f0[i]);
  EXPECT_LT(st.rss, 0.01 * rss0);
}

}  // namespace
