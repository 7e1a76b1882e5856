// The transport solver against mathematics: grid factors by hand, invariance of a uniform state,
// the steady state against the analytic solution of the steady advection-dispersion-decay
// equation, continuous injection against the Ogata-Banks solution, mass conservation of a pulse,
// and the reaction terms of a step.
#include <gtest/gtest.h>

#include <cmath>

#include "model/solver.hpp"
#include "model/state.hpp"
#include "model/tests/solver_fixture.hpp"

namespace {

using namespace kavo;
using kavo_test::build_stream;
using kavo_test::set_boundary;
using kavo_test::start_run;
using kavo_test::Stream;

// worst = max(worst, dev), keeping a not-a-number deviation so that the check fails.
void keep_worst(double& worst, double dev) {
  if (!(dev <= worst)) worst = dev;
}

// ---- grid factors ---------------------------------------------------------------------------------

TEST(SolverGrid, FactorsMatchHandCalculation) {
  // Three segments of 10 at XSTART = 0 (values by hand: centres 5, 15, 25; sums 20; products
  // 200; equal weights 1/2; no advection correction).
  const Stream s{3, nullptr, 10.0, 1.0, 2.0, 0.5, 1.0, 1e-3, 1.0, 0};
  build_stream(s, 1.0);
  preproc();
  EXPECT_DOUBLE_EQ(kavod.XSEG[1], 5.0);
  EXPECT_DOUBLE_EQ(kavod.XSEG[2], 15.0);
  EXPECT_DOUBLE_EQ(kavod.XSEG[3], 25.0);
  EXPECT_DOUBLE_EQ(kavo1.SDXN[1], 20.0);
  EXPECT_DOUBLE_EQ(kavo1.PDXN[1], 200.0);
  EXPECT_DOUBLE_EQ(kavo1.WNEXT[1], 0.5);
  EXPECT_DOUBLE_EQ(kavo1.WOWN[1], 0.5);
  EXPECT_DOUBLE_EQ(kavo1.ADVD[2], 0.0);
  EXPECT_DOUBLE_EQ(kavo1.SDXP[3], 20.0);
  EXPECT_DOUBLE_EQ(kavo1.PDXP[3], 200.0);
  EXPECT_DOUBLE_EQ(kavo1.RDTSEC, 1.0 / 3600.0);  // DT = 1 hour
  EXPECT_DOUBLE_EQ(kavo1.DFACE[3], 1.0);          // last face: the last segment's coefficient

  // Lengths 10, 30, 40 with different coefficients: the face between 1 and 2 lies 5 from
  // centre 1 and 15 from centre 2, so it takes 3/4 of segment 1 and 1/4 of segment 2.
  // ADVD(2) = (40/70 - 10/40)*0.5/30 by hand.
  const double len[] = {10.0, 30.0, 40.0};
  const Stream m{3, len, 0.0, 1.0, 2.0, 0.5, 1.0, 1e-3, 1.0, 0};
  build_stream(m, 1.0);
  kavod.DCOEF[1] = 4.0;
  kavod.DCOEF[2] = 8.0;
  kavo1.ACHAN[1] = 2.0;
  kavo1.ACHAN[2] = 6.0;
  preproc();
  EXPECT_DOUBLE_EQ(kavo1.DFACE[1], 0.75 * 4.0 + 0.25 * 8.0);
  EXPECT_DOUBLE_EQ(kavo1.AFACE[1], 0.75 * 2.0 + 0.25 * 6.0);
  EXPECT_DOUBLE_EQ(kavo1.ADVD[2], (40.0 / 70.0 - 10.0 / 40.0) * 0.5 / 30.0);
  EXPECT_DOUBLE_EQ(kavod.XSEG[3], 5.0 + 20.0 + 35.0);
  EXPECT_DOUBLE_EQ(kavo1.DFACE[3], 1.0);  // the last face: segment 3's own values, not those
  EXPECT_DOUBLE_EQ(kavo1.AFACE[3], 2.0);  // of segment 2 (8 and 6)
}

TEST(SolverGrid, NoExchangeLeavesNoStorageTerms) {
  // alpha = 0: the exchange factor and the storage share of DIAG and CEXPL vanish, CSEXPL = 0,
  // and without lateral inflow LATSRC = 0.
  const Stream s{5, nullptr, 10.0, 1.0, 2.0, 0.5, 1.0, 0.0, 0.1, 0};
  build_stream(s, 1.0);
  preproc();
  const double r = kavo1.RDTSEC;
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(kavo1.EXDT[i], 0.0) << i;
    EXPECT_EQ(kavo1.CSEXPL[1][i], 0.0) << i;
    EXPECT_EQ(kavo1.LATSRC[1][i], 0.0) << i;
    EXPECT_DOUBLE_EQ(kavo1.CEXPL[1][i], r - kavo1.CIMPL[1][i]) << i;
  }
  EXPECT_DOUBLE_EQ(kavo1.FACD[1][1], kavo1.CIMPL[1][1] + r);
}

