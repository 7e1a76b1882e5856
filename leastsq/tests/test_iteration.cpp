// Behaviour of the fit: convergence tests and stop codes, limits, unusable model values, the
// covariance variants and their evaluation counts, zero weights.  Reference values come from
// the normal equations of the linear models, solved here by hand-written 2x2 / 3x3 algebra.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "leastsq/checks.hpp"
#include "leastsq/controller.hpp"
#include "leastsq/iteration.hpp"
#include "leastsq/nlswc.hpp"
#include "leastsq/slots.hpp"

namespace {

struct Captured {
  leastsq::FinalState st;
  std::vector<double> vcv, sdpv, stp;
};
Captured g_cap;
void capture(const leastsq::FinalState& st) {
  g_cap.st = st;
  g_cap.vcv.assign(st.vcv ? st.vcv : nullptr, st.vcv ? st.vcv + st.npare * (st.npare + 1) / 2
                                                     : nullptr);
  g_cap.stp.assign(st.stp, st.stp + st.npare);
  g_cap.sdpv.assign(st.sdpv, st.sdpv + st.n);
}

using Model = std::function<void(const double* b, const double* x, int n, double* f)>;

struct Fit {
  std::vector<double> par, res;
  int errchk;
  int calls;
  std::string report;
};

struct Controls {
  double stopss = 0.0, stopp = -1.0, delta = 0.0;
  std::vector<double> scale = {0.0, 0.0, 0.0, 0.0};
};

Fit fit(const std::vector<double>& x, const std::vector<double>& y, std::vector<double> wt,
        std::vector<double> start, Model model, int mit = 0, int ivaprx = 1,
        std::vector<int> ifixed = {-1}, Controls ctl = Controls()) {
  leastsq::set_final_observer(capture);
  g_cap = Captured{};
  int n = (int)y.size();
  Fit r{start, std::vector<double>(n, 0.0), 0, 0, ""};
  leastsq::ModelFunction f = [&](double* b, int, const double* xm, int nn, int, int,
                                 double* pv, double*) {
    ++r.calls;
    model(b, xm, nn, pv);
  };
  std::vector<double> stp(start.size(), 0.0);
  ctl.scale.resize(start.size() > ctl.scale.size() ? start.size() : ctl.scale.size(), 0.0);
  std::ostringstream os;
  leastsq::NLSWC(y.data(), wt.data(), x.data(), n, 1, n, f, r.par.data(), (int)start.size(),
                 r.res.data(), 5000, ifixed.data(), stp.data(), mit, ctl.stopss, ctl.stopp,
                 ctl.scale.data(), ctl.delta, ivaprx, 0, os);
  r.errchk = leastsq::errchk_code();
  r.report = os.str();
  leastsq::set_final_observer(nullptr);
  return r;
}

const std::vector<double> X6 = {1, 2, 3, 4, 5, 6};
const std::vector<double> Y6 = {3.1, 4.9, 7.2, 8.8, 11.1, 13.0};
void line(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) f[i] = b[0] + b[1] * x[i];
}

// Least-squares line through (x, y): slope, intercept, sigma^2 and (X^T X)^-1 by hand.
struct LineRef {
  double b0, b1, s2, c00, c10, c11;
};
LineRef line_ref(const std::vector<double>& x, const std::vector<double>& y) {
  double n = (double)x.size(), sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sx += x[i]; sy += y[i]; sxx += x[i] * x[i]; sxy += x[i] * y[i];
  }
  double det = n * sxx - sx * sx;
  LineRef r;
  r.b1 = (n * sxy - sx * sy) / det;
  r.b0 = (sy - r.b1 * sx) / n;
  double rss = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    double e = y[i] - r.b0 - r.b1 * x[i];
    rss += e * e;
  }
  r.s2 = rss / (n - 2);
  r.c00 = sxx / det; r.c10 = -sx / det; r.c11 = n / det;
  return r;
}

