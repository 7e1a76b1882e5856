// Running kavo's model inside kavo-mc: a scratch copy of the run directory per process, and one
// evaluation of the model for a set of reach parameter values.
//
// The model keeps its state in process-wide records and ends a run through its end-of-run
// handler; the run harness of the model's fuzz targets (model/fuzz/run_harness.hpp) provides
// both the private directory and the jump back from a fatal end.  Every evaluation starts from
// a fresh state: the run's files are read as kavo reads them, the given values replace those of
// the input files right after reading (before the run type, the flow on the segments, the
// coefficients and the steady state are derived), and then the estimation stage runs with every
// parameter held fixed: each reach group ending with a reach that has observations is
// simulated once, exactly as kavo evaluates its starting values (segments 1 .. last segment of
// the group + 15, its print location or observation distances, weights by IWEIGHT), and
//   S_g = sum_j w_j (y_j - p_j)^2
// is its weighted sum of squares.  The final simulation is not run, so no output file of the
// run is written; echo.out and the estimation files land in the scratch directory.
#pragma once

#include <string>
#include <vector>

namespace mc {

// A reach group of the estimation: reaches first..last, the last one with observations.
struct ReachGroup {
  int first, last;
  int nobs;
};

// What kavo-mc needs to know of a run before sampling.
struct RunShape {
  int nreach = 0;
  bool unsteady = false;      // flow interval != 0
  bool steady_state = false;  // DT < 1e-10
  int iweight = 0;
  int ifixed[10] = {0};       // per parameter: 0 estimated, else fixed
  std::vector<ReachGroup> groups;
};

struct ParamValue {
  int reach;   // 1-based
  int param;   // 0..9 in the model's parameter vector order
  double value;
};

struct Evaluation {
  bool ok = false;
  std::string message;          // one line, when !ok
  std::vector<double> sums;     // per group
  double total = 0.0;
};

// Makes this process's scratch directory and copies control.inp and the input files it names
// (records 1 to 4) from `rundir` into it.  Output names (records 5 and 6) must stay inside the
// scratch directory: absolute names and names with ".." are refused.  Call once per process
// (each forked worker calls it for itself).  Returns false with err = "FILE: what is wrong".
bool open_scratch_run(const std::string& rundir, std::string* err);

// Removes the scratch directory of this process (a worker before it ends).
void close_scratch_run();

// Runs the model once with the input files as they are and reports the shape of the run.
// false with err = "RUNDIR/control.inp: the run ends with: MESSAGE" when it cannot be simulated.
bool probe_run(const std::string& rundir, RunShape* shape, std::string* err);

// One evaluation with `values` written into the reaches (see the file comment).
Evaluation evaluate(const std::vector<ParamValue>& values);

// ---- for the bootstrap ------------------------------------------------------------------------

// Per group: the estimates (all ten parameters at the group's first segment), and at the
// estimates the predictions, the weights and the observations.
struct GroupFit {
  double par[10];
  std::vector<double> y, pred, wt;
};

struct Fit {
  bool ok = false;
  std::string message;
  std::vector<GroupFit> groups;
  std::string report;   // text of the NLSQFIT output file of the fit
};

// Fits the run as kavo does (its estimation stage), starting from `start` values (empty: the
// input files), with the observations of group g replaced by `data[g]` when `data` is not
// empty.  Fills per group the estimates and the predictions and weights at the estimates.
Fit fit_run(const std::vector<ParamValue>& start, const std::vector<std::vector<double>>& data);

}  // namespace mc