// ---- steady state ---------------------------------------------------------------------------------

const double kUneven[] = {3.0, 7.0, 12.0, 5.0, 20.0, 1.5, 9.0, 30.0, 4.0, 11.0, 2.0, 25.0};

TEST(SolverSteady, UniformProfileAndStorageRules) {
  // No lateral inflow, no reactions, DSCOND = 0: the steady profile equals the boundary value on
  // any grid.  Storage zone: b where alpha > 0; 0 where alpha = 0 and no storage sorption;
  // mu*B/(mu + lambda_s) where alpha = 0 and mu > 0 (the storage zone relaxes to its background
  // and decays).  Sorbed concentration: KD*C.
  const Stream s{12, kUneven, 0.0, 3.0, 2.0, 0.8, 1.5, 2e-4, 0.0, 0};
  build_stream(s, 7.0);
  kavo1.ALPHA[4] = 0.0;                       // no exchange, no storage sorption
  kavo1.ALPHA[9] = 0.0;                       // no exchange, storage sorption towards 2
  kavo1.SORBSZ[9][1] = 3e-4;
  kavo1.DECAYSZ[9][1] = 1e-4;
  kavo1.CSZBKG[9][1] = 2.0;
  for (int i = 1; i <= 12; ++i) kavo1.KD[i][1] = 0.25 * i;
  start_run();
  for (int i = 1; i <= 12; ++i) {
    EXPECT_NEAR(kavo1.CCH[1][i], 7.0, 1e-12) << i;
    EXPECT_DOUBLE_EQ(kavo1.CSED[1][i], kavo1.CCH[1][i] * 0.25 * i) << i;
    if (i == 4)
      EXPECT_EQ(kavo1.CSZ[1][i], 0.0);
    else if (i == 9)
      EXPECT_DOUBLE_EQ(kavo1.CSZ[1][i], 3e-4 * 2.0 / (3e-4 + 1e-4));
    else
      EXPECT_NEAR(kavo1.CSZ[1][i], 7.0, 1e-12) << i;
  }
}

// Steady solution of D C'' - u C' - k C = 0 on 0 < x < L with C(0) = b, C'(L) = 0, written
// without overflowing exponentials.
double analytic_decay(double x, double len, double u, double d, double k, double b) {
  const double root = std::sqrt(u * u + 4.0 * d * k);
  const double r1 = (u + root) / (2.0 * d);
  const double r2 = (u - root) / (2.0 * d);
  const double c2 = b / (1.0 - (r2 / r1) * std::exp((r2 - r1) * len));
  return c2 * (std::exp(r2 * x) - (r2 / r1) * std::exp(r2 * len + r1 * (x - len)));
}