TEST(Convergence, StopCodesOfSimpleFits) {
  // A linear model: one Gauss-Newton step reaches the minimum and the next step predicts no
  // reduction: relative function convergence (4, possibly together with X-convergence, 5).
  Fit lin = fit(X6, Y6, std::vector<double>(6, 1.0), {1.0, 1.0}, line);
  LineRef ref = line_ref(X6, Y6);
  EXPECT_EQ(lin.errchk, 0);
  EXPECT_TRUE(g_cap.st.stop == 4 || g_cap.st.stop == 5) << g_cap.st.stop;
  EXPECT_LE(g_cap.st.niter, 2);
  EXPECT_NEAR(lin.par[0], ref.b0, 1e-8 * std::fabs(ref.b0));
  EXPECT_NEAR(lin.par[1], ref.b1, 1e-8 * std::fabs(ref.b1));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(lin.res[i], Y6[i] - ref.b0 - ref.b1 * X6[i], 1e-8);
  // SDPV(i) = sqrt(x_i^T Sigma x_i) with Sigma = sigma^2 (X^T X)^-1, x_i = (1, x_i).
  ASSERT_EQ(g_cap.sdpv.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    double q = ref.s2 * (ref.c00 + 2 * X6[i] * ref.c10 + X6[i] * X6[i] * ref.c11);
    EXPECT_NEAR(g_cap.sdpv[i], std::sqrt(q), 1e-6 * std::sqrt(q)) << i;
  }
  EXPECT_NEAR(g_cap.st.rsd, std::sqrt(ref.s2), 1e-9);
  EXPECT_EQ(g_cap.st.ndf, 4);
  // The step selection on a linear model: the noise estimate gives NETA = 15 (exact
  // arithmetic up to rounding), the zero curvature a step capped at T' = 1 that is moved to
  // the upper bound eta^(1/3) T' = 1e-5.
  EXPECT_EQ(g_cap.st.neta, 15);
  ASSERT_EQ(g_cap.stp.size(), 2u);
  EXPECT_NEAR(g_cap.stp[0], 1e-5, 1e-12);
  EXPECT_NEAR(g_cap.stp[1], 1e-5, 1e-12);

  // Exactly zero residuals at the start: absolute function convergence after the first
  // assessment (AFCTOL is the smallest positive double and f = 0).
  std::vector<double> yexact(6);
  for (int i = 0; i < 6; ++i) yexact[i] = 2.0 + 0.5 * X6[i];
  Fit zero = fit(X6, yexact, std::vector<double>(6, 1.0), {2.0, 0.5}, line);
  EXPECT_EQ(g_cap.st.stop, 6);
  EXPECT_EQ(g_cap.st.niter, 1);
  EXPECT_EQ(zero.par[0], 2.0);
  EXPECT_EQ(zero.par[1], 0.5);
  EXPECT_EQ(g_cap.st.exact, 1);
  EXPECT_EQ(g_cap.st.rss, 0.0);
  ASSERT_EQ(g_cap.sdpv.size(), 6u);
  for (double s : g_cap.sdpv)
    EXPECT_EQ(s, std::numeric_limits<double>::max()) << "no SDPV for an exact fit";

  // MIT = 1: the iteration limit after one accepted step; no covariance, ERRCHK 6, flag 6.
  auto expo = [](const double* b, const double* x, int n, double* f) {
    for (int i = 0; i < n; ++i) f[i] = b[0] * std::exp(-b[1] * x[i]);
  };
  std::vector<double> ye = {8.2, 6.6, 5.5, 4.4, 3.7, 3.0};
  Fit lim = fit(X6, ye, std::vector<double>(6, 1.0), {5.0, 0.05}, expo, 1);
  EXPECT_EQ(g_cap.st.stop, 10);
  EXPECT_EQ(g_cap.st.niter, 1);
  EXPECT_EQ(lim.errchk, 6);
  EXPECT_EQ(leastsq::g_errchk.flags[leastsq::COND_LIMIT], 1);
  EXPECT_EQ(g_cap.st.covmat, 0);
  EXPECT_NE(lim.par[0], 5.0) << "the accepted step is kept";

  // MIT = 0 means 21 iterations and 42 function evaluations.
  Fit dflt = fit(X6, ye, std::vector<double>(6, 1.0), {5.0, 0.05}, expo, 0);
  EXPECT_EQ(dflt.errchk, 0);
  EXPECT_LE(g_cap.st.niter, 21);
}

