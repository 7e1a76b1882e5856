// Fuzz target: the readers of kavo-report on a run directory one of whose files comes from the
// fuzzed input.  The first byte of the input chooses the file (control.inp, params.inp,
// flow.inp, data.inp, nlsq.inp, parest.out, nlsq.out, solute1.out of the iteration-limited run
// of report/tests/runs), the rest is its text; every other file is that run's.  The tables'
// measures and the gnuplot script are computed as the program computes them; gnuplot is not
// started.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "report/estimation_results.hpp"
#include "report/fit_plot.hpp"
#include "report/reach_metrics.hpp"
#include "report/run_input.hpp"

namespace {

const char* const kFiles[8] = {"control.inp", "params.inp", "flow.inp",  "data.inp",
                               "nlsq.inp",    "parest.out", "nlsq.out", "solute1.out"};

void put(const std::string& path, const char* data, size_t size) {
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, fp) != size) std::abort();
  std::fclose(fp);
}

std::string read_all(const std::string& path) {
  std::string text;
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) std::abort();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
  std::fclose(fp);
  return text;
}

// The fixture's files, kept in memory, and a run directory holding them, made once per process
// and removed at its end.
struct Fixture {
  std::string dir;
  std::string text[8];
};

std::string g_dir_to_remove;
void remove_dir() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir_to_remove, ec);
}

const Fixture& fixture() {
  static const Fixture fx = [] {
    Fixture f;
    char tmpl[] = "/tmp/fuzz_kavo_report_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    f.dir = tmpl;
    g_dir_to_remove = f.dir;
    std::atexit(remove_dir);
    for (int k = 0; k < 8; ++k) {
      f.text[k] = read_all(std::string(KAVO_REPORT_FIXTURE) + "/" + kFiles[k]);
      put(f.dir + "/" + kFiles[k], f.text[k].data(), f.text[k].size());
    }
    return f;
  }();
  return fx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 20000) return 0;
  const Fixture& fx = fixture();
  const int which = data[0] % 8;
  const std::string path = fx.dir + "/" + kFiles[which];
  put(path, reinterpret_cast<const char*>(data) + 1, size - 1);

  kavoreport::RunInput run;
  std::string err;
  if (kavoreport::read_run(fx.dir, &run, &err)) {
    std::vector<kavoreport::Group> groups = kavoreport::reach_groups(run);
    if (kavoreport::read_estimates(run, &groups, &err)) {
      for (const kavoreport::Reach& r : run.reaches)
        (void)kavoreport::reach_metrics({r.length, r.nseg, r.flow, r.area, r.disp, r.astor, r.alpha});
      std::vector<kavoreport::Site> sites;
      for (const kavoreport::Group& g : groups) {
        if (!run.steady_state() && g.site > static_cast<int>(run.prloc.size())) continue;
        const int col = run.steady_state() ? 1 : g.site;
        kavoreport::Site s;
        for (const std::vector<double>& row : run.output) {
          if (static_cast<int>(row.size()) <= col) continue;
          s.sim_x.push_back(row[0]);
          s.sim_c.push_back(row[col]);
        }
        s.obs_x = run.obs[g.last_reach - 1].x;
        s.obs_c = run.obs[g.last_reach - 1].c;
        for (double x : s.obs_x) s.sim_at_obs.push_back(kavoreport::interpolate(s.sim_x, s.sim_c, x));
        sites.push_back(s);
      }
      if (!sites.empty() && sites.size() < 100) (void)kavoreport::fit_script(sites, "time [h]", "fit.png");
    }
  } else if (err.empty()) {
    std::abort();   // a failed read always says why
  }
  put(path, fx.text[which].data(), fx.text[which].size());
  return 0;
}
