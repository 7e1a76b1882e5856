// Estimation controls, observation blocks and the reach loop of the estimation stage.
//
// Observations of a dynamic run are times t_J [hour] that must satisfy
//   t_1 > t0 + dt,   t_J >= t_{J-1},   t_J - t_{J-1} >= dt,
// because the model function samples the simulated concentration once per time step, starting
// with the first step after t0, and can hand over at most one observation per step.
// Observations of a steady-state run are distances x_J [L] located between two segment centres
// d(i) <= x_J <= d(i+1), with weight w_J = (x_J - d(i)) / (d(i+1) - d(i)).
#include "model/estimation.hpp"

#include <cstring>

#include "model/estimation_fit.hpp"
#include "model/input.hpp"
#include "model/step_bound.hpp"

namespace kavo {

using records::A;
using records::Astr;
using records::D;
using records::I;

namespace {

struct ParamText {
  const char* label1;
  const char* label2;
};

// Heading labels of the ten model parameters (10 characters each), in parameter order:
// dispersion, channel area, storage area, exchange rate, channel decay, storage decay,
// accessible sediment, distribution coefficient, channel sorption, storage sorption.
const ParamText kParams[NPARMAX] = {
    {"Dispersion", "  Coeff.  "}, {"  X-sect. ", "   Area   "}, {" Storage  ", "Zone Area "},
    {" Storage  ", "   Rate   "}, {"M. Channel", "Decay Rate"}, {" S. Zone  ", "Decay Rate"},
    {"Accessible", " Sediment "}, {" Distrib. ", "  Coeff.  "}, {"M. Channel", "Sorp. Rate"},
    {" S. Zone  ", "Sorp. Rate"},
};

void (*g_group_fit)(int r) = nullptr;

bool steady_state_run() { return std::strncmp(kavo2.RUNTYPE, "Steady-State", 12) == 0; }

}  // namespace

void starinit() {
  echo("(/,/,10X,'NLSQFIT Input Parameters',/,10X,24('-'))", {});

  readrec(LD_NLSQIN, "(I5)", {I(kavo1.IWEIGHT)});
  echo("(10X,'Weight Revision Option                 :   ',I5)", {I(kavo1.IWEIGHT)});
  if (kavo1.IWEIGHT != 0 && kavo1.IWEIGHT != 1) error6(1, kavo1.IWEIGHT);

  readrec(LD_NLSQIN, "(I5)", {I(kavoest.IVAPRX)});
  echo("(10X,'Variance/Covariance Option, IVAPRX     :   ',I5)", {I(kavoest.IVAPRX)});
  readrec(LD_NLSQIN, "(I5)", {I(kavoest.MIT)});
  echo("(10X,'Maximum Number of Iterations, MIT      :   ',I5)", {I(kavoest.MIT)});
  readrec(LD_NLSQIN, "(I5)", {I(kavoest.NPRT)});
  echo("(10X,'NLSQFIT Print Option, NPRT             :   ',I5)", {I(kavoest.NPRT)});
  readrec(LD_NLSQIN, "(F13.0)", {D(kavoest.DELTA)});
  echo("(10X,'Maximum Scaled Change, DELTA           : ',1P,E13.5)", {D(kavoest.DELTA)});
  readrec(LD_NLSQIN, "(F13.0)", {D(kavoest.STOPP)});
  echo("(10X,'Convergence Test Stopping Value, STOPP : ',1P,E13.5)", {D(kavoest.STOPP)});
  readrec(LD_NLSQIN, "(F13.0)", {D(kavoest.STOPSS)});
  echo("(10X,'Convergence Test Stopping Value, STOPSS: ',1P,E13.5)", {D(kavoest.STOPSS)});

  kavoest.NPAR = NPARMAX;
  kavoest.NEST = 0;
  char status[NPARMAX + 1][10];
  for (int k = 1; k <= NPARMAX; ++k) {
    settext(kavoest.LABEL1[k], 10, "");
    settext(kavoest.LABEL2[k], 10, "");
  }
  for (int i = 1; i <= kavoest.NPAR; ++i) {
    readrec(LD_NLSQIN, "(I5,F13.0)", {I(kavo1.IFIXED[i]), D(kavoest.SCALE[i])});
    if (kavo1.IFIXED[i] == 0) {
      settext(status[i], 9, "Estimated");
      int k = ++kavoest.NEST;
      settext(kavoest.LABEL1[k], 10, kParams[i - 1].label1);
      settext(kavoest.LABEL2[k], 10, kParams[i - 1].label2);
    } else {
      settext(status[i], 9, "Fixed");
    }
  }
  const double* sc = kavoest.SCALE;
  echo("(1P,/,/,10X,'Model Parameters',/,/,10X,'Parameter',32X,'Status',13X,'SCALE',/,10X,68('-'),/,10X,'Dispersion Coefficient',19X,A9,5X,E13.5,/,10X,'Main Channel Cross-Sectional Area',8X,A9,5X,E13.5,/,10X,'Storage Zone Area',24X,A9,5X,E13.5,/,10X,'Storage Zone Exchange Coefficient',8X,A9,5X,E13.5,/,10X,'Main Channel First-Order Decay Rate',6X,A9,5X,E13.5,/,10X,'Storage Zone First-Order Decay Rate',6X,A9,5X,E13.5,/,10X,'Accessible Sediment/Volume Water',9X,A9,5X,E13.5,/,10X,'Distribution Coefficient',17X,A9,5X,E13.5,/,10X,'Main Channel Sorption Rate Coefficient',3X,A9,5X,E13.5,/,10X,'Storage Zone Sorption Rate Coefficient',3X,A9,5X,E13.5)",
       {A(status[1], 9), D(sc[1]), A(status[2], 9), D(sc[2]), A(status[3], 9), D(sc[3]),
        A(status[4], 9), D(sc[4]), A(status[5], 9), D(sc[5]), A(status[6], 9), D(sc[6]),
        A(status[7], 9), D(sc[7]), A(status[8], 9), D(sc[8]), A(status[9], 9), D(sc[9]),
        A(status[10], 9), D(sc[10])});
}

void obsread(int r) {
  int counts[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  readrec(LD_DATA, "(8I5)", {records::Iarr(counts, 8)});
  kavoest.NOBS = counts[0];
  if (kavoest.NOBS > MAXOBS) error4(1, kavoest.NOBS, MAXOBS);

  const bool ss = steady_state_run();
  echo("(/,/,10X,'Observed Concentration Data, Reach #',I3,/,10X,39('-'),/,10X,'Number of Observations:',I3,/,/,12X,A8,5X,'Concentration',/,10X,40('-'))",
       {I(r), I(kavoest.NOBS), Astr(ss ? "Distance" : "  Time")});
  for (int j = 1; j <= kavoest.NOBS; ++j) {
    readrec(LD_DATA, "(2F15.0)", {D(kavoest.XM[j]), D(kavoest.Y[j])});
    echo("(8X,F11.4,5X,1P,E11.4)", {D(kavoest.XM[j]), D(kavoest.Y[j])});
    if (ss)
      weights2(j);
    else
      datachk(j);
  }
}

void datachk(int j) {
  const double* xm = kavoest.XM;
  const double dt = kavo1.DT;
  if (j == 1) {
    const double first = kavo1.TIME + dt;
    if (first >= xm[1]) error5(1, xm[1], first);
    return;
  }
  if (xm[j] < xm[j - 1]) error5(2, xm[j - 1], xm[j]);
  if (xm[j] - xm[j - 1] < dt) error5(3, xm[j - 1], xm[j]);
}

void weights2(int j) {
  const int n = kavod.NSEGTOT;
  const double* d = kavod.XSEG;
  double& x = kavoest.XM[j];
  if (x > d[n]) error5(4, x, d[n]);
  if (x < d[1]) {
    echo("(/,/,10X,'WARNING: Distance Specified (',F14.5,')',/,10X,'is less than distance of the first segment.',/,/,10X,'Distance set to ',F14.5,/)",
         {D(x), D(d[1])});
    x = d[1];
  }
  // First interval d(i) <= x <= d(i+1), the same search as for the print locations.
  const int seg = bracket(n, d, x);
  kavoest.OBSSEG[j] = seg;
  kavoest.OBSWT[j] = (x - d[seg]) / (d[seg + 1] - d[seg]);
}

void estimate_group(int r) {
  kavo1.NOBSRCH += 1;
  const int nseg = kavod.NSEGTOT;
  if (r == kavo1.NRCH) {
    kavo1.NSEGSIM = nseg;
  } else {
    int lim = kavo1.REACHEND[r] + 15;
    kavo1.NSEGSIM = lim < nseg ? lim : nseg;
  }
  // The group's simulations cover segments 1 .. NSEGSIM only, so what is compared with the
  // observations must lie within them: in a dynamic run the concentration at print location k
  // (between segments PRSEG(k) and PRSEG(k)+1) for the k-th observed group, in a steady-state
  // run the concentration at each observation distance.
  const double end_sim = kavod.XSEG[kavo1.NSEGSIM];
  if (!steady_state_run()) {
    const int k = kavo1.NOBSRCH;
    if (k > kavod.NPRLOC) error9(1, r, k, kavod.NPRLOC);
    if (kavo1.PRSEG[k] + 1 > kavo1.NSEGSIM) error8(2, kavod.PREFF[k], end_sim);
    kavo1.TFINALEST = kavoest.XM[kavoest.NOBS] + 2.0 * kavo1.DT;
    check_estimation_steps();
  } else {
    for (int j = 1; j <= kavoest.NOBS; ++j)
      if (kavoest.XM[j] > end_sim) error8(3, kavoest.XM[j], end_sim);
  }
  // Fit the free parameters of segments ISEGFIRST .. REACHEND[r] to the observations and
  // write the estimates back into the model state.
  if (g_group_fit != nullptr)
    g_group_fit(r);
  else
    estimate_parameters(r);
  kavo1.NGRPRCH = 0;
}

void set_group_fit(void (*fit)(int r)) { g_group_fit = fit; }

void reachest() {
  for (int r = 1; r <= kavo1.NRCH; ++r) {
    kavoest.IREACH = r;
    obsread(r);
    if (kavo1.NGRPRCH == 0) kavo1.ISEGFIRST = kavo1.REACHEND[r - 1] + 1;
    kavo1.NGRPRCH += 1;
    if (kavoest.NOBS <= 0) continue;
    estimate_group(r);
  }
  close_unit(LD_DATA);
  close_unit(LD_PAREST);
  close_unit(LD_NLSQOUT);
}

}  // namespace kavo