// The decay 3 exp(-0.7 x) from (2, 1): the first Gauss-Newton step lies far inside the first
// radius and overshoots, so it is rejected while still inside the shrunk radius.  No trial
// point may be evaluated twice in a row, and with MIT = 2 (2 MIT = 4 function evaluations) the two
// iterations must take their steps and stop on the iteration limit, not spend every allowed
// evaluation on one point and stop on the evaluation limit.
TEST(Convergence, RejectedShortStepIsNotTriedAgainInTheDecayFit) {
  std::vector<double> x(10), y(10);
  for (int i = 0; i < 10; ++i) {
    x[i] = 0.5 * (i + 1);
    y[i] = 3.0 * std::exp(-0.7 * x[i]) + 0.01 * ((i * 7) % 5 - 2);
  }
  struct Run {
    int mit;
    int stop;   // stop code expected
  };
  const Run runs[] = {{2, 10}, {0, -1}};   // -1: a convergence stop, 3 to 6
  for (const Run& k : runs) {
    std::vector<std::vector<double>> points;
    auto decay = [&](const double* b, const double* xx, int n, double* f) {
      points.push_back({b[0], b[1]});
      for (int i = 0; i < n; ++i) f[i] = b[0] * std::exp(-b[1] * xx[i]);
    };
    Fit r = fit(x, y, std::vector<double>(10, 1.0), {2.0, 1.0}, decay, k.mit);
    if (k.stop > 0) {
      EXPECT_EQ(g_cap.st.stop, k.stop) << "MIT " << k.mit;
      EXPECT_EQ(g_cap.st.niter, k.mit);
      EXPECT_EQ(r.errchk, 6);
    } else {
      EXPECT_GE(g_cap.st.stop, 3) << g_cap.st.stop;
      EXPECT_LE(g_cap.st.stop, 6) << g_cap.st.stop;
      EXPECT_EQ(r.errchk, 0);
      EXPECT_NEAR(r.par[0], 3.0, 0.05);
      EXPECT_NEAR(r.par[1], 0.7, 0.02);
    }
    EXPECT_NE(r.par[0], 2.0) << "MIT " << k.mit << ": a step is taken";
    for (size_t i = 1; i < points.size(); ++i)
      EXPECT_FALSE(points[i] == points[i - 1])
          << "MIT " << k.mit << ": evaluation " << i + 1 << " repeats (" << points[i][0]
          << ", " << points[i][1] << ")";
  }
}

// Weighted straight line by hand: the weighted normal equations.
LineRef wline_ref(const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& w) {
  double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  int nnz = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sw += w[i]; sx += w[i] * x[i]; sy += w[i] * y[i];
    sxx += w[i] * x[i] * x[i]; sxy += w[i] * x[i] * y[i];
    nnz += w[i] != 0.0;
  }
  double det = sw * sxx - sx * sx;
  LineRef r;
  r.b1 = (sw * sxy - sx * sy) / det;
  r.b0 = (sy - r.b1 * sx) / sw;
  double rss = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    double e = y[i] - r.b0 - r.b1 * x[i];
    rss += w[i] * e * e;
  }
  r.s2 = rss / (nnz - 2);
  r.c00 = sxx / det; r.c10 = -sx / det; r.c11 = sw / det;
  return r;
}

TEST(Weights, WeightedFitsAndWeightsRevisedByTheModel) {
  // Weighted line: estimates and sigma^2 (X^T W X)^-1 from the weighted normal equations.
  const std::vector<double> w = {1.0, 2.0, 0.5, 4.0, 1.0, 3.0};
  Fit a = fit(X6, Y6, w, {1.0, 1.0}, line);
  LineRef ref = wline_ref(X6, Y6, w);
  EXPECT_EQ(a.errchk, 0);
  EXPECT_NEAR(a.par[0], ref.b0, 1e-8);
  EXPECT_NEAR(a.par[1], ref.b1, 1e-8);
  ASSERT_EQ(g_cap.vcv.size(), 3u);
  const double want[3] = {ref.s2 * ref.c00, ref.s2 * ref.c10, ref.s2 * ref.c11};
  for (int t = 0; t < 3; ++t) EXPECT_NEAR(g_cap.vcv[t], want[t], 1e-7 * std::fabs(want[t]));
  // RES is returned unweighted.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(a.res[i], Y6[i] - ref.b0 - ref.b1 * X6[i], 1e-8);

  // A model that sets the weight of observation 1 to zero on every call: the engine uses the
  // weights as they stand after each call, so observation 1 drops out of the fit.
  leastsq::set_final_observer(capture);
  std::vector<double> wt(6, 1.0), res(6), par = {1.0, 1.0};
  leastsq::ModelFunction drop = [](double* b, int, const double* xm, int n, int, int,
                                   double* pv, double* wv) {
    for (int i = 0; i < n; ++i) pv[i] = b[0] + b[1] * xm[i];
    wv[0] = 0.0;
  };
  int ifixed[1] = {-1};
  double stp[2] = {0.0, 0.0}, scale[2] = {0.0, 0.0};
  std::ostringstream os;
  leastsq::NLSWC(Y6.data(), wt.data(), X6.data(), 6, 1, 6, drop, par.data(), 2, res.data(), 5000,
                 ifixed, stp, 0, 0.0, -1.0, scale, 0.0, 1, 0, os);
  leastsq::set_final_observer(nullptr);
  std::vector<double> w1 = {0.0, 1, 1, 1, 1, 1};
  LineRef r1 = wline_ref(X6, Y6, w1);
  EXPECT_NEAR(par[0], r1.b0, 1e-8);
  EXPECT_NEAR(par[1], r1.b1, 1e-8);
  EXPECT_EQ(wt[0], 0.0);
}

