// What an estimation costs is model evaluations.  This benchmark fits the 27 NIST StRD
// problems from both starts with NLSWC (MIT = 100, unit weights, automatic steps and scaling,
// (J^T J)^-1 covariance) and with GSL's multifit_nlinear trust-region Levenberg-Marquardt
// solver (finite-difference Jacobian, xtol = gtol = 1e-8, ftol = 0, 100 iterations), and
// counts every model evaluation and the problems solved to 4 correct digits.  The tables are
// printed once; the timed loops measure the wall time of the whole set.
#include <benchmark/benchmark.h>
#include <gsl/gsl_blas.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "leastsq/nlswc.hpp"
#include "leastsq/tests/nist_problems.hpp"

namespace {

// The outcome of one fit. evals counts each call of the model function, including those a solver
// makes to difference its Jacobian.
struct Run {
  double digits;
  int evals;
};

// Parallel arrays: models[k] computes problems[k], so both must grow together and in the same
// order.
struct Set {
  std::vector<nist::Problem> problems;
  std::vector<nist::Model> models;
};

// The static is filled on the first call and shared afterwards, so the data files are read once.
// An unreadable problem ends the program with status 1, which keeps totals from covering a partial
// set.
const Set& problems() {
  static Set s = [] {
    Set r;
    int count = 0;
    const nist::Entry* e = nist::entries(&count);
    for (int k = 0; k < count; ++k) {
      nist::Problem pb;
      if (!nist::load(NIST_DATA_DIR, e[k].name, pb)) {
        std::fprintf(stderr, "cannot read %s\n", e[k].name);
        std::exit(1);
      }
      r.problems.push_back(pb);
      r.models.push_back(e[k].model);
    }
    return r;
  }();
  return s;
}

// The worst parameter decides: agreements of 7.2, 3.9 and 9.0 digits give 3.9, which misses the
// threshold of 4. The result is capped at 11.
double digits_of(const nist::Problem& pb, const double* par) {
  double d = 11.0;
  for (int k = 0; k < pb.npar; ++k) {
    double t = nist::lre(par[k], pb.cert[k]);
    if (t < d) d = t;
  }
  return d;
}

Run run_nlswc(const nist::Problem& pb, nist::Model model, const std::vector<double>& start) {
  // par starts as a copy of start, because the fitted values are read back from it after the call.
  std::vector<double> wt(pb.n, 1.0), res(pb.n), par = start;
  int evals = 0;
  leastsq::ModelFunction f = [&](double* b, int, const double* xm, int n, int, int, double* pv,
                                 double*) {
    ++evals;
    model(b, xm, n, pv);
  };
  int ifixed[1] = {-1};
  double stp[1] = {0.0}, scale[1] = {0.0};
  // The solver's report goes into a local stream that is dropped on return, so it stays out of the
  // printed tables.
  std::ostringstream os;
  leastsq::NLSWC(pb.y.data(), wt.data(), pb.x.data(), pb.n, pb.m, pb.n, f, par.data(), pb.npar,
                 res.data(), 20000, ifixed, stp, 100, 0.0, -1.0, scale, 0.0, 1, 0, os);
  return {digits_of(pb, par.data()), evals};
}

// State handed to gsl_f through its void pointer. b and f are contiguous buffers sized once per
// fit, since the model takes plain arrays while a gsl_vector may have a stride.
struct GslData {
  const nist::Problem* pb;
  nist::Model model;
  int evals;
  std::vector<double> b, f;
};

// Residuals are model minus observation: a model value of 5.0 against 4.5 gives 0.5.
int gsl_f(const gsl_vector* x, void* params, gsl_vector* out) {
  GslData* d = static_cast<GslData*>(params);
  ++d->evals;
  for (int k = 0; k < d->pb->npar; ++k) d->b[k] = gsl_vector_get(x, k);
  d->model(d->b.data(), d->pb->x.data(), d->pb->n, d->f.data());
  for (int i = 0; i < d->pb->n; ++i) gsl_vector_set(out, i, d->f[i] - d->pb->y[i]);
  return GSL_SUCCESS;
}

Run run_gsl(const nist::Problem& pb, nist::Model model, const std::vector<double>& start) {
  GslData d{&pb, model, 0, std::vector<double>(pb.npar), std::vector<double>(pb.n)};
  gsl_multifit_nlinear_fdf fdf;
  fdf.f = gsl_f;
  fdf.df = nullptr;    // finite-difference Jacobian
  // The second directional derivative serves only geodesic acceleration, which the default
  // parameters leave off.
  fdf.fvv = nullptr;
  fdf.n = pb.n;
  fdf.p = pb.npar;
  fdf.params = &d;
  gsl_multifit_nlinear_parameters prm = gsl_multifit_nlinear_default_parameters();
  gsl_multifit_nlinear_workspace* w =
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &prm, pb.n, pb.npar);
  gsl_vector* x = gsl_vector_alloc(pb.npar);
  for (int k = 0; k < pb.npar; ++k) gsl_vector_set(x, k, start[k]);
  // GSL's default handler aborts the process. With it off, a failing fit is scored by the digits
  // of its last position and the set carries on.
  gsl_set_error_handler_off();
  // Initialisation already evaluates the residuals and the Jacobian at the start, so d.evals is
  // above zero before the first iteration.
  gsl_multifit_nlinear_init(x, &fdf, w);
  int info = 0;
  gsl_multifit_nlinear_driver(100, 1e-8, 1e-8, 0.0, nullptr, nullptr, &info, w);
  // sol points into the workspace, so its values are copied out before w is freed.
  gsl_vector* sol = gsl_multifit_nlinear_position(w);
  std::vector<double> par(pb.npar);
  for (int k = 0; k < pb.npar; ++k) par[k] = gsl_vector_get(sol, k);
  gsl_vector_free(x);
  gsl_multifit_nlinear_free(w);
  return {digits_of(pb, par.data()), d.evals};
}