TEST(SolverSteady, DecayProfileConvergesToAnalyticSolution) {
  // A 200 m reach, u = Q/A = 0.5 m/s, D = 2 m^2/s.  First-order loss in the channel, and loss
  // through exchange with a decaying storage zone, which at equilibrium acts as the channel rate
  // alpha*lambda_s*As/(alpha*A + lambda_s*As).  Halving the segments must cut the largest error
  // by about four (second order; the coarse grids converge a little slower), and the finest
  // grid (160 segments of 1.25 m) must be close.
  struct Case {
    double lambda, lambda_s, alpha;
    const char* why;
  };
  const Case cases[] = {
      {1e-3, 0.0, 0.0, "channel decay only"},
      {0.0, 2e-3, 1e-3, "decay in the storage zone only"},
      {5e-4, 1e-3, 5e-3, "both"},
  };
  const double len = 200.0, q = 1.0, a = 2.0, as = 1.0, d = 2.0, b = 3.0;
  for (const Case& c : cases) {
    const double keff = c.lambda + (c.alpha == 0.0 ? 0.0
                                                   : c.alpha * c.lambda_s * as /
                                                         (c.alpha * a + c.lambda_s * as));
    double err[4];
    int n = 20;
    for (int level = 0; level < 4; ++level, n *= 2) {
      const Stream s{n, nullptr, len / n, d, a, q, as, c.alpha, 0.0, 0};
      build_stream(s, b);
      for (int i = 1; i <= n; ++i) {
        kavo1.DECAYCH[i][1] = c.lambda;
        kavo1.DECAYSZ[i][1] = c.lambda_s;
      }
      start_run();
      err[level] = 0.0;
      for (int i = 1; i <= n; ++i) {
        const double exact = analytic_decay(kavod.XSEG[i], len, q / a, d, keff, b);
        keep_worst(err[level], std::fabs(kavo1.CCH[1][i] - exact));
      }
    }
    for (int level = 1; level < 4; ++level)
      EXPECT_GT(err[level - 1] / err[level], 3.2) << c.why << " level " << level;
    EXPECT_GT(err[2] / err[3], 3.7) << c.why;  // close to 4 on the fine grids
    EXPECT_LT(err[3] / b, 1e-4) << c.why;
  }
}

// ---- time steps -------------------------------------------------------------------------------------

// Largest |v - c| over segments 1..n of a per-segment-and-solute array.
double max_dev(const double (*v)[MAXSEG + 1], int n, double c) {
  double m = 0.0;
  for (int i = 1; i <= n; ++i) keep_worst(m, std::fabs(v[1][i] - c));
  return m;
}

TEST(SolverStep, UniformStateStaysUnchangedOnUnevenGrid) {
  // No lateral inflow, no reactions, DSCOND = 0, D > 0 and the upstream value equal to the
  // uniform channel and storage concentration: nothing may change, on a grid of very uneven
  // segments, with either step.
  for (int reactive = 0; reactive <= 1; ++reactive) {
    const Stream s{12, kUneven, 0.0, 3.0, 2.0, 0.8, 1.5, 2e-3, 0.05, reactive};
    build_stream(s, 4.0);
    start_run();
    for (int step = 0; step < 200; ++step) dynamic();
    EXPECT_LT(max_dev(kavo1.CCH, 12, 4.0), 1e-12) << "reactive " << reactive;
    EXPECT_LT(max_dev(kavo1.CSZ, 12, 4.0), 1e-12) << "reactive " << reactive;
    EXPECT_NEAR(kavo1.TIME, 200 * 0.05, 1e-9);
  }
}

TEST(SolverStep, TruncatedSimulationTouchesOnlyItsSegments) {
  // A simulation of the first 8 of 12 segments, as the estimation stage runs them with its own
  // clock: the uniform state stays uniform on segments 1..8 (segment 8 acting as the last one),
  // and nothing of segments 9..12 is changed.
  const Stream s{12, kUneven, 0.0, 3.0, 2.0, 0.8, 1.5, 2e-3, 0.05, 1};
  build_stream(s, 4.0);
  start_run();
  for (int i = 9; i <= 12; ++i) {
    kavo1.CCH[1][i] = 100.0 + i;
    kavo1.CSZ[1][i] = 200.0 + i;
    kavo1.CSED[1][i] = 300.0 + i;
  }
  const double time0 = kavo1.TIME;
  setup3(8);
  saven(8);
  steady(8);
  double t = time0;
  for (int step = 0; step < 50; ++step) {
    t = t + kavo1.DT;
    while (t > kavo1.TNEXT + 1e-7) update(8, t);
    react(8);
  }
  EXPECT_EQ(kavo1.TIME, time0);
  EXPECT_LT(max_dev(kavo1.CCH, 8, 4.0), 1e-12);
  EXPECT_LT(max_dev(kavo1.CSZ, 8, 4.0), 1e-12);
  for (int i = 9; i <= 12; ++i) {
    EXPECT_EQ(kavo1.CCH[1][i], 100.0 + i) << i;
    EXPECT_EQ(kavo1.CSZ[1][i], 200.0 + i) << i;
    EXPECT_EQ(kavo1.CSED[1][i], 300.0 + i) << i;
  }
}

