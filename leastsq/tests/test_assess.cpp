// The step assessment on states built by hand and on fits answered by hand through the
// reverse communication: which code the assessment gives, which point the iteration keeps,
// and what a convergence stop leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "leastsq/iteration.hpp"
#include "leastsq/slots.hpp"

namespace {

using namespace leastsq;

// IV and V of p parameters and n observations with the defaults, the scale vector at 1.
struct State {
  int p, n;
  std::vector<int> iv;
  std::vector<double> v, step, best, x, x0;
  VLayout L;
  State(int pp, int nn)
      : p(pp), n(nn), iv(nl_liv(pp), 0), v(nl_lv(pp, nn), 0.0), step(pp, 0.0),
        best(pp, 0.0), x(pp, 0.0), x0(pp, 0.0), L(nl_layout(pp, nn)) {
    DFAULT(iv.data(), v.data());
    for (int k = 0; k < p; ++k) v[L.d + k] = 1.0;
    iv[IV_STGLIM] = 2;
    iv[IV_MODEL] = 1;
    iv[IV_MLSTGD] = 1;
  }
  void assess() {
    ASSESS(v.data() + L.d, iv.data(), p, step.data(), best.data(), v.data(), x.data(),
           x0.data());
  }
};

// A recomputed step (entry codes 1 and 2, and the same codes taken up again after an oversize
// sequence) whose residuals are too large has no usable f: the assessment must shrink the step
// by DECFAC, never judge it by the f left from an earlier trial.
TEST(Assessment, TooBigResidualsOfARecomputedStepShrinkTheStep) {
  struct Case {
    const char* why;
    int entry;       // assessment code on entry
    int stage;       // stage on entry
  };
  const Case cases[] = {
      {"step recomputed with a smaller radius (code 1)", 1, 1},
      {"step recomputed with the other model (code 2)", 2, 1},
  };
  for (const Case& k : cases) {
    State s(1, 1);
    s.iv[IV_IRC] = k.entry;
    s.iv[IV_STAGE] = k.stage;
    s.iv[IV_RADINC] = 0;
    s.iv[IV_TOOBIG] = 1;
    // f of the earlier trial (a good decrease) is still in V(10).
    s.v[V_F0] = 1.0;
    s.v[V_F] = 0.5;
    s.v[V_FLSTGD] = 1.0;
    s.v[V_PREDUC] = 0.6;
    s.v[V_GTSTEP] = -1.0;
    s.v[V_DSTNRM] = 0.5;
    s.x0[0] = 0.0;
    s.step[0] = 0.5;
    s.x[0] = 0.5;
    s.assess();
    EXPECT_EQ(s.iv[IV_IRC], 5) << k.why;
    EXPECT_EQ(s.v[V_RADFAC], s.v[V_DECFAC]) << k.why;
    EXPECT_EQ(s.iv[IV_RADINC], -1) << k.why;
    EXPECT_LE(s.iv[IV_STAGE], 0) << k.why << ": an oversize sequence is under way";
    EXPECT_EQ(s.iv[IV_XIRC], k.entry) << k.why << ": the code is taken up later";
    EXPECT_EQ(s.v[V_FLSTGD], 1.0) << k.why << ": the unusable step is not the best one";

    // The smaller step has usable residuals: the remembered code is taken up and the new f
    // judged.  Code 1 with the model of the best step ends the model changes (stage limit).
    s.iv[IV_IRC] = 5;
    s.iv[IV_TOOBIG] = 0;
    s.v[V_F] = 0.7;
    s.v[V_PREDUC] = 0.35;
    s.v[V_DSTNRM] = 0.25;
    s.step[0] = 0.25;
    s.x[0] = 0.25;
    s.assess();
    EXPECT_EQ(s.iv[IV_STAGE], 2) << k.why;
    EXPECT_DOUBLE_EQ(s.v[V_FDIF], 0.3) << k.why << ": the new f is the one judged";
    EXPECT_EQ(s.iv[IV_IRC], 3) << k.why << ": a good decrease after a radius decrease";
  }
}

// The same fault seen from the whole iteration, answered by hand on a straight line: the first
// trial point gives a trivial decrease, the next new point residuals that are too large, and
// every later new point a decrease slightly smaller than the first.  The answers are a function
// of the point: a point asked for again gets its first answer again (a recomputed step that
// the smaller radius does not constrain is the same step).  The point whose residuals were
// unusable must never be accepted (the derivative matrix must never be requested there).
TEST(Assessment, UnusableTrialPointIsNeverAccepted) {
  const int n = 4, p = 2;
  const double X[n] = {1, 2, 3, 4};
  const double Y[n] = {3, 5, 7, 9};
  std::vector<int> iv(nl_liv(p), 0);
  std::vector<double> v(nl_lv(p, n), 0.0), jac(n * p), r(n), x = {1.0, 1.0};
  VLayout L = nl_layout(p, n);
  double* d = v.data() + L.d;
  DFAULT(iv.data(), v.data());
  iv[IV_COVREQ] = -3;
  iv[IV_COVPRT] = 0;
  // A first radius of 1/1.1 against a Gauss-Newton step of scaled length sqrt(30): every step
  // is constrained, so the step recomputed after the trivial decrease is a new, shorter one.
  v[V_LMAX0] = 1.0;
  double f0 = 0.0;
  for (int i = 0; i < n; ++i) {
    r[i] = Y[i] - 1.0 - X[i];
    f0 += 0.5 * r[i] * r[i];
    jac[i] = -1.0;
    jac[i + n] = -X[i];
  }
  std::vector<double> r0 = r;
  // Answers by point: factor of r0, 0 for "beyond RLIMIT".  Trial 1: a decrease of a relative
  // 2e-9, far below TUNER2 times the predicted one; trial 2: residuals beyond RLIMIT; later
  // trials: below f0 but above trial 1.
  struct Answer {
    double x0, x1, factor;
  };
  std::vector<Answer> answered;
  const double by_order[3] = {1.0 - 1e-9, 0.0, 1.0 - 1e-10};
  std::vector<double> xbad;
  auto answer = [&] {
    double factor = -1.0;
    for (const Answer& a : answered)
      if (a.x0 == x[0] && a.x1 == x[1]) factor = a.factor;
    if (factor < 0.0) {
      factor = by_order[std::min<int>((int)answered.size(), 2)];
      answered.push_back({x[0], x[1], factor});
      if (factor == 0.0) xbad = x;
    }
    for (int i = 0; i < n; ++i) r[i] = (factor == 0.0) ? 1e200 : r0[i] * factor;
    NL2ITR(d, iv.data(), jac.data(), n, n, p, r.data(), v.data(), x.data());
  };
  NL2ITR(d, iv.data(), jac.data(), n, n, p, r.data(), v.data(), x.data());
  ASSERT_EQ(iv[IV_REQ], 1);
  answer();
  ASSERT_EQ(iv[IV_IRC], 1) << "a trivial decrease recomputes the step";
  answer();
  ASSERT_EQ(answered.size(), 2u) << "the step recomputed after code 1 must be a new point";
  ASSERT_EQ(iv[IV_REQ], 1) << "an unusable trial point must not stop the fit";
  for (int guard = 0; guard < 200 && iv[IV_REQ] == 1; ++guard) answer();
  ASSERT_EQ(iv[IV_REQ], 2) << "a point with a decrease is accepted in the end";
  EXPECT_GT(answered.size(), 2u) << "no trial after the unusable one";
  EXPECT_FALSE(x[0] == xbad[0] && x[1] == xbad[1])
      << "accepted the point whose residuals were too large";
  EXPECT_LT(v[V_F0], f0);
}

// Straight line y = 1 + 2t at t = 1..4 answered by hand through the reverse communication
// from x = (1, 1): D from the column norms is (2, sqrt(30)), so the Gauss-Newton step (0, 1)
// has ||D s|| = sqrt(30) = 5.48, well inside the first radius LMAX0 / 1.1 = 90.9 when
// LMAX0 = 100 (unconstrained, V(5) = 0), and far outside it when LMAX0 = 1 (constrained, in
// the band 0.9 to 1.1 times 1/1.1).
struct LineByHand {
  enum Reply { TEN_TIMES, TOO_BIG, EXACT };
  static const int n = 4, p = 2;
  std::vector<int> iv;
  std::vector<double> v, jac, r, r0, x;
  double* d;
  explicit LineByHand(double lmax0)
      : iv(nl_liv(p), 0), v(nl_lv(p, n), 0.0), jac(n * p), r(n), x{1.0, 1.0} {
    d = v.data() + nl_layout(p, n).d;
    DFAULT(iv.data(), v.data());
    iv[IV_COVREQ] = -3;
    iv[IV_COVPRT] = 0;
    v[V_LMAX0] = lmax0;
    resid();
    r0 = r;
    for (int i = 0; i < n; ++i) {
      jac[i] = -1.0;
      jac[i + n] = -(i + 1.0);
    }
  }
  void resid() {
    for (int i = 0; i < n; ++i) r[i] = (3.0 + 2.0 * i) - x[0] - x[1] * (i + 1.0);
  }
  // Residuals of the requested trial point: ten times those of the start (f goes up),
  // beyond RLIMIT, or the exact ones.
  void answer(Reply reply) {
    if (reply == TEN_TIMES) {
      for (int i = 0; i < n; ++i) r[i] = 10.0 * r0[i];
    } else if (reply == TOO_BIG) {
      for (int i = 0; i < n; ++i) r[i] = 1e200;
    } else {
      resid();
    }
  }
  void call() { NL2ITR(d, iv.data(), jac.data(), n, n, p, r.data(), v.data(), x.data()); }
};

// A step recomputed in the same iteration (codes 1 and 5) gets the radius factor times the
// trust radius when the step just tried was limited by the radius; an unconstrained step
// shorter than the radius gets the factor times its own length ||D s||.
TEST(Assessment, RecomputedStepScalesTheTrustRadius) {
  struct Case {
    const char* why;
    double lmax0;
    LineByHand::Reply reply;
    bool constrained;  // the step tried was limited by the radius
    int irc;           // assessment code
    double radfac;     // radius factor expected, 0 when only the rule is checked
  };
  const Case cases[] = {
      {"f above f0: Fletcher's decrease, code 1", 100.0, LineByHand::TEN_TIMES, false, 1, 0.0},
      {"residuals beyond RLIMIT: DECFAC, code 5", 100.0, LineByHand::TOO_BIG, false, 5, 0.5},
      {"good decrease of a constrained step: RDFCMX, code 5", 1.0, LineByHand::EXACT, true, 5,
       4.0},
  };
  for (const Case& k : cases) {
    LineByHand h(k.lmax0);
    h.call();
    ASSERT_EQ(h.iv[IV_REQ], 1) << k.why;
    const double radius = h.v[V_RADIUS];
    const double tried = h.v[V_DSTNRM];
    ASSERT_DOUBLE_EQ(radius, k.lmax0 / 1.1) << k.why;
    ASSERT_GT(std::fabs(tried - radius), 1e-6 * radius)
        << k.why << ": the case must tell the radius from the length of the step";
    if (k.constrained) {
      ASSERT_NE(h.v[V_STPPAR], 0.0) << k.why;
      ASSERT_GT(tried, radius) << k.why << ": the rule must differ from the one of a short step";
    } else {
      ASSERT_EQ(h.v[V_STPPAR], 0.0) << k.why;
      ASSERT_DOUBLE_EQ(tried, std::sqrt(30.0)) << k.why;
      ASSERT_LT(tried, radius) << k.why;
    }
    h.answer(k.reply);
    h.call();
    ASSERT_EQ(h.iv[IV_REQ], 1) << k.why << ": the step is recomputed and f requested";
    EXPECT_EQ(h.iv[IV_IRC], k.irc) << k.why;
    if (k.radfac > 0.0) {
      EXPECT_EQ(h.v[V_RADFAC], k.radfac) << k.why;
    }
    EXPECT_DOUBLE_EQ(h.v[V_RADIUS], h.v[V_RADFAC] * (k.constrained ? radius : tried)) << k.why;
    // The recomputed step lies in the band of the new radius or is the unconstrained minimiser.
    double dst = h.v[V_DSTNRM], rad = h.v[V_RADIUS];
    bool in_band = dst >= 0.9 * rad * (1 - 1e-12) && dst <= 1.1 * rad * (1 + 1e-12);
    bool minimiser = h.v[V_STPPAR] == 0.0 && dst <= 1.1 * rad;
    EXPECT_TRUE(in_band || minimiser) << k.why << ": ||D s|| " << dst << ", radius " << rad;
  }
}

// A rejected unconstrained step well inside the radius (f went up, or the residuals were
// unusable): a radius shrunk from the radius itself would still hold the same minimiser, and
// the identical trial point would be evaluated again.  Each rejection must instead lead to a
// different, shorter step, over several rejections in a row.
TEST(Assessment, RejectedUnconstrainedStepIsNotEvaluatedAgain) {
  const LineByHand::Reply replies[] = {LineByHand::TEN_TIMES, LineByHand::TOO_BIG};
  for (LineByHand::Reply reply : replies) {
    LineByHand h(100.0);
    h.call();
    ASSERT_EQ(h.iv[IV_REQ], 1);
    ASSERT_EQ(h.v[V_STPPAR], 0.0) << "the first step must be the unconstrained minimiser";
    for (int round = 0; round < 3; ++round) {
      const std::vector<double> tried = h.x;
      const double length = h.v[V_DSTNRM];
      const int evals = h.iv[IV_NFCALL];
      h.answer(reply);
      h.call();
      ASSERT_EQ(h.iv[IV_REQ], 1) << "reply " << reply << ", round " << round;
      EXPECT_EQ(h.iv[IV_NFCALL], evals + 1);
      double moved = std::max(std::fabs(h.x[0] - tried[0]), std::fabs(h.x[1] - tried[1]));
      EXPECT_GT(moved, 1e-3) << "reply " << reply << ", round " << round
                             << ": the same trial point is requested again";
      EXPECT_LT(h.v[V_DSTNRM], 0.6 * length) << "reply " << reply << ", round " << round;
    }
  }
}

// Singular convergence test with a step not longer than LMAX0: it goes on only when the
// Gauss-Newton step length V(3) is unknown (< 0) or more than twice LMAX0; a known length of
// 0 ends it with the code the assessment had reached.
TEST(Assessment, SingularConvergenceTestStopsForAZeroGaussNewtonStep) {
  struct Case {
    const char* why;
    double dst0;
    int irc;
  };
  const Case cases[] = {
      {"V(3) = 0: the Gauss-Newton step is known and short", 0.0, 12},
      {"V(3) = 1 <= 2 LMAX0", 1.0, 12},
      {"V(3) unknown: the step of length LMAX0 is computed (code 6)", -1.0, 6},
      {"V(3) = 300 > 2 LMAX0: the step of length LMAX0 is computed (code 6)", 300.0, 6},
  };
  for (const Case& k : cases) {
    State s(1, 1);
    s.iv[IV_IRC] = 12;   // straight to the convergence tests
    s.v[V_F] = 1.0;
    s.v[V_F0] = 1.0;
    s.v[V_FDIF] = 0.0;
    s.v[V_PREDUC] = 0.0;   // below RFCTOL |f0| = 1e-10
    s.v[V_NREDUC] = 1.0;   // no relative function convergence
    s.v[V_STPPAR] = 1.0;   // no X-convergence
    s.v[V_DSTNRM] = 0.5;
    s.v[V_DST0] = k.dst0;
    s.assess();
    EXPECT_EQ(s.iv[IV_IRC], k.irc) << k.why;
  }
}

// A convergence stop after a step that decreased f asks for J at the new point once more, but
// begins no iteration: the scale vector D stays that of the last iteration, and the
// difference steps of the covariance Hessian are DLTFDC max(1/D(i), |x(i)|) with that D.
// The fit is exp(b t) to data answered by hand; the J given with the stop is scaled by 2 so
// that an update of D from it would show.
TEST(Assessment, ConvergenceStopKeepsTheScaleOfTheLastIteration) {
  const int n = 8, p = 1;
  double t[n], y[n];
  for (int i = 0; i < n; ++i) {
    t[i] = i + 1;
    y[i] = std::exp(0.01 * t[i]) + ((i % 2) ? 0.01 : -0.01);
  }
  std::vector<int> iv(nl_liv(p), 0);
  std::vector<double> v(nl_lv(p, n), 0.0), jac(n * p), r(n), x = {0.3};
  VLayout L = nl_layout(p, n);
  double* d = v.data() + L.d;
  DFAULT(iv.data(), v.data());
  iv[IV_COVREQ] = -2;   // H^-1 from function values
  iv[IV_COVPRT] = 0;
  auto resid = [&] {
    for (int i = 0; i < n; ++i) r[i] = y[i] - std::exp(x[0] * t[i]);
  };
  auto jset = [&](double s) {
    for (int i = 0; i < n; ++i) jac[i] = -s * t[i] * std::exp(x[0] * t[i]);
  };
  resid();
  jset(1.0);
  NL2ITR(d, iv.data(), jac.data(), n, n, p, r.data(), v.data(), x.data());
  bool stop_seen = false;
  for (int guard = 0; guard < 100 && iv[IV_REQ] <= 2; ++guard) {
    resid();
    if (iv[IV_REQ] == 2 && iv[IV_CNVCOD] != 0) {
      stop_seen = true;
      double d_last = d[0];
      double xs = x[0];
      jset(2.0);
      NL2ITR(d, iv.data(), jac.data(), n, n, p, r.data(), v.data(), x.data());
      EXPECT_EQ(d[0], d_last) << "D was updated from the J of the stop";
      ASSERT_EQ(iv[IV_REQ], 1) << "the first difference point of the covariance";
      double h = v[V_DLTFDC] * std::fmax(1.0 / d_last, std::fabs(xs));
      EXPECT_NEAR(x[0] - xs, h, 1e-9 * h);   // x = xs + h, rounded
      break;
    }
    if (iv[IV_REQ] == 2) jset(1.0);
    NL2ITR(d, iv.data(), jac.data(), n, n, p, r.data(), v.data(), x.data());
  }
  ASSERT_TRUE(stop_seen) << "the fit must stop after a step that decreased f";
}

}  // namespace