// Fit with weights that the model revises to 1/f^2 in every evaluation (relative deviations),
// started at `start`: estimates, weights on return, stop code of the observer.
struct RelativeFit {
  std::vector<double> par, wt;
  int errchk, stop;
};
RelativeFit relative_fit(const std::vector<double>& x, const std::vector<double>& y,
                         std::vector<double> start,
                         void (*model)(const double* b, const double* x, int n, double* f)) {
  const int n = (int)y.size();
  leastsq::set_final_observer(capture);
  g_cap = Captured{};
  RelativeFit r{start, std::vector<double>(n, 1.0), 0, 0};
  std::vector<double> res(n);
  leastsq::ModelFunction f = [model](double* b, int, const double* xm, int nn, int, int,
                                     double* pv, double* wv) {
    model(b, xm, nn, pv);
    for (int i = 0; i < nn; ++i) wv[i] = 1.0 / (pv[i] * pv[i]);
  };
  std::vector<int> ifixed = {-1};
  std::vector<double> stp(start.size(), 0.0), scale(start.size(), 0.0);
  std::ostringstream os;
  leastsq::NLSWC(y.data(), r.wt.data(), x.data(), n, 1, n, f, r.par.data(), (int)start.size(),
                 res.data(), 5000, ifixed.data(), stp.data(), 30, 1e-10, 1e-8, scale.data(),
                 0.0, 1, 0, os);
  r.errchk = leastsq::errchk_code();
  r.stop = g_cap.st.stop;
  leastsq::set_final_observer(nullptr);
  return r;
}

void constant(const double* b, const double*, int n, double* f) {
  for (int i = 0; i < n; ++i) f[i] = b[0];
}
void decay(const double* b, const double* x, int n, double* f) {
  for (int i = 0; i < n; ++i) f[i] = b[0] * std::exp(-b[1] * x[i]);
}

TEST(Weights, WeightsRevisedEveryEvaluationGiveTheMinimumOfTheRelativeDeviations) {
  // The fit minimises S = sum ((y - f)/f)^2 with the weights of each evaluation, so its
  // derivative matrix must be the derivative of those weighted residuals, the weights' own
  // change included.  Differencing f with the weights held fixed makes the gradient vanish at
  // another point (for a constant model at the mean of y) and the fit stops short of the
  // minimum, typically with false convergence.
  //
  // Constant model f = b: dS/db = -2 sum (y/b - 1) y/b^2 = 0 at b = sum y^2 / sum y (by hand).
  const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<double> yc = {2.0, 2.6, 1.7, 3.1, 2.2, 2.9, 1.9, 2.4};
  double sy = 0.0, syy = 0.0;
  for (double v : yc) {
    sy += v;
    syy += v * v;
  }
  RelativeFit c = relative_fit(x, yc, {1.5}, constant);
  EXPECT_EQ(c.errchk, 0);
  EXPECT_GE(c.stop, 3);
  EXPECT_LE(c.stop, 6);
  EXPECT_NEAR(c.par[0], syy / sy, 1e-7 * syy / sy);
  // On return the weights belong to the estimates, not to a shifted difference point.
  for (double w : c.wt) EXPECT_EQ(w, 1.0 / (c.par[0] * c.par[0]));

  // Decay f = a exp(-b x) with multiplicative scatter: at the estimates the gradient of S,
  // dS/da = -2 sum e y/(f a) and dS/db = 2 sum e y x/f with e = y/f - 1, vanishes relative
  // to its terms.
  const std::vector<double> yd = {8.35, 6.52, 5.71, 4.31, 3.86, 2.91, 2.67, 2.02};
  RelativeFit d = relative_fit(x, yd, {5.0, 0.1}, decay);
  EXPECT_EQ(d.errchk, 0);
  EXPECT_GE(d.stop, 3);
  EXPECT_LE(d.stop, 6);
  double ga = 0.0, gb = 0.0, ta = 0.0, tb = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double f = d.par[0] * std::exp(-d.par[1] * x[i]);
    const double e = yd[i] / f - 1.0;
    ga += -2.0 * e * yd[i] / (f * d.par[0]);
    gb += 2.0 * e * yd[i] * x[i] / f;
    ta += std::fabs(2.0 * e * yd[i] / (f * d.par[0]));
    tb += std::fabs(2.0 * e * yd[i] * x[i] / f);
  }
  EXPECT_LT(std::fabs(ga), 1e-5 * ta);
  EXPECT_LT(std::fabs(gb), 1e-5 * tb);
}