TEST(SolverStep, SteadyStateIsFixedPointOfTimeStep) {
  // The steady-state system is the time-step system at full weight without the time derivative,
  // so with constant inputs the steady solution must persist under the steps: lateral inflow,
  // channel and storage decay, storage sorption towards a background, channel sorption at
  // equilibrium (CSED = KD*C), a downstream gradient term, uneven segments.
  const Stream s{12, kUneven, 0.0, 2.5, 1.7, 0.9, 0.6, 3e-3, 0.1, 1};
  build_stream(s, 5.0);
  kavo1.DSCOND = 1e-3;
  for (int i = 1; i <= 12; ++i) {
    kavo1.LATQIN[i] = 2e-3;
    kavo1.LATCIN[i][1] = 1.0 + 0.1 * i;
    kavo1.QSEG[i] = 0.9 + 2e-3 * (kavod.XSEG[i]);
    kavo1.DECAYCH[i][1] = 1e-4;
    kavo1.DECAYSZ[i][1] = 2e-4;
    kavo1.SORBSZ[i][1] = 1e-4;
    kavo1.CSZBKG[i][1] = 0.5;
    kavo1.SORBCH[i][1] = 5e-4;
    kavo1.KD[i][1] = 0.3;
    kavo1.RHOSORB[i][1] = 2.0 * 5e-4;
  }
  start_run();
  double c0[13], s0[13], e0[13];
  for (int i = 1; i <= 12; ++i) {
    c0[i] = kavo1.CCH[1][i];
    s0[i] = kavo1.CSZ[1][i];
    e0[i] = kavo1.CSED[1][i];
  }
  for (int step = 0; step < 100; ++step) dynamic();
  for (int i = 1; i <= 12; ++i) {
    EXPECT_NEAR(kavo1.CCH[1][i], c0[i], 1e-11 * c0[i]) << i;
    EXPECT_NEAR(kavo1.CSZ[1][i], s0[i], 1e-11 * s0[i]) << i;
    EXPECT_NEAR(kavo1.CSED[1][i], e0[i], 1e-11 * e0[i]) << i;
  }
}

TEST(SolverStep, ContinuousInjectionFollowsOgataBanks) {
  // A long uniform reach at concentration 0; from time 0 the upstream face is held at C0 = 1.
  // With first-order decay lambda in the channel (gamma = sqrt(u^2 + 4 lambda D)) the solution
  // of the semi-infinite problem is
  //   C = 1/2 [exp((u - gamma) x/(2D)) erfc((x - gamma t)/(2 sqrt(Dt)))
  //            + exp((u + gamma) x/(2D)) erfc((x + gamma t)/(2 sqrt(Dt)))],
  // which for lambda = 0 is the Ogata-Banks solution.  u = 0.5 m/s, D = 2 m^2/s, 1 m segments,
  // 1 s steps, 2000 s; the outlet 3000 m away is not reached.  The grid and the step resolve the
  // front (2 sqrt(Dt) = 126 m), so the profile must agree to a small fraction of C0.
  struct Case {
    double lambda;
    const char* why;
  };
  const Case cases[] = {{0.0, "conservative"}, {5e-4, "channel decay"}};
  for (const Case& c : cases) {
    const int n = 3000;
    const Stream s{n, nullptr, 1.0, 2.0, 2.0, 1.0, 1.0, 0.0, 1.0 / 3600.0, c.lambda > 0.0};
    build_stream(s, 0.0);
    for (int i = 1; i <= n; ++i) kavo1.DECAYCH[i][1] = c.lambda;
    const double times[] = {0.0, 0.0};
    const double values[] = {0.0, 1.0};
    set_boundary(1, 2, times, values);
    start_run();
    kavod.NPRSTEP = 2000;
    dynamic();
    const double t = 2000.0, u = 0.5, d = 2.0;
    const double gamma = std::sqrt(u * u + 4.0 * c.lambda * d);
    const double w = 2.0 * std::sqrt(d * t);
    double worst = 0.0;
    for (int i = 1; i <= 2000; ++i) {
      const double x = kavod.XSEG[i];
      const double exact =
          0.5 * (std::exp((u - gamma) * x / (2.0 * d)) * std::erfc((x - gamma * t) / w) +
                 std::exp((u + gamma) * x / (2.0 * d)) * std::erfc((x + gamma * t) / w));
      keep_worst(worst, std::fabs(kavo1.CCH[1][i] - exact));
    }
    EXPECT_LT(worst, 2e-3) << c.why;
  }
}

