// Scratch copies of a run and single evaluations and fits of the model (see model_run.hpp).
#include "mc/model_run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "model/driver.hpp"
#include "model/estimation.hpp"
#include "model/estimation_fit.hpp"
#include "model/fuzz/run_harness.hpp"
#include "model/input.hpp"
#include "model/solver.hpp"
#include "model/state.hpp"
#include "model/step_bound.hpp"

namespace mc {
namespace {

namespace fs = std::filesystem;

enum Mode { MODE_PROBE, MODE_EVALUATE, MODE_FIT };

// What the model's hooks work on during one run (the hooks take no arguments).
struct RunJob {
  Mode mode = MODE_PROBE;
  const std::vector<ParamValue>* values = nullptr;
  const std::vector<std::vector<double>>* data = nullptr;
  bool completed = false;
  bool rejected = false;
  std::string rejected_message;
  RunShape shape;
  std::vector<double> sums;
  std::vector<GroupFit> fits;
};
RunJob g_job;

// The evaluation without reading the files again.  The probe run (or else the first complete
// evaluation) keeps the model state as it stands right after the input files are read (before
// any value is replaced; forked workers inherit the copy) and,
// for every reach group, the estimation records as the group is handed over (controls of the
// NLSQFIT input file, the checked observation block, the group's segments and end time).  Later
// evaluations start from a copy of that state instead of reading the files: the values are
// replaced and checked, then the same steps follow as in a full run (run type, step bound, flow
// on the segments, coefficients, steady state) and each group is evaluated from its records.
// The group records do not depend on the parameter values (observations, print locations and
// segment counts come from the files), so the probe, which simulates nothing, keeps the same
// records as an evaluation.  The model computes the same numbers either way (the tests compare
// the sums with those of kavo itself, across job counts); echo.out is not written.  Runs with unsteady flow, whose flow file is
// read again at every simulation start, always take the full path.
struct GroupRecords {
  int reach;
  kavo::KavoEst est;
  int iweight, ifixed[kavo::NPARMAX + 1];
  int isegfirst, ngrprch, nobsrch, nsegsim;
  double tfinalest;
};
struct SavedInput {
  bool have_input = false;   // the state after the input is kept
  bool ready = false;        // ... and the group records of a complete evaluation
  bool capturing = false;
  std::unique_ptr<kavo::Kavo1> k1;
  std::unique_ptr<kavo::Kavo2> k2;
  std::unique_ptr<kavo::KavoDriver> kd;
  std::unique_ptr<kavo::KavoEst> ke;
  std::vector<std::unique_ptr<GroupRecords>> groups;
};
SavedInput g_saved;

std::string g_report_name;   // NLSQFIT output file (control.inp record 6)
std::FILE* g_screen = nullptr;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The data records of control.inp: lines not starting with '#', names in columns 1 to 40.
std::vector<std::string> control_names(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    std::string name = line.substr(0, 40);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    names.push_back(name);
  }
  return names;
}

bool inside(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  for (const auto& part : fs::path(name))
    if (part == "..") return false;
  return true;
}

// Group of reaches whose first segment is s.
int first_reach_of(int s) {
  for (int r = 1; r <= kavo::kavo1.NRCH; ++r)
    if (kavo::kavo1.REACHEND[r - 1] + 1 == s) return r;
  return 0;
}

// A sampled channel area of 0 or less (the model's own check names the flow file line, which a
// sampled value does not have).
[[noreturn]] void sampled_area_error(int r, double area) {
  const records::Item items[] = {records::I(r), records::D(area)};
  kavo::fatal_input("(/,/,2X,'Error: The main channel cross-sectional area must be greater than zero.',/,/,10X,'Reach         : ',I8,/,10X,'Area Specified: ',1P,E16.8,/,/)",
                    items, 2);
}

// The checks the model makes on these values while it reads them, made again on the values
// given, with the model's messages: storage area > 0 (error2 1), channel area > 0, dispersion of
// the last segment > 0 (error8 1).
void check_value(const ParamValue& v) {
  using kavo::kavo1;
  if (v.param == 2 && !(v.value > 0.0)) kavo::error2(1, v.value, 0.0);
  if (v.param == 1 && !(v.value > 0.0)) sampled_area_error(v.reach, v.value);
  if (v.param == 0 && v.reach == kavo1.NRCH && !(v.value > 0.0)) kavo::error8(1, v.value, 0.0);
}

// After the input files are read: the values of the job replace those read.  The accessible
// sediment is held by the model only as its product with the channel sorption rate, so both are
// rebuilt from rho = RHOSORB / SORBCH (0 when SORBCH is 0) whenever one of them is given.
void apply_values() {
  using kavo::kavo1;
  if (g_saved.capturing && !g_saved.have_input && kavo1.QINT == 0.0) {
    g_saved.k1 = std::make_unique<kavo::Kavo1>(kavo::kavo1);
    g_saved.k2 = std::make_unique<kavo::Kavo2>(kavo::kavo2);
    g_saved.kd = std::make_unique<kavo::KavoDriver>(kavo::kavod);
    g_saved.ke = std::make_unique<kavo::KavoEst>(kavo::kavoest);
    g_saved.have_input = true;
  }
  if (g_job.values == nullptr) return;
  using kavo::kavod;
  for (int r = 1; r <= kavo1.NRCH; ++r) {
    const int s = kavo1.REACHEND[r - 1] + 1, last = kavo1.REACHEND[r];
    if (s > last) continue;
    double rho = kavo1.SORBCH[s][1] != 0.0 ? kavo1.RHOSORB[s][1] / kavo1.SORBCH[s][1] : 0.0;
    bool rebuild = false;
    for (const ParamValue& v : *g_job.values) {
      if (v.reach != r) continue;
      check_value(v);
      for (int i = s; i <= last; ++i) {
        switch (v.param) {
          case 0: kavod.DCOEF[i] = v.value; break;
          case 1: kavo1.ACHAN[i] = v.value; break;
          case 2: kavo1.ASTOR[i] = v.value; break;
          case 3: kavo1.ALPHA[i] = v.value; break;
          case 4: kavo1.DECAYCH[i][1] = v.value; break;
          case 5: kavo1.DECAYSZ[i][1] = v.value; break;
          case 6: rho = v.value; break;
          case 7: kavo1.KD[i][1] = v.value; break;
          case 8: kavo1.SORBCH[i][1] = v.value; break;
          case 9: kavo1.SORBSZ[i][1] = v.value; break;
          default: break;
        }
      }
      if (v.param == 6 || v.param == 8) rebuild = true;
    }
    if (rebuild)
      for (int i = s; i <= last; ++i) kavo1.RHOSORB[i][1] = rho * kavo1.SORBCH[i][1];
  }
}

std::string group_text(int first, int last) {
  return first == last ? "reach " + std::to_string(last)
                       : "reaches " + std::to_string(first) + "-" + std::to_string(last);
}

// Predictions and weights of the current group for the values in the state, every parameter
// held fixed (setup then only re-interpolates the two bounding faces, as for any evaluation).
// false when the model rejects the values (okparam).
bool evaluate_current(std::vector<double>* pred, std::vector<double>* wt) {
  using namespace kavo;
  int saved[NPARMAX + 1];
  std::memcpy(saved, kavo1.IFIXED, sizeof saved);
  for (int i = 1; i <= NPARMAX; ++i) kavo1.IFIXED[i] = 1;
  double par[NPARMAX];
  getpar(kavo1.ISEGFIRST, par);
  const int n = kavoest.NOBS;
  pred->assign(static_cast<size_t>(n), 0.0);
  wt->assign(static_cast<size_t>(n), 1.0);
  const bool ok = okparam(par);
  if (ok) kavorun(par, NPARMAX, &kavoest.XM[1], n, 1, MAXOBS, pred->data(), wt->data());
  std::memcpy(kavo1.IFIXED, saved, sizeof saved);
  return ok;
}

void group_hook(int r) {
  using namespace kavo;
  const int first = first_reach_of(kavo1.ISEGFIRST);
  const int n = kavoest.NOBS;
  if (g_job.mode == MODE_FIT) {
    const size_t g = g_job.fits.size();
    if (g_job.data != nullptr && g < g_job.data->size())
      for (int j = 1; j <= n && j <= static_cast<int>((*g_job.data)[g].size()); ++j)
        kavoest.Y[j] = (*g_job.data)[g][static_cast<size_t>(j - 1)];
    estimate_parameters(r);
    GroupFit fit;
    getpar(kavo1.ISEGFIRST, fit.par);
    fit.y.assign(&kavoest.Y[1], &kavoest.Y[1] + n);
    if (!evaluate_current(&fit.pred, &fit.wt) && !g_job.rejected) {
      g_job.rejected = true;
      g_job.rejected_message = group_text(first, r) + ": the estimates are outside what the model accepts";
    }
    g_job.fits.push_back(fit);
    return;
  }
  if (g_saved.capturing) {
    auto gr = std::make_unique<GroupRecords>();
    gr->reach = r;
    gr->est = kavoest;
    gr->iweight = kavo1.IWEIGHT;
    std::memcpy(gr->ifixed, kavo1.IFIXED, sizeof gr->ifixed);
    gr->isegfirst = kavo1.ISEGFIRST;
    gr->ngrprch = kavo1.NGRPRCH;
    gr->nobsrch = kavo1.NOBSRCH;
    gr->nsegsim = kavo1.NSEGSIM;
    gr->tfinalest = kavo1.TFINALEST;
    g_saved.groups.push_back(std::move(gr));
  }
  if (g_job.mode == MODE_PROBE) {
    g_job.shape.groups.push_back(ReachGroup{first, r, n});
    return;
  }
  std::vector<double> pred, wt;
  double sum = NAN;
  if (evaluate_current(&pred, &wt)) {
    sum = 0.0;
    for (int j = 0; j < n; ++j) {
      const double d = kavoest.Y[j + 1] - pred[static_cast<size_t>(j)];
      sum += wt[static_cast<size_t>(j)] * d * d;
    }
  } else if (!g_job.rejected) {
    g_job.rejected = true;
    g_job.rejected_message = group_text(first, r) +
                             ": values outside what the model simulates (dispersion >= 0.01, "
                             "areas > 0, rates and coefficients >= 0)";
  }
  g_job.sums.push_back(sum);
}

void model_body() {
  using namespace kavo;
  kavo1.NGRPRCH = 0;
  kavo1.NOBSRCH = 0;
  kavoest.NPAR = NPARMAX;
  maininit();
  if (g_job.mode == MODE_PROBE) {
    g_job.shape.nreach = kavo1.NRCH;
    g_job.shape.unsteady = kavo1.QINT != 0.0;
    g_job.shape.steady_state = std::strncmp(kavo2.RUNTYPE, "Steady-State", 12) == 0;
    g_job.shape.iweight = kavo1.IWEIGHT;
    for (int i = 1; i <= NPARMAX; ++i) g_job.shape.ifixed[i - 1] = kavo1.IFIXED[i];
  }
  reachest();
  g_job.completed = true;
}

// An evaluation from the kept state and group records (see SavedInput).
void saved_input_body() {
  using namespace kavo;
  fill_ldevices();
  kavo1 = *g_saved.k1;
  kavo2 = *g_saved.k2;
  kavod = *g_saved.kd;
  kavoest = *g_saved.ke;
  apply_values();
  settype();
  check_final_steps();
  flowinit();
  preproc();
  steady(kavod.NSEGTOT);
  // The model function writes its trial line to the parameter estimates file.
  openout(LD_PAREST, "/dev/null", 9);
  for (const auto& gr : g_saved.groups) {
    kavoest = gr->est;
    kavo1.IWEIGHT = gr->iweight;
    std::memcpy(kavo1.IFIXED, gr->ifixed, sizeof gr->ifixed);
    kavo1.ISEGFIRST = gr->isegfirst;
    kavo1.NGRPRCH = gr->ngrprch;
    kavo1.NOBSRCH = gr->nobsrch;
    kavo1.NSEGSIM = gr->nsegsim;
    kavo1.TFINALEST = gr->tfinalest;
    group_hook(gr->reach);
  }
  g_job.completed = true;
}

// The model's screen output of the last run (its fatal messages) as one line.
std::string screen_line() {
  if (g_screen == nullptr) return "";
  std::fflush(g_screen);
  const std::string text = read_text(fuzzrun::run_dir() + "/screen.txt");
  std::string line;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  const std::string notice = "**** Fatal Input Error, See file echo.out ****";
  const size_t at = line.find(notice);
  if (at != std::string::npos) line.erase(at, notice.size());
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.empty()) line = "the model ended with a failure to read or write one of its files";
  return line;
}

