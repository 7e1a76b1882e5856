// Fuzz target: the readers of kavo-report on a run directory one of whose files comes from the
// fuzzed input.  The first byte of the input chooses the file (control.inp, params.inp,
// flow.inp, data.inp, nlsq.inp, parest.out, nlsq.out, solute1.out of the iteration-limited run
// of report/tests/runs), the rest is its text; every other file is that run's.  The tables'
// texts and the gnuplot script are built as the program builds them; gnuplot is not started.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "report/estimation_results.hpp"
#include "report/fit_plot.hpp"
#include "report/reach_metrics.hpp"
#include "report/run_input.hpp"

namespace {

const char* const kFiles[8] = {"control.inp", "params.inp", "flow.inp",  "data.inp",
                               "nlsq.inp",    "parest.out", "nlsq.out", "solute1.out"};

// A run directory with the fixture's files, made once per process.
const std::string& run_dir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/fuzz_kavo_report_XXXXXX";
    std::string d = mkdtemp(tmpl);
    for (const char* f : kFiles)
      std::filesystem::copy_file(std::string(KAVO_REPORT_FIXTURE) + "/" + f, d + "/" + f);
    return d;
  }();
  return dir;
}

void put(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, fp) != size) std::abort();
  std::fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 20000) return 0;
  const std::string& dir = run_dir();
  const int which = data[0] % 8;
  const std::string path = dir + "/" + kFiles[which];
  const std::string fixture = std::string(KAVO_REPORT_FIXTURE) + "/" + kFiles[which];
  put(path, data + 1, size - 1);

  kavoreport::RunInput run;
  std::string err;
  if (kavoreport::read_run(dir, &run, &err)) {
    std::vector<kavoreport::Group> groups = kavoreport::reach_groups(run);
    if (kavoreport::read_estimates(run, &groups, &err)) {
      for (const kavoreport::Reach& r : run.reaches)
        (void)kavoreport::reach_metrics({r.length, r.nseg, r.flow, r.area, r.disp, r.astor, r.alpha});
      std::vector<kavoreport::Site> sites;
      for (const kavoreport::Group& g : groups) {
        if (g.site > static_cast<int>(run.prloc.size()) && !run.steady_state()) continue;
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
  std::filesystem::copy_file(fixture, path, std::filesystem::copy_options::overwrite_existing);
  return 0;
}