TEST(FixedParameters, HeldAtTheirStartingValuesAndLeftOutOfTheFit) {
  // y = b1 + b2 x + b3 x^2 with b2 held at 2: the other two are fitted to y - 2x, by hand
  // a straight-line fit in the variable x^2.
  std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0};
  std::vector<double> y = {1.1, 3.9, 9.2, 16.8, 27.1, 38.9};
  auto quad = [](const double* b, const double* xx, int n, double* f) {
    for (int i = 0; i < n; ++i) f[i] = b[0] + b[1] * xx[i] + b[2] * xx[i] * xx[i];
  };
  // The noise estimate of the step selection scales every parameter, fixed ones included, by
  // 1 + k sqrt(eps), k = -2..2: four calls see the fixed value moved by at most 2 sqrt(eps)
  // relative; every other call sees it exactly.
  int moved = 0;
  double worst = 0.0;
  Model checked = [&](const double* b, const double* xx, int n, double* f) {
    if (b[1] != 2.0) {
      ++moved;
      worst = std::max(worst, std::fabs(b[1] - 2.0) / 2.0);
    }
    quad(b, xx, n, f);
  };
  Fit a = fit(x, y, std::vector<double>(6, 1.0), {0.5, 2.0, 0.5}, checked, 0, 1, {0, 1, 0});
  EXPECT_EQ(moved, 4);
  EXPECT_LE(worst, 2.0 * std::sqrt(std::ldexp(1.0, -52)) * (1 + 1e-12));
  EXPECT_EQ(a.par[1], 2.0);
  EXPECT_EQ(g_cap.st.npare, 2);
  std::vector<double> u(6), z(6);
  for (int i = 0; i < 6; ++i) {
    u[i] = x[i] * x[i];
    z[i] = y[i] - 2.0 * x[i];
  }
  LineRef ref = line_ref(u, z);
  EXPECT_NEAR(a.par[0], ref.b0, 1e-8);
  EXPECT_NEAR(a.par[2], ref.b1, 1e-8);
  ASSERT_EQ(g_cap.vcv.size(), 3u);
  EXPECT_NEAR(g_cap.vcv[0], ref.s2 * ref.c00, 1e-7 * ref.s2 * ref.c00);
  EXPECT_NEAR(g_cap.vcv[2], ref.s2 * ref.c11, 1e-7 * ref.s2 * ref.c11);
  ASSERT_EQ(g_cap.stp.size(), 2u);
}

// Stops that are conditions rather than convergence: ERRCHK code and condition flag, no
// covariance, and the best point kept.
TEST(Convergence, SingularAndFalseConvergenceAreReportedAsConditions) {
  const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<double> y = {2.9, 5.1, 7.2, 8.8, 11.1, 13.0, 15.2, 16.8};
  struct Case {
    const char* why;
    Model model;
    double stopss;
    int stop, errchk, flag;
  };
  const Case cases[] = {
      {"two parameters entering only as their sum: J has rank 1, singular convergence",
       [](const double* b, const double* xx, int n, double* f) {
         for (int i = 0; i < n; ++i) f[i] = (b[0] + b[1]) * xx[i];
       },
       0.0, 7, 3, 3},
      {"model noise of 1e-7 with STOPSS = 1e-15: no decrease found down to XFTOL, false "
       "convergence",
       [](const double* b, const double* xx, int n, double* f) {
         for (int i = 0; i < n; ++i) f[i] = b[0] * xx[i] + b[1] + 1e-7 * std::sin(1e13 * b[0] * xx[i]);
       },
       1e-15, 8, 5, 5},
  };
  for (const Case& k : cases) {
    Controls ctl;
    ctl.stopss = k.stopss;
    Fit r = fit(x, y, std::vector<double>(8, 1.0), {1.0, 1.0}, k.model, 0, 1, {-1}, ctl);
    EXPECT_EQ(g_cap.st.stop, k.stop) << k.why;
    EXPECT_EQ(r.errchk, k.errchk) << k.why;
    for (int f = 1; f <= 10; ++f)
      EXPECT_EQ(leastsq::g_errchk.flags[f - 1], f == k.flag ? 1 : 0) << k.why << " flag " << f;
    EXPECT_EQ(g_cap.st.covmat, 0) << k.why;
    double rss0 = 0.0, rss = 0.0;
    std::vector<double> f0(8);
    k.model(std::vector<double>{1.0, 1.0}.data(), x.data(), 8, f0.data());
    for (int i = 0; i < 8; ++i) {
      rss0 += (y[i] - f0[i]) * (y[i] - f0[i]);
      rss += r.res[i] * r.res[i];
    }
    EXPECT_LT(rss, rss0) << k.why << ": the best point is kept";
  }
}