template <class F>
void table(const char* title, F solver) {
  const Set& s = problems();
  std::printf("\n%s\n%-9s | %6s %5s | %6s %5s\n", title, "problem", "dig1", "ev1", "dig2", "ev2");
  int solved[2] = {0, 0}, evals[2] = {0, 0};
  for (size_t k = 0; k < s.problems.size(); ++k) {
    const nist::Problem& pb = s.problems[k];
    Run a = solver(pb, s.models[k], pb.start1);
    Run b = solver(pb, s.models[k], pb.start2);
    std::printf("%-9s | %6.2f %5d | %6.2f %5d\n", pb.name.c_str(), a.digits, a.evals, b.digits,
                b.evals);
    // The comparison uses the unrounded value: 3.996 prints as 4.00 but is not counted as solved.
    solved[0] += a.digits >= 4.0;
    solved[1] += b.digits >= 4.0;
    evals[0] += a.evals;
    evals[1] += b.evals;
  }
  std::printf("solved to 4 digits: start 1 %d, start 2 %d of %zu; model evaluations %d, %d\n",
              solved[0], solved[1], s.problems.size(), evals[0], evals[1]);
}

template <class F>
void counters(benchmark::State& state, F solver) {
  const Set& s = problems();
  int solved = 0, evals = 0;
  for (auto _ : state) {
    // Resetting here makes the counters describe one pass over both starts, however many
    // iterations the library chooses.
    solved = evals = 0;
    for (size_t k = 0; k < s.problems.size(); ++k) {
      for (int st = 0; st < 2; ++st) {
        const nist::Problem& pb = s.problems[k];
        Run r = solver(pb, s.models[k], st == 0 ? pb.start1 : pb.start2);
        solved += r.digits >= 4.0;
        evals += r.evals;
      }
    }
  }
  state.counters["solved"] = solved;
  state.counters["evaluations"] = evals;
}

void BM_NLSWC(benchmark::State& state) { counters(state, run_nlswc); }
void BM_GSL(benchmark::State& state) { counters(state, run_gsl); }
BENCHMARK(BM_NLSWC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GSL)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The tables run before the timed loops and load the problem set, which keeps file reading out
  // of the measured time.
  table("NLSWC (MIT = 100, automatic steps and scaling)", run_nlswc);
  table("GSL multifit_nlinear trust/LM, FD Jacobian, xtol = gtol = 1e-8, 100 iterations", run_gsl);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
