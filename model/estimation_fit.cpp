// Estimation of one reach group and the model function of the least-squares engine.
//
// The engine minimises  1/2 sum_j w_j (Y_j - PV_j(PAR))^2  over the free entries of PAR, where
// PV(PAR) is one complete simulation of segments 1..NSEGSIM with PAR written into the group's
// segments:
//   - dynamic run: the concentration at print location k (k-th observed group), sampled once
//     per time step and interpolated linearly in time to each observation time t_J between the
//     two steps t <= t_J < t + dt that enclose it;
//   - steady-state run: the steady profile interpolated to each observation distance,
//     PV_J = C(i) + (C(i+1) - C(i)) w_J.
// With IWEIGHT = 1 the weights are revised after every simulation to w_J = 1/PV_J^2, so the fit
// minimises relative deviations.
//
// Dispersion lives on the segment faces: DFACE(i) is the face between segments i and i+1.
// After the group's segments s..L get a new value, the two faces that bound the range are
// re-interpolated between the neighbouring segment centres,
//   D(s-1) = [dx(s) D(s-2) + dx(s-1) D(s)] / (dx(s-1) + dx(s)),
//   D(L)   = [dx(L+1) D(L-1) + dx(L) D(L+1)] / (dx(L) + dx(L+1)),
// where the face next to a neighbouring segment stands for that segment's value.  Segment 1 has
// no face above it: its own dispersion coefficient stands in for "D(0)" (the value read for
// segment 1, or the estimate of the group that contains segment 1).
#include "model/estimation_fit.hpp"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <streambuf>
#include <ostream>

#include "leastsq/nlswc.hpp"
#include "model/input.hpp"
#include "model/solver.hpp"

namespace kavo {

using records::Aarr;
using records::Darr;
using records::I;

namespace {

// Workspace of NLSWC [double words]: one more than the least length the engine needs for
// MAXOBS observations and all ten parameters free with selected steps (3266 for 200),
//   integer words  IS1 = max(10 + 60 + 10, 2 (10 + n)),
//   double words   IS2 = max(10 (3*10 + 37)/2 + (10 + 3) n + 94, max(10, n) + 9 n),
//   least length   (IS1 + 3*14 + 11)/2 + IS2.
constexpr int ldstak_for(int n) {
  const int is1 = 80 > 2 * (10 + n) ? 80 : 2 * (10 + n);
  const int is2a = 10 * (3 * 10 + 37) / 2 + 13 * n + 94;
  const int is2b = (n > 10 ? n : 10) + 9 * n;
  return (is1 + 3 * 14 + 11) / 2 + (is2a > is2b ? is2a : is2b) + 1;
}
constexpr int LDSTAK = ldstak_for(MAXOBS);
static_assert(ldstak_for(200) == 3266, "workspace of the default build");
constexpr double TIME_TOL = 1e-7;   // tolerance of a pending change [hour]

bool steady_state() { return std::strncmp(kavo2.RUNTYPE, "Steady-State", 12) == 0; }
bool conservative() { return std::strncmp(kavo2.RUNTYPE, "Conservative", 12) == 0; }

// Dispersion standing for segment 1 when a face above it is needed (see the file comment).
double g_disp_seg1 = 0.0;
bool g_disp_seg1_estimated = false;

double disp_seg1() { return g_disp_seg1_estimated ? g_disp_seg1 : kavod.DCOEF[1]; }
// Face value next to segment i on its upstream side: D(i-1), or segment 1's own value.
double face_above(int i) { return i >= 2 ? kavo1.DFACE[i - 1] : disp_seg1(); }

// Sampler of the prediction at the observation site during one simulation.
struct Sampler {
  int pending;     // an observation lies between the last sampled step and the next
  int next;        // 1-based index J of the next observation
  double t_prev;   // time of the step where the pending observation was noticed
  double c_prev;   // concentration at the site at that step
};
Sampler g_sampler;

// Concentration at print location k (solute 1).
double site_concentration(int k) {
  const int i = kavo1.PRSEG[k];
  const double w = kavo1.PRWT[k];
  return kavo1.CCH[1][i] + (kavo1.CCH[1][i + 1] - kavo1.CCH[1][i]) * w;
}

// Samples the prediction at the end t of a time step (setpv).
void setpv(double t, double* pv, int n) {
  const int k = kavo1.NOBSRCH;
  const double* xm = kavoest.XM;
  Sampler& s = g_sampler;
  for (;;) {
    if (s.pending) {
      const double c_now = site_concentration(k);
      pv[s.next - 1] = s.c_prev + (c_now - s.c_prev) * (xm[s.next] - s.t_prev) / (t - s.t_prev);
      s.next += 1;
      s.pending = 0;
      continue;
    }
    if (s.next <= n && t <= xm[s.next] && xm[s.next] < t + kavo1.DT) {
      s.pending = 1;
      s.t_prev = t;
      s.c_prev = site_concentration(k);
    }
    return;
  }
}

// Values of the estimated parameters (IFIXED 0), in parameter order, into vals; their count.
int free_values(const double* par, double* vals) {
  int k = 0;
  for (int i = 1; i <= NPARMAX; ++i)
    if (kavo1.IFIXED[i] == 0) vals[k++] = par[i - 1];
  return k;
}

void write_trial_line(const double* par) {
  double vals[NPARMAX];
  const int k = free_values(par, vals);
  put(ldevices.unit[LD_PAREST], "(1P,6(E13.5,1X))", {Darr(vals, k)});
}

// Heading labels and dashes of the estimated parameters (empty lines when none is estimated).
void write_labels() {
  const int nest = kavoest.NEST;
  records::Unit& u = ldevices.unit[LD_PAREST];
  put(u, "(2X,10(1X,A10,3X))", {Aarr(kavoest.LABEL1[1], 11, nest)});
  put(u, "(2X,10(1X,A10,3X))", {Aarr(kavoest.LABEL2[1], 11, nest)});
  static const char dashes[NPARMAX * 15 + 1] =
      "------------------------------------------------------------"
      "------------------------------------------------------------"
      "------------------------------";
  put(u, "(2X,10(A15))", {Aarr(dashes, 15, nest)});
}

// std::ostream over the open NLSQFIT output file, so the engine's report lines and the reach
// headings written here go through the same FILE in order.
class FileOut : public std::streambuf {
 public:
  explicit FileOut(std::FILE* fp) : fp_(fp) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, fp_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<size_t>(n), fp_));
  }

 private:
  std::FILE* fp_;
};

}  // namespace