TEST(Controls, ArgumentsOverrideTheDefaultsOnlyInTheirRanges) {
  const double eps = std::ldexp(1.0, -52);
  const double xctol_default = std::sqrt(0.999 * eps);
  struct Case {
    const char* why;
    int mit;
    Controls ctl;
    int mxiter, mxfcal;
    double rfctol, xctol, lmax0;
    int dtype;
  };
  auto C = [](double stopss, double stopp, double delta, double scale1) {
    Controls c;
    c.stopss = stopss;
    c.stopp = stopp;
    c.delta = delta;
    c.scale = {scale1, 5.0};
    return c;
  };
  const Case cases[] = {
      {"MIT = 0: 21 iterations, 42 evaluations", 0, C(0, -1, 0, 0), 21, 42, 1e-10,
       xctol_default, 100.0, 1},
      {"MIT = 7", 7, C(0, -1, 0, 0), 7, 14, 1e-10, xctol_default, 100.0, 1},
      {"STOPSS = 0.5 is above 0.1: ignored", 0, C(0.5, -1, 0, 0), 21, 42, 1e-10, xctol_default,
       100.0, 1},
      {"STOPSS = 1e-20 is below eps: ignored", 0, C(1e-20, -1, 0, 0), 21, 42, 1e-10,
       xctol_default, 100.0, 1},
      {"STOPSS = 0.1 (single-precision 0.1 widened) is used", 0, C(0.1, -1, 0, 0), 21, 42, 0.1,
       xctol_default, 100.0, 1},
      {"STOPP = 2 ignored", 0, C(0, 2, 0, 0), 21, 42, 1e-10, xctol_default, 100.0, 1},
      {"STOPP = 0 used", 0, C(0, 0, 0, 0), 21, 42, 1e-10, 0.0, 100.0, 1},
      {"DELTA = 0.5", 0, C(0, -1, 0.5, 0), 21, 42, 1e-10, xctol_default, 0.5, 1},
      {"SCALE(1) = 0 with SCALE(2) = 5: automatic scaling", 0, C(0, -1, 0, 0), 21, 42, 1e-10,
       xctol_default, 100.0, 1},
      {"SCALE(1) > 0: D is kept", 0, C(0, -1, 0, 2.0), 21, 42, 1e-10, xctol_default, 100.0, 0},
  };
  auto expo = [](const double* b, const double* x, int n, double* f) {
    for (int i = 0; i < n; ++i) f[i] = b[0] * std::exp(-b[1] * x[i]);
  };
  std::vector<double> ye = {8.2, 6.6, 5.5, 4.4, 3.7, 3.0};
  for (const Case& k : cases) {
    fit(X6, ye, std::vector<double>(6, 1.0), {5.0, 0.05}, expo, k.mit, 1, {-1}, k.ctl);
    EXPECT_EQ(g_cap.st.mxiter, k.mxiter) << k.why;
    EXPECT_EQ(g_cap.st.mxfcal, k.mxfcal) << k.why;
    EXPECT_EQ(g_cap.st.rfctol, k.rfctol) << k.why;
    EXPECT_EQ(g_cap.st.xctol, k.xctol) << k.why;
    EXPECT_EQ(g_cap.st.lmax0, k.lmax0) << k.why;
    EXPECT_EQ(g_cap.st.dtype, k.dtype) << k.why;
    EXPECT_EQ(g_cap.st.afctol, std::numeric_limits<double>::min()) << k.why;
  }
  // The covariance choice from IVAPRX, always the function-value (negative) form.
  const int ivaprx[] = {1, 4, 0, -3, 9, 2, 5, 3, 6};
  const int covreq[] = {-3, -3, -3, -3, -3, -2, -2, -1, -1};
  for (int k = 0; k < 9; ++k) {
    fit(X6, ye, std::vector<double>(6, 1.0), {5.0, 0.05}, expo, 0, ivaprx[k]);
    EXPECT_EQ(g_cap.st.covreq, covreq[k]) << "IVAPRX " << ivaprx[k];
  }
}