TEST(SolverStep, PulseMassPassesEverySegment) {
  // A pulse of C0 from 1 h to 2 h on an uneven grid with a storage zone.  Summed over all steps
  // the scheme applies its steady operator to the time integrals of C (the storage zone and the
  // sorbed concentration start and end at 0, so their terms cancel), so once the pulse has left
  // the reach the time integral of C is C0*(t2 - t1) at every segment: the mass Q*C0*T passes
  // every cross-section, including what went through the storage zone and the streambed.
  struct Case {
    int reactive;
    double sorbch, kd, rho;
    const char* why;
  };
  const Case cases[] = {
      {0, 0.0, 0.0, 0.0, "conservative step with storage"},
      {1, 1e-3, 0.5, 0.8, "reactive step with channel sorption"},
  };
  double len[40];
  for (int i = 0; i < 40; ++i) len[i] = 20.0 + 15.0 * ((i * 7) % 5);
  for (const Case& c : cases) {
    const Stream s{40, len, 0.0, 1.5, 1.2, 0.6, 0.8, 4e-4, 0.01, c.reactive};
    build_stream(s, 0.0);
    for (int i = 1; i <= 40; ++i) {
      kavo1.SORBCH[i][1] = c.sorbch;
      kavo1.KD[i][1] = c.kd;
      kavo1.RHOSORB[i][1] = c.rho * c.sorbch;
    }
    const double times[] = {0.0, 1.0, 2.0};
    const double values[] = {0.0, 10.0, 0.0};
    set_boundary(1, 3, times, values);
    start_run();
    double integral[41] = {0.0};
    const double dt = 0.01 * 3600.0;
    double peak = 0.0;
    for (int step = 0; step < 8000; ++step) {
      dynamic();
      for (int i = 1; i <= 40; ++i) integral[i] += kavo1.CCH[1][i] * dt;
      keep_worst(peak, kavo1.CCH[1][40]);
    }
    EXPECT_GT(peak, 1.0) << c.why;                           // the pulse did arrive
    EXPECT_LT(max_dev(kavo1.CCH, 40, 0.0), 1e-9) << c.why;  // and has left
    const double injected = 0.6 * 10.0 * 3600.0;            // Q*C0*T
    for (int i = 1; i <= 40; ++i)
      EXPECT_NEAR(0.6 * integral[i], injected, 1e-6 * injected) << c.why << " segment " << i;
  }
}

// ---- reaction terms of the step -------------------------------------------------------------------

