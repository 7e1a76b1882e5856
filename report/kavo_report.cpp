// kavo-report: the summary of a finished kavo run.
//
// Reads the run's control.inp and the files it names, and writes into RUNDIR/report/
//   estimates.csv  per reach group and estimated parameter: estimate, 95 % limits, the
//                  engine's stop message;
//   reaches.csv    per reach: length, u = Q/A, D, A, As, alpha (the estimates where the reach
//                  was estimated), DaI, storage residence time, F_med for 200 m, cell Peclet
//                  number;
//   fit.png        samples, simulated curve and residuals at every site with observations;
// and a short summary on standard output that flags reaches whose DaI lies outside 0.1 .. 10.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "program_info.hpp"
#include "report/atomic_file.hpp"
#include "report/estimation_results.hpp"
#include "report/fit_plot.hpp"
#include "report/reach_metrics.hpp"
#include "report/run_input.hpp"
#include "report/general_number.hpp"

using namespace kavoreport;

namespace {

// Shown for a wrong command line and handed to program_info_option. The exit statuses listed here
// must match the returns in main.
const char USAGE[] =
    "usage: kavo-report [RUNDIR]\n"
    "       kavo-report --version | --help\n"
    "Summarises the kavo run in RUNDIR (default: the current directory): reads its\n"
    "control.inp and the files it names and writes RUNDIR/report/estimates.csv,\n"
    "RUNDIR/report/reaches.csv and RUNDIR/report/fit.png; a short summary goes to standard\n"
    "output. Lengths are taken as metres, times of the files as hours, rates per second.\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 wrong command line.\n";

// Eight significant digits, as many as the estimates in the report have, so the CSV files lose
// none of them.
std::string num(double v) { return kavoreport::general_number(v, 8); }

// A single reach gives "3", a range "1-3".
std::string group_name(const Group& g) {
  return g.first_reach == g.last_reach
             ? std::to_string(g.last_reach)
             : std::to_string(g.first_reach) + "-" + std::to_string(g.last_reach);
}

// Null for reaches after the last group; these keep their input values in final_values.
const Group* group_of_reach(const std::vector<Group>& groups, int r) {
  for (const Group& g : groups)
    if (g.first_reach <= r && r <= g.last_reach) return &g;
  return nullptr;
}

// Final parameters of reach r (1-based): the estimates of its group where it has one.
ReachValues final_values(const RunInput& run, const std::vector<Group>& groups, int r) {
  const Reach& R = run.reaches[r - 1];
  // The initializer follows the member order of ReachValues, so the two must change together.
  ReachValues v{R.length, R.nseg, R.flow, R.area, R.disp, R.astor, R.alpha};
  if (const Group* g = group_of_reach(groups, r)) {
    // Only parameters 1 to 4 enter the reach values. Decay, sorption and the other estimates
    // appear in estimates.csv alone. A parameter held fixed has no entry here and keeps its input
    // value.
    for (const Estimate& e : g->estimates) {
      if (e.parameter == 1) v.disp = e.value;
      if (e.parameter == 2) v.area = e.value;
      if (e.parameter == 3) v.astor = e.value;
      if (e.parameter == 4) v.alpha = e.value;
    }
  }
  return v;
}

// One row per group and estimate, so a group without estimated parameters adds no row. A row
// begins like "1-2,dispersion coefficient [m2/s],".
std::string estimates_csv(const std::vector<Group>& groups) {
  std::string s =
      "reach group,parameter [unit],estimate,lower 95 % limit,upper 95 % limit,"
      "convergence message\n";
  for (const Group& g : groups)
    for (const Estimate& e : g.estimates) {
      // The name and unit together form one column, matching the heading "parameter [unit]".
      s += group_name(g) + "," + parameter_name(e.parameter) + " [" + parameter_unit(e.parameter) +
           "]," + num(e.value) + ",";
      // Limits: "NC" when the fit ended without them, empty when the report has no table.
      s += e.has_limits ? num(e.lower) + "," + num(e.upper)
                        : std::string(e.in_report ? "NC,NC" : ",");
      // Each of the three forms of the limits contains one comma, so the message stays in the
      // sixth column.
      s += "," + g.convergence + "\n";
    }
  return s;
}

std::string reaches_csv(const RunInput& run, const std::vector<Group>& groups) {
  std::string s =
      "reach,length [m],mean velocity u=Q/A [m/s],dispersion D [m2/s],channel area A [m2],"
      "storage zone area As [m2],exchange coefficient alpha [1/s],"
      "DaI=alpha(1+A/As)L/u [-],storage residence time As/(alpha A) [s],"
      "F_med 200 m [-],cell Peclet number u dx/D [-]\n";
  for (int r = 1; r <= static_cast<int>(run.reaches.size()); ++r) {
    // Metrics are computed from the final values, not the input ones, so DaI and the Peclet number
    // describe the fitted reach. The summary takes the same path and therefore agrees with this
    // table.
    const ReachValues v = final_values(run, groups, r);
    const ReachMetrics m = reach_metrics(v);
    s += std::to_string(r) + "," + num(v.length) + "," + num(m.velocity) + "," + num(v.disp) +
         "," + num(v.area) + "," + num(v.astor) + "," + num(v.alpha) + "," + num(m.dai) + "," +
         num(m.residence) + "," + num(m.fmed200) + "," + num(m.peclet) + "\n";
  }
  return s;
}

// The sites of fit.png: dynamic run, group k at print location k; steady state, each group's
// distances against the profile.
std::vector<Site> sites_of(const RunInput& run, const std::vector<Group>& groups) {
  std::vector<Site> sites;
  for (const Group& g : groups) {
    // The observations of a group are those of its last reach; the reaches before it in the group
    // have none.
    const Observations& o = run.obs[g.last_reach - 1];
    Site st;
    // Column 0 of an output row is the x value, time or distance, so the concentrations start at
    // column 1. Steady state uses that column for every group; a dynamic run uses column k for
    // print location k.
    int col = 1;
    char title[160];
    const std::string reaches = g.first_reach == g.last_reach
                                    ? "reach " + std::to_string(g.last_reach)
                                    : "reaches " + group_name(g);
    if (run.steady_state()) {
      std::snprintf(title, sizeof title, "Samples of %s", reaches.c_str());
    } else {
      // A group beyond the last print location has no simulated curve to compare with and is left
      // out, so there can be fewer sites than groups. The check also keeps the index into prloc
      // within range.
      if (g.site > static_cast<int>(run.prloc.size())) continue;
      col = g.site;
      std::snprintf(title, sizeof title, "Site %d at %.1f m (%s)", g.site, run.prloc[g.site - 1],
                    reaches.c_str());
    }
    st.title = title;
    for (const std::vector<double>& row : run.output) {
      st.sim_x.push_back(row[0]);
      st.sim_c.push_back(row[col]);
    }
    st.obs_x = o.x;
    st.obs_c = o.c;
    // Needs the complete curve, so it follows the loop over the rows. It gives one simulated value
    // per sample, which fit_script relies on when it subtracts them index by index. Samples
    // outside the simulated range are compared with the end value.
    for (double x : o.x) st.sim_at_obs.push_back(interpolate(st.sim_x, st.sim_c, x));
    sites.push_back(st);
  }
  return sites;
}

void summary(const RunInput& run, const std::vector<Group>& groups, const std::string& outdir,
             bool plotted) {
  std::printf("kavo run in %s: %zu reaches, reach groups estimated: %zu, %s weights\n",
              run.dir.c_str(), run.reaches.size(), groups.size(),
              run.iweight == 1 ? "relative" : "unit");
  for (const Group& g : groups) {
    // Both flags hold only if every estimate of the group has the property. If one of three
    // estimates lacks limits but all are in the report, the line says "(no confidence limits)".
    bool limits = !g.estimates.empty(), table = !g.estimates.empty();
    for (const Estimate& e : g.estimates) {
      limits = limits && e.has_limits;
      table = table && e.in_report;
    }
    std::printf("  group %s: %s%s\n", group_name(g).c_str(), g.convergence.c_str(),
                limits ? "" : table ? " (no confidence limits)" : " (no estimates table in the report)");
  }
  for (int r = 1; r <= static_cast<int>(run.reaches.size()); ++r) {
    // Computed again from the same values as reaches.csv, here with three or four digits for
    // reading.
    const ReachMetrics m = reach_metrics(final_values(run, groups, r));
    std::printf("  reach %d: u = %.4g m/s, DaI = %.3g, cell Peclet number = %.3g%s\n", r,
                m.velocity, m.dai, m.peclet,
                poorly_identifiable(m.dai) ? "  DaI outside 0.1-10: parameters poorly identifiable"
                                           : "");
  }
  // `plotted` tells whether there was a site to draw. A drawing that failed never gets here, since
  // main returns first.
  if (plotted)
    std::printf("report: %s/estimates.csv, %s/reaches.csv, %s/fit.png\n", outdir.c_str(),
                outdir.c_str(), outdir.c_str());
  else
    std::printf("report: %s/estimates.csv, %s/reaches.csv (no site with observations to plot)\n",
                outdir.c_str(), outdir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // A result of 0 or more means the option has been dealt with and is the exit status; a negative
  // one lets the run go on.
  const int answered = program_info_option(argc, argv, "kavo-report", USAGE);
  if (answered >= 0) return answered;
  // One argument at most, and no unknown option. A lone "-" passes and is taken as a folder name.
  if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0')) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  // Trailing slashes are dropped so that joined paths and messages show just one: "runs/a//"
  // becomes "runs/a". The root "/" is kept.
  std::string dir = argc == 2 ? argv[1] : ".";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();

  RunInput run;
  std::string err;
  if (!read_run(dir, &run, &err)) {
    std::fprintf(stderr, "kavo-report: %s\n", err.c_str());
    return 1;
  }
  // The groups must exist before read_estimates, which fills them in place and looks them up by
  // last reach. All input is read before the report folder is made, so a run that cannot be read
  // leaves no new folder.
  std::vector<Group> groups = reach_groups(run);
  if (!read_estimates(run, &groups, &err)) {
    std::fprintf(stderr, "kavo-report: %s\n", err.c_str());
    return 1;
  }
  const std::string outdir = dir + "/report";
  // A folder left by an earlier report is used again, and its files are replaced one by one.
  if (::mkdir(outdir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "kavo-report: %s: cannot be created: %s\n", outdir.c_str(),
                 std::strerror(errno));
    return 1;
  }
  const std::vector<Site> sites = sites_of(run, groups);
  const std::string xlabel = run.steady_state() ? "distance [m]" : "time [h]";
  // The order matters: the first failure skips the rest, and `err` then holds its reason. Tables
  // already written stay even if the drawing fails. Without sites draw_fit must not be called, as
  // fit_script divides the height of the picture by their number.
  if (!replace_file(outdir + "/estimates.csv", estimates_csv(groups), &err) ||
      !replace_file(outdir + "/reaches.csv", reaches_csv(run, groups), &err) ||
      (!sites.empty() && !draw_fit(sites, xlabel, outdir + "/fit.png", &err))) {
    std::fprintf(stderr, "kavo-report: %s\n", err.c_str());
    return 1;
  }
  // Printed last, so the paths it names are those of files already in place.
  summary(run, groups, outdir, !sites.empty());
  return 0;
}