void run_job() {
  g_job.completed = false;
  g_job.rejected = false;
  g_job.rejected_message.clear();
  g_job.sums.clear();
  g_job.fits.clear();
  if (g_screen != nullptr) {
    std::fflush(g_screen);
    if (ftruncate(fileno(g_screen), 0) != 0) {}
    std::rewind(g_screen);
  }
  kavo::set_after_input_hook(apply_values);
  kavo::set_group_fit(group_hook);
  if (g_job.mode == MODE_EVALUATE && g_saved.ready) {
    // saved_input_body overwrites every model record from the kept copies.
    fuzzrun::harness_run_on_kept_state(saved_input_body);
  } else {
    g_saved.capturing = g_job.mode != MODE_FIT && !g_saved.ready;
    if (g_saved.capturing) g_saved.groups.clear();
    fuzzrun::harness_run(model_body);
    if (g_saved.capturing && g_job.completed && g_saved.have_input) g_saved.ready = true;
    g_saved.capturing = false;
  }
  kavo::set_after_input_hook(nullptr);
  kavo::set_group_fit(nullptr);
}

}  // namespace

bool open_scratch_run(const std::string& rundir, std::string* err) {
  const std::string control = rundir + "/control.inp";
  std::ifstream probe(control, std::ios::binary);
  if (!probe) {
    *err = control + ": cannot be read";
    return false;
  }
  const std::string text = read_text(control);
  const std::vector<std::string> names = control_names(text);
  if (names.size() < 6) {
    *err = control + ": fewer than the 6 file name records a run needs";
    return false;
  }
  for (int k = 4; k < 6; ++k)
    if (!inside(names[static_cast<size_t>(k)])) {
      *err = control + ": record " + std::to_string(k + 1) + " (" + names[static_cast<size_t>(k)] +
             ") must be a relative name inside the run directory";
      return false;
    }
  // The harness announces its directory on standard error; kavo-mc's workers stay quiet.
  std::fflush(stderr);
  const int saved = dup(2);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 2);
  fuzzrun::harness_init("kavo-mc");
  if (saved >= 0) {
    dup2(saved, 2);
    close(saved);
  }
  if (null >= 0) close(null);
  const std::string dir = fuzzrun::run_dir();
  g_screen = std::freopen((dir + "/screen.txt").c_str(), "w+", stdout);
  kavo::set_warnings_enabled(false);
  fuzzrun::put_file("control.inp", text);
  for (int k = 0; k < 6; ++k) {
    const std::string& name = names[static_cast<size_t>(k)];
    std::error_code ec;
    if (inside(name)) fs::create_directories(fs::path(dir + "/" + name).parent_path(), ec);
    if (k >= 4 || name.empty() || name[0] == '/') continue;   // absolute inputs are only read
    const std::string from = rundir + "/" + name;
    std::ifstream in(from, std::ios::binary);
    if (!in) continue;   // the model's own missing-file message reports it
    fuzzrun::put_file(name, read_text(from));
  }
  g_report_name = names[5];
  return true;
}