TEST(SolverReact, StorageDecayAloneChangesByItsFactorPerStep) {
  // Decay only and no exchange: S' = S (2 - k dt)/(2 + k dt) in every segment, whatever the
  // channel does (equal weights on both levels of dS/dt = -k S).
  const Stream s{8, nullptr, 5.0, 1.0, 1.0, 0.5, 1.0, 0.0, 0.25, 1};
  build_stream(s, 2.0);
  for (int i = 1; i <= 8; ++i) kavo1.DECAYSZ[i][1] = 1e-4 * i;
  start_run();
  for (int i = 1; i <= 8; ++i) kavo1.CSZ[1][i] = 3.0 + i;  // a state the steady state never has
  for (int step = 1; step <= 3; ++step) {
    double before[9];
    for (int i = 1; i <= 8; ++i) before[i] = kavo1.CSZ[1][i];
    dynamic();
    for (int i = 1; i <= 8; ++i) {
      const double kdt = 1e-4 * i * 0.25 * 3600.0;
      EXPECT_NEAR(kavo1.CSZ[1][i], before[i] * (2.0 - kdt) / (2.0 + kdt), 1e-14 * before[i])
          << "segment " << i << " step " << step;
    }
  }
}

TEST(SolverReact, SorbedConcentrationRelaxesTowardsEquilibrium) {
  // Without sediment in the channel balance (rho = 0) the channel stays at its uniform steady
  // value b; a sorbed concentration set to 0 then approaches KD*b with equal weights on both
  // levels of dE/dt = k (KD b - E): E_n = KD b (1 - f^n), f = (2 - k dt)/(2 + k dt), which is
  // within O(dt^2) of the exponential approach 1 - exp(-k t).
  const Stream s{6, nullptr, 10.0, 1.0, 1.0, 0.5, 1.0, 1e-3, 0.1, 1};
  build_stream(s, 2.0);
  for (int i = 1; i <= 6; ++i) {
    kavo1.SORBCH[i][1] = 2e-4 * i;
    kavo1.KD[i][1] = 0.5;
  }
  start_run();
  for (int i = 1; i <= 6; ++i) kavo1.CSED[1][i] = 0.0;
  const int steps = 20;
  for (int step = 0; step < steps; ++step) dynamic();
  for (int i = 1; i <= 6; ++i) {
    const double kdt = 2e-4 * i * 0.1 * 3600.0;
    const double f = (2.0 - kdt) / (2.0 + kdt);
    const double want = 0.5 * 2.0 * (1.0 - std::pow(f, steps));
    EXPECT_NEAR(kavo1.CCH[1][i], 2.0, 1e-12) << i;
    EXPECT_NEAR(kavo1.CSED[1][i], want, 1e-13) << i;
    const double t = steps * 0.1 * 3600.0;
    EXPECT_NEAR(kavo1.CSED[1][i], 1.0 - std::exp(-2e-4 * i * t), 2e-2) << i;
  }
}

TEST(SolverReact, ChannelAndSedimentExchangeAsALinearPair) {
  // Without flow, dispersion (a vanishing coefficient), storage zone and decay every segment is
  // a channel and its sediment exchanging solute:
  //   dC/dt = rho (E - KD C),   dE/dt = k (KD C - E)      (rho = RHOSORB, k = SORBCH).
  // u = KD C - E decays at the rate lambda = KD rho + k and k C + rho E is conserved.  The
  // trapezoidal rule keeps the invariant exactly and gives u_n = u_0 f^n with
  // f = (2 - lambda dt)/(2 + lambda dt); the segments start apart from equilibrium and the
  // channel concentration changes from step to step, so the time-centring of both updates shows.
  struct Case {
    double kd, k, rho;
    const char* why;
  };
  const Case cases[] = {
      {0.5, 2e-4, 3e-4, "sediment faster than the channel"},
      {2.0, 1e-3, 5e-5, "large distribution coefficient"},
      {0.1, 5e-5, 1e-3, "channel dominated by the exchange"},
  };
  const double dt = 0.1 * 3600.0;
  for (const Case& c : cases) {
    const Stream s{6, nullptr, 10.0, 1e-30, 1.0, 0.0, 1.0, 0.0, 0.1, 1};
    build_stream(s, 0.0);
    for (int i = 1; i <= 6; ++i) {
      kavo1.KD[i][1] = c.kd;
      kavo1.SORBCH[i][1] = c.k;
      kavo1.RHOSORB[i][1] = c.rho;
    }
    start_run();
    double c0[7], e0[7];
    for (int i = 1; i <= 6; ++i) {
      c0[i] = kavo1.CCH[1][i] = 1.0 + 0.5 * i;
      e0[i] = kavo1.CSED[1][i] = 3.0 - 0.4 * i;
    }
    const double lambda = c.kd * c.rho + c.k;
    const double f = (2.0 - lambda * dt) / (2.0 + lambda * dt);
    for (int step = 1; step <= 15; ++step) {
      dynamic();
      for (int i = 1; i <= 6; ++i) {
        const double u0 = c.kd * c0[i] - e0[i];
        const double u = c.kd * kavo1.CCH[1][i] - kavo1.CSED[1][i];
        const double inv0 = c.k * c0[i] + c.rho * e0[i];
        const double inv = c.k * kavo1.CCH[1][i] + c.rho * kavo1.CSED[1][i];
        EXPECT_NEAR(u, u0 * std::pow(f, step), 1e-13) << c.why << ", segment " << i;
        EXPECT_NEAR(inv, inv0, 1e-14 * inv0) << c.why << ", segment " << i;
      }
    }
    // After 1.5 h the pair is within O(dt^2) of the exponential approach.
    for (int i = 1; i <= 6; ++i) {
      const double u0 = c.kd * c0[i] - e0[i];
      const double u = c.kd * kavo1.CCH[1][i] - kavo1.CSED[1][i];
      EXPECT_NEAR(u, u0 * std::exp(-lambda * 15.0 * dt), 2e-2 * std::fabs(u0)) << c.why;
    }
  }
}