void reset_estimation_fit() {
  g_disp_seg1 = 0.0;
  g_disp_seg1_estimated = false;
}

bool okparam(const double* par) {
  if (!(par[0] >= 0.01)) return false;
  if (!(par[1] >= 1e-70) || !(par[2] >= 1e-70)) return false;
  for (int i = 3; i < NPARMAX; ++i)
    if (!(par[i] >= 0.0)) return false;
  return true;
}

void getpar(int s, double* par) {
  const Kavo1& k = kavo1;
  par[0] = k.DFACE[s];
  par[1] = k.ACHAN[s];
  par[2] = k.ASTOR[s];
  par[3] = k.ALPHA[s];
  par[4] = k.DECAYCH[s][1];
  par[5] = k.DECAYSZ[s][1];
  par[6] = k.SORBCH[s][1] != 0.0 ? k.RHOSORB[s][1] / k.SORBCH[s][1] : 0.0;
  par[7] = k.KD[s][1];
  par[8] = k.SORBCH[s][1];
  par[9] = k.SORBSZ[s][1];
}

void setup(int s, int r, const double* par) {
  Kavo1& k = kavo1;
  const int* fixed = k.IFIXED;
  const int last = k.REACHEND[r];
  for (int i = s; i <= last; ++i) {
    if (fixed[1] == 0) k.DFACE[i] = par[0];
    if (fixed[2] == 0) k.ACHAN[i] = par[1];
    if (fixed[3] == 0) k.ASTOR[i] = par[2];
    if (fixed[4] == 0) k.ALPHA[i] = par[3];
    if (fixed[5] == 0) k.DECAYCH[i][1] = par[4];
    if (fixed[6] == 0) k.DECAYSZ[i][1] = par[5];
    if (fixed[7] == 0) k.RHOSORB[i][1] = par[8] * par[6];
    if (fixed[8] == 0) k.KD[i][1] = par[7];
    if (fixed[9] == 0) k.SORBCH[i][1] = par[8];
    if (fixed[10] == 0) k.SORBSZ[i][1] = par[9];
  }
  if (s == 1) {   // the group at segment 1 decides what stands for segment 1
    g_disp_seg1 = par[0];
    g_disp_seg1_estimated = fixed[1] == 0;
  }
  const double* dx = k.SEGLEN;
  double* d = k.DFACE;
  if (s != 1) d[s - 1] = (dx[s] * face_above(s - 1) + dx[s - 1] * d[s]) / (dx[s - 1] + dx[s]);
  if (r != k.NRCH)
    d[last] = (dx[last + 1] * face_above(last) + dx[last] * d[last + 1]) / (dx[last] + dx[last + 1]);
}