void close_scratch_run() {
  std::error_code ec;
  fs::remove_all(fuzzrun::run_dir(), ec);
}

bool probe_run(const std::string& rundir, RunShape* shape, std::string* err) {
  g_job = RunJob();
  g_job.mode = MODE_PROBE;
  run_job();
  if (!g_job.completed) {
    *err = rundir + "/control.inp: the run ends with: " + screen_line();
    return false;
  }
  *shape = g_job.shape;
  if (shape->groups.empty()) {
    *err = rundir + "/control.inp: the data file holds no observations to compare with";
    return false;
  }
  return true;
}

Evaluation evaluate(const std::vector<ParamValue>& values) {
  g_job.mode = MODE_EVALUATE;
  g_job.values = &values;
  g_job.data = nullptr;
  run_job();
  g_job.values = nullptr;
  Evaluation e;
  if (!g_job.completed) {
    e.message = screen_line();
    return e;
  }
  if (g_job.rejected) {
    e.message = g_job.rejected_message;
    return e;
  }
  e.ok = true;
  e.sums = g_job.sums;
  for (double s : e.sums) e.total += s;
  return e;
}

Fit fit_run(const std::vector<ParamValue>& start, const std::vector<std::vector<double>>& data) {
  g_job.mode = MODE_FIT;
  g_job.values = &start;
  g_job.data = data.empty() ? nullptr : &data;
  run_job();
  g_job.values = nullptr;
  g_job.data = nullptr;
  Fit f;
  if (!g_job.completed) {
    f.message = screen_line();
    return f;
  }
  if (g_job.rejected) {
    f.message = g_job.rejected_message;
    return f;
  }
  f.ok = true;
  f.groups = g_job.fits;
  f.report = read_text(fuzzrun::run_dir() + "/" + g_report_name);
  return f;
}

}  // namespace mc