TEST(SolverReact, NoChannelSorptionKeepsSorbedConcentration) {
  // SORBCH = 0: the sorbed concentration never changes, although the channel does (the
  // boundary jumps from 2 to 6 at the first step).
  const Stream s{10, nullptr, 10.0, 1.0, 1.0, 0.5, 1.0, 1e-3, 0.1, 1};
  build_stream(s, 2.0);
  const double times[] = {0.0, 0.0};
  const double values[] = {2.0, 6.0};
  set_boundary(1, 2, times, values);
  for (int i = 1; i <= 10; ++i) {
    kavo1.KD[i][1] = 0.4;
    kavo1.DECAYCH[i][1] = 1e-5;
  }
  start_run();
  double e0[11];
  for (int i = 1; i <= 10; ++i) e0[i] = kavo1.CSED[1][i];
  EXPECT_GT(e0[1], 0.79);  // KD * steady C, about 0.4 * 2 at the inlet
  for (int step = 0; step < 30; ++step) dynamic();
  EXPECT_GT(kavo1.CCH[1][1], 4.0);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(kavo1.CSED[1][i], e0[i]) << i;
}

TEST(SolverReact, ZeroReactionsGiveTheConservativeStep) {
  // A pulse through the same stream with the reactive step (all reaction parameters 0) and with
  // the conservative step: the same concentrations to rounding, and CSED stays 0.
  double c[2][13], z[2][13];
  for (int reactive = 0; reactive <= 1; ++reactive) {
    const Stream s{12, kUneven, 0.0, 3.0, 2.0, 0.8, 1.5, 2e-3, 0.05, reactive};
    build_stream(s, 0.0);
    const double times[] = {0.0, 0.1, 0.3};
    const double values[] = {0.0, 5.0, 1.0};
    set_boundary(1, 3, times, values);
    start_run();
    for (int step = 0; step < 20; ++step) dynamic();
    for (int i = 1; i <= 12; ++i) {
      c[reactive][i] = kavo1.CCH[1][i];
      z[reactive][i] = kavo1.CSZ[1][i];
      if (reactive) {
        EXPECT_EQ(kavo1.CSED[1][i], 0.0);
      }
    }
  }
  for (int i = 1; i <= 12; ++i) {
    EXPECT_GT(c[0][i], 0.0) << i;
    EXPECT_NEAR(c[1][i], c[0][i], 1e-12 * c[0][i]) << i;
    EXPECT_NEAR(z[1][i], z[0][i], 1e-12 * z[0][i] + 1e-300) << i;
  }
}

}  // namespace