TEST(Convergence, UnusableModelValuesNeverStopTheProgram) {
  // Infinite values at the start: the sum of squares cannot be formed, stop 13, ERRCHK 1 and
  // the call-form text.
  auto inf = [](const double*, const double*, int n, double* f) {
    for (int i = 0; i < n; ++i) f[i] = std::numeric_limits<double>::infinity();
  };
  Fit a = fit(X6, Y6, std::vector<double>(6, 1.0), {1.0, 1.0}, inf);
  EXPECT_EQ(g_cap.st.stop, 13);
  EXPECT_EQ(a.errchk, 1);
  EXPECT_NE(a.report.find(" THE CORRECT FORM OF THE CALL STATEMENT IS"), std::string::npos);

  // NaN everywhere except at the starting values: the derivative matrix cannot be formed.
  auto nan_off_start = [](const double* b, const double* x, int n, double* f) {
    bool start = (b[0] == 1.0 && b[1] == 1.0);
    for (int i = 0; i < n; ++i)
      f[i] = start ? b[0] + b[1] * x[i] : std::numeric_limits<double>::quiet_NaN();
  };
  Fit b = fit(X6, Y6, std::vector<double>(6, 1.0), {1.0, 1.0}, nan_off_start);
  EXPECT_EQ(g_cap.st.stop, 15);
  EXPECT_EQ(b.errchk, 1);

  // NaN in a region of the parameters the first step enters: those trial points are unusable
  // (like too large residuals), the step shrinks and the fit still reaches the minimum.
  int nan_calls = 0;
  auto nan_region = [&](const double* b, const double* x, int n, double* f) {
    bool bad = b[1] > 2.5;
    if (bad) ++nan_calls;
    for (int i = 0; i < n; ++i)
      f[i] = bad ? std::numeric_limits<double>::quiet_NaN() : b[0] + b[1] * x[i];
  };
  std::vector<double> ysteep(6);
  for (int i = 0; i < 6; ++i) ysteep[i] = 1.0 + 2.4 * X6[i] + ((i % 2) ? 0.05 : -0.05);
  Fit c = fit(X6, ysteep, std::vector<double>(6, 1.0), {40.0, -3.0}, nan_region);
  LineRef ref = line_ref(X6, ysteep);
  EXPECT_EQ(c.errchk, 0);
  EXPECT_NEAR(c.par[1], ref.b1, 1e-6);
}

TEST(Covariance, VariantsAgreeWithHandComputedMatrixForALinearModel) {
  LineRef ref = line_ref(X6, Y6);
  // For a linear model f is quadratic, H = J^T J, and all three forms equal sigma^2 (X^T X)^-1.
  struct Case { int ivaprx; int covtype; double tol; const char* why; };
  const Case cases[] = {
      {1, 1, 1e-7, "(J^T J)^-1"},  {0, 1, 1e-7, "IVAPRX <= 1"}, {9, 1, 1e-7, "IVAPRX >= 7"},
      {4, 1, 1e-7, "IVAPRX 4"},    {2, 2, 1e-4, "H^-1"},        {5, 2, 1e-4, "H^-1 (5)"},
      {3, 3, 1e-4, "H^-1 J^T J H^-1"}, {6, 3, 1e-4, "H^-1 J^T J H^-1 (6)"},
  };
  for (const Case& k : cases) {
    fit(X6, Y6, std::vector<double>(6, 1.0), {1.0, 1.0}, line, 0, k.ivaprx);
    ASSERT_EQ(g_cap.vcv.size(), 3u) << k.why;
    EXPECT_EQ(g_cap.st.covtype, k.covtype) << k.why;
    const double want[3] = {ref.s2 * ref.c00, ref.s2 * ref.c10, ref.s2 * ref.c11};
    for (int t = 0; t < 3; ++t)
      EXPECT_NEAR(g_cap.vcv[t], want[t], k.tol * std::fabs(want[t])) << k.why << " entry " << t;
  }
}

TEST(Covariance, HessianVariantsCostFourteenEvaluationsForFourParameters) {
  // Cubic polynomial, p = 4: p(p+3)/2 = 14 difference points for H.
  std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7}, y = {1.0, 2.2, 2.9, 4.4, 5.1, 6.3, 6.8, 8.4};
  auto cubic = [](const double* b, const double* xx, int n, double* f) {
    for (int i = 0; i < n; ++i) f[i] = b[0] + xx[i] * (b[1] + xx[i] * (b[2] + xx[i] * b[3]));
  };
  std::vector<double> w(8, 1.0), s = {0.5, 0.5, 0.5, 0.5};
  int c1 = fit(x, y, w, s, cubic, 0, 1).calls;
  int nf1 = g_cap.st.nfcov;
  int c2 = fit(x, y, w, s, cubic, 0, 2).calls;
  int nf2 = g_cap.st.nfcov;
  int c3 = fit(x, y, w, s, cubic, 0, 3).calls;
  EXPECT_EQ(nf1, 0);
  EXPECT_EQ(nf2, 14);
  EXPECT_EQ(c2 - c1, 14);
  EXPECT_EQ(c3 - c1, 14);
}