void dynamic2(double* pv, int n) {
  Kavo1& k = kavo1;
  const int nseg = k.NSEGSIM;
  // INT((end - t0)/dt) + 2 steps; the quotient is clamped to the int range (observation times
  // are only checked for order and spacing, so it can be arbitrarily large).
  const int q = trunc_clamped((k.TFINALEST - k.TIME) / k.DT);
  const int steps = q <= INT_MAX - 2 ? q + 2 : INT_MAX;
  const bool cons = conservative();
  g_sampler = Sampler{0, 1, 0.0, 0.0};
  double t = k.TIME;
  for (int step = 1; step <= steps; ++step) {
    t = t + k.DT;
    while (t > k.TNEXT + TIME_TOL) update(nseg, t);
    if (cons)
      conser(nseg);
    else
      react(nseg);
    if (k.QINT != 0.0) saven_after_step(nseg);
    setpv(t, pv, n);
  }
}

void setpv2(double* pv, int n) {
  for (int j = 1; j <= n; ++j) {
    const int i = kavoest.OBSSEG[j];
    const double w = kavoest.OBSWT[j];
    pv[j - 1] = kavo1.CCH[1][i] + (kavo1.CCH[1][i + 1] - kavo1.CCH[1][i]) * w;
  }
}

void kavorun(double* par, int /*npar*/, const double* /*xm*/, int n, int /*m*/, int /*ixm*/,
             double* pv, double* wt) {
  if (!okparam(par)) {
    for (int j = 0; j < n; ++j) pv[j] = INVALID_PARAMETER;
    return;
  }
  Kavo1& k = kavo1;
  setup(k.ISEGFIRST, kavoest.IREACH, par);
  const bool ss = steady_state();
  if (!ss) start_dynamic_run(k.NSEGSIM);   // setup2 (unsteady flow), setup3, saven
  steady(k.NSEGSIM);
  if (ss)
    setpv2(pv, n);
  else
    dynamic2(pv, n);
  if (k.IWEIGHT == 1)
    for (int j = 0; j < n; ++j)
      if (pv[j] * pv[j] != 0.0) wt[j] = 1.0 / (pv[j] * pv[j]);
  write_trial_line(par);
}

void estimate_parameters(int r, ModelRun model) {
  Kavo1& k = kavo1;
  KavoEst& e = kavoest;
  const int s = k.ISEGFIRST;
  const int nobs = e.NOBS;
  if (k.NOBSRCH == 1) reset_estimation_fit();   // first group of the reach loop

  static double par[NPARMAX], stp[NPARMAX], wt[MAXOBS], res[MAXOBS];
  getpar(s, par);
  for (int i = 0; i < NPARMAX; ++i) stp[i] = 0.0;
  for (int j = 0; j < nobs; ++j) wt[j] = 1.0;

  records::Unit& out = ldevices.unit[LD_NLSQOUT];
  records::Unit& est = ldevices.unit[LD_PAREST];
  put(out, "(/,/,/,/,/,5X,'NLSQFIT output for Reach #',I3,/,/,/)", {I(r)});
  put(est, "(/,/,/,2X,'Parameter Estimation, Reach #',I3,/,2X,32('-'),/)", {I(r)});
  write_labels();

  FileOut buf(out.fp);
  std::ostream report(&buf);
  leastsq::NLSWC(&e.Y[1], wt, &e.XM[1], nobs, 1, MAXOBS, model, par, e.NPAR, res, LDSTAK,
                 &k.IFIXED[1], stp, e.MIT, e.STOPSS, e.STOPP, &e.SCALE[1], e.DELTA, e.IVAPRX,
                 e.NPRT, report);
  report.flush();

  put(est, "(/,/,2X,'Estimated Parameters, Reach #',I3,/,2X,32('-'),/)", {I(r)});
  write_labels();
  double vals[NPARMAX];
  const int nest = free_values(par, vals);
  put(est, "(1P,6(E13.5,1X))", {Darr(vals, nest)});

  setup(s, r, par);
}

}  // namespace kavo