TEST(Covariance, ZeroWeightsRescaleToTheNonzeroObservations) {
  // N = 10, p = 3 with two zero weights: NDF = 5; the covariance equals that of the fit to the
  // eight weighted observations alone.
  std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<double> y = {2.1, 3.9, 7.2, 11.8, 18.1, 26.2, 35.7, 47.1, 60.0, 74.2};
  auto quad = [](const double* b, const double* xx, int n, double* f) {
    for (int i = 0; i < n; ++i) f[i] = b[0] + b[1] * xx[i] + b[2] * xx[i] * xx[i];
  };
  std::vector<double> w(10, 1.0);
  w[3] = 0.0;
  w[7] = 0.0;
  Fit a = fit(x, y, w, {1, 1, 1}, quad);
  std::vector<double> va = g_cap.vcv;
  EXPECT_EQ(g_cap.st.ndf, 5);
  EXPECT_EQ(g_cap.st.nnzw, 8);
  std::vector<double> x8, y8;
  for (int i = 0; i < 10; ++i)
    if (w[i] != 0.0) { x8.push_back(x[i]); y8.push_back(y[i]); }
  Fit b = fit(x8, y8, std::vector<double>(8, 1.0), {1, 1, 1}, quad);
  ASSERT_EQ(va.size(), 6u);
  ASSERT_EQ(g_cap.vcv.size(), 6u);
  for (int t = 0; t < 6; ++t) EXPECT_NEAR(va[t], g_cap.vcv[t], 1e-6 * std::fabs(g_cap.vcv[t]));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.par[k], b.par[k], 1e-7 * (1 + std::fabs(b.par[k])));
}

// Reverse communication stepped by hand: the marker values of an invalid trial vector give a
// large but finite f, so the step counts as no decrease, x returns to x0 and the step is
// recomputed with a radius cut by Fletcher's factor (at least RDFCMN times the step length).
TEST(ReverseCommunication, MarkerValuesShrinkTheStepInsteadOfStopping) {
  using namespace leastsq;
  const int n = 6, p = 2;
  std::vector<int> iv(nl_liv(p), 0);
  std::vector<double> v(nl_lv(p, n), 0.0), jac(n * p), r(n), x = {0.0, 0.0};
  VLayout L = nl_layout(p, n);
  double* d = v.data() + L.d;
  DFAULT(iv.data(), v.data());
  iv[IV_COVREQ] = -3;
  auto resid = [&](bool marker) {
    for (int i = 0; i < n; ++i) r[i] = Y6[i] - (marker ? -9999999.99 : x[0] + x[1] * X6[i]);
  };
  resid(false);
  for (int i = 0; i < n; ++i) {
    jac[i] = -1.0;
    jac[i + n] = -X6[i];
  }
  NL2ITR(d, iv.data(), jac.data(), n, n, p, r.data(), v.data(), x.data());
  ASSERT_EQ(iv[IV_REQ], 1);
  double first_len = v[V_DSTNRM];
  resid(true);
  NL2ITR(d, iv.data(), jac.data(), n, n, p, r.data(), v.data(), x.data());
  ASSERT_EQ(iv[IV_REQ], 1) << "an invalid trial vector must not stop the fit";
  double ratio = v[V_RADIUS] / first_len;
  EXPECT_GE(ratio, 0.1 - 1e-12);
  EXPECT_LE(ratio, 0.5);
  EXPECT_LE(v[V_DSTNRM], (1.0 + v[V_PHMXFC]) * v[V_RADIUS] * (1 + 1e-12));
  // Answer truthfully from now on: the fit reaches the least-squares line.
  for (int guard = 0; guard < 200 && iv[IV_REQ] <= 2; ++guard) {
    if (iv[IV_REQ] == 1) resid(false);
    NL2ITR(d, iv.data(), jac.data(), n, n, p, r.data(), v.data(), x.data());
    if (iv[IV_REQ] == 2) {
      resid(false);   // J is constant for the line
      for (int i = 0; i < n; ++i) { jac[i] = -1.0; jac[i + n] = -X6[i]; }
    }
  }
  LineRef ref = line_ref(X6, Y6);
  EXPECT_GE(iv[IV_REQ], 3);
  EXPECT_LE(iv[IV_REQ], 6);
  EXPECT_NEAR(x[0], ref.b0, 1e-7);
  EXPECT_NEAR(x[1], ref.b1, 1e-7);
}

}  // namespace
