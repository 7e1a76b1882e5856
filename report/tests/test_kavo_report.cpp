// Tests of kavo-report: the transport measures of a reach against hand calculations, and the
// program on two finished kavo runs (runs/), whose tables must hold the values computed by
// hand from the input files and the estimates of the runs' reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/reach_metrics.hpp"
#include "testing/child_run.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;
using kavoreport::ReachMetrics;
using kavoreport::ReachValues;

namespace {

TEST(ReachMetrics, HandCalculatedMeasures) {
  struct Case {
    ReachValues v;
    double u, dai, ts, fmed, pe;
    const char* why;
  } cases[] = {
      // u = 0.125/0.35; DaI = 5e-5 * 4.5 * 150 / u = 0.0945; ts = 0.1/(5e-5 * 0.35);
      // F = (1 - exp(-0.028)) * 0.1/0.45; Pe = u * 5 / 0.25
      {{150, 30, 0.125, 0.35, 0.25, 0.10, 5e-5}, 0.125 / 0.35, 0.0945, 0.1 / (5e-5 * 0.35),
       (1 - std::exp(-0.028)) * 0.1 / 0.45, 20 * 0.125 / 0.35, "the bundled reach 1 at its truth"},
      // u = 0.2; DaI = 1e-3 * 51 * 100 / 0.2 = 25.5; ts = 0.001/(1e-3 * 0.05) = 20;
      // F = (1 - exp(-1)) * 0.001/0.051; Pe = 0.2 * 1 / 0.02 = 10
      {{100, 100, 0.01, 0.05, 0.02, 0.001, 1e-3}, 0.2, 25.5, 20.0,
       (1 - std::exp(-1.0)) * 0.001 / 0.051, 10.0, "fast exchange, small storage"},
      // u = 2; DaI = 1e-6 * 3 * 1000 / 2 = 0.0015; ts = 0.5/1e-6 = 5e5;
      // F = (1 - exp(-1e-4)) / 3; Pe = 2 * 100 / 5 = 40
      {{1000, 10, 2.0, 1.0, 5.0, 0.5, 1e-6}, 2.0, 0.0015, 5e5, (1 - std::exp(-1e-4)) / 3.0, 40.0,
       "slow exchange, coarse grid"},
  };
  for (const Case& c : cases) {
    const ReachMetrics m = kavoreport::reach_metrics(c.v);
    EXPECT_NEAR(m.velocity, c.u, 1e-12 * c.u) << c.why;
    EXPECT_NEAR(m.dai, c.dai, 1e-12 * c.dai) << c.why;
    EXPECT_NEAR(m.residence, c.ts, 1e-12 * c.ts) << c.why;
    EXPECT_NEAR(m.fmed200, c.fmed, 1e-9 * c.fmed) << c.why;
    EXPECT_NEAR(m.peclet, c.pe, 1e-12 * c.pe) << c.why;
  }
}

TEST(ReachMetrics, IdentifiabilityFlagOutsideTenthToTen) {
  const struct {
    double dai;
    bool flagged;
  } cases[] = {{0.0999, true}, {0.1, false}, {1.0, false}, {10.0, false}, {10.01, true},
               {NAN, true}, {INFINITY, true}};
  for (const auto& c : cases) EXPECT_EQ(kavoreport::poorly_identifiable(c.dai), c.flagged) << c.dai;
}

// ---- the program on finished runs ------------------------------------------------------------

struct ReportRun {
  int status;
  std::string out, err, dir;
};

using testsupport::file_text;

// Copies run directory `name` of runs/ to a fresh folder and runs kavo-report with `args`
// (RUNDIR stands for that folder).
ReportRun run_report(const char* name, const std::vector<std::string>& args) {
  ReportRun r{-1, "", "", testsupport::make_temp_dir("kavo_report_test_")};
  if (name != nullptr)
    for (const auto& e : fs::directory_iterator(std::string(KAVO_REPORT_RUNS) + "/" + name))
      fs::copy_file(e.path(), r.dir + "/" + e.path().filename().string());
  testsupport::ChildRun how;
  how.argv = {KAVO_REPORT_BIN};
  for (const std::string& a : args) how.argv.push_back(a == "RUNDIR" ? r.dir : a);
  const testsupport::ChildResult c = testsupport::run_child(how);
  r.status = c.status;
  r.out = c.out;
  r.err = c.err;
  return r;
}

std::vector<std::vector<std::string>> csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream ls(line);
    std::string x;
    while (std::getline(ls, x, ',')) f.push_back(x);
    rows.push_back(f);
  }
  return rows;
}

// Width and height from the IHDR chunk of a PNG file; 0 x 0 when it is not one.
std::pair<int, int> png_size(const std::string& data) {
  if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto be = [&](size_t o) {
    return (static_cast<unsigned char>(data[o]) << 24) | (static_cast<unsigned char>(data[o + 1]) << 16) |
           (static_cast<unsigned char>(data[o + 2]) << 8) | static_cast<unsigned char>(data[o + 3]);
  };
  return {static_cast<int>(be(16)), static_cast<int>(be(20))};
}

const char* const kReachesHeader =
    "reach,length [m],mean velocity u=Q/A [m/s],dispersion D [m2/s],channel area A [m2],"
    "storage zone area As [m2],exchange coefficient alpha [1/s],DaI=alpha(1+A/As)L/u [-],"
    "storage residence time As/(alpha A) [s],F_med 200 m [-],cell Peclet number u dx/D [-]";
const char* const kEstimatesHeader =
    "reach group,parameter [unit],estimate,lower 95 % limit,upper 95 % limit,convergence message";

struct ReachRow {
  double length, u, d, a, as, alpha, dai, ts, fmed, pe;
};

void expect_reaches(const std::string& text, const std::vector<ReachRow>& want, const char* run) {
  const auto rows = csv(text);
  ASSERT_EQ(rows.size(), want.size() + 1) << run << "\n" << text;
  for (size_t r = 0; r < want.size(); ++r) {
    const auto& f = rows[r + 1];
    ASSERT_EQ(f.size(), 11u) << run << " reach " << r + 1;
    EXPECT_EQ(f[0], std::to_string(r + 1));
    const double got[10] = {std::atof(f[1].c_str()), std::atof(f[2].c_str()), std::atof(f[3].c_str()),
                            std::atof(f[4].c_str()), std::atof(f[5].c_str()), std::atof(f[6].c_str()),
                            std::atof(f[7].c_str()), std::atof(f[8].c_str()), std::atof(f[9].c_str()),
                            std::atof(f[10].c_str())};
    const ReachRow& w = want[r];
    const double exp[10] = {w.length, w.u, w.d, w.a, w.as, w.alpha, w.dai, w.ts, w.fmed, w.pe};
    static const char* const col[10] = {"length", "u", "D", "A", "As", "alpha", "DaI", "ts", "F_med", "Pe"};
    for (int k = 0; k < 10; ++k) {
      if (std::isinf(exp[k]))
        EXPECT_EQ(got[k], exp[k]) << run << " reach " << r + 1 << " " << col[k];
      else
        EXPECT_NEAR(got[k], exp[k], 2e-7 * std::fabs(exp[k])) << run << " reach " << r + 1 << " " << col[k];
    }
  }
}

TEST(KavoReport, BundledStudyTablesPlotAndSummary) {
  ReportRun r = run_report("tracer", {"RUNDIR"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string rep = r.dir + "/report";
  // By hand from params.inp/flow.inp (Q at the reach centre: 0.125 m3/s plus the lateral
  // inflow above it, 2e-5 m2/s over 125 m in reach 2, 4e-5 m2/s over 125 m in reach 4) and the
  // estimates of estimation_report.out: u = Q/A, DaI = alpha (1 + A/As) L/u,
  // ts = As/(alpha A), F = (1 - exp(-200 alpha/u)) As/(A + As), Pe = u (L/n)/D.
  const std::string reaches = file_text(rep + "/reaches.csv");
  EXPECT_EQ(reaches.substr(0, reaches.find('\n')), kReachesHeader);
  expect_reaches(reaches,
                 {{150, 0.125 / 0.35, 0.24942902, 0.35, 0.099133127, 0.49459180e-4, 0.0941136215,
                   5726.692309, 0.006029456683, 7.159208202},
                  {250, 0.1275 / 0.45, 0.39328555, 0.45, 0.29970191, 0.10075247e-3, 0.2223807272,
                   6610.301906, 0.02744334616, 3.602132513},
                  {250, 0.130 / 0.30, 0.33977237, 0.30, 0.080215944, 0.38063673e-4, 0.1040874168,
                   7024.715665, 0.003674004981, 6.376818299},
                  {250, 0.135 / 0.50, 0.45785113, 0.50, 0.20261725, 0.81307520e-4, 0.2610654202,
                   4983.973192, 0.01685550985, 2.948556663}},
                 "tracer");
  const auto est = csv(file_text(rep + "/estimates.csv"));
  ASSERT_EQ(est.size(), 13u);
  EXPECT_EQ(file_text(rep + "/estimates.csv").substr(0, std::string(kEstimatesHeader).size()), kEstimatesHeader);
  const std::vector<std::string> first = {"1", "dispersion coefficient [m2/s]", "0.24942902",
                                          "0.23901024", "0.25984779",
                                          "PARAMETER AND RESIDUAL SUM OF SQUARES CONVERGENCE"};
  EXPECT_EQ(est[1], first);
  const std::vector<std::string> last = {"4", "storage zone exchange coefficient [1/s]",
                                         "8.130752e-05", "7.6638815e-05", "8.5976225e-05",
                                         "RESIDUAL SUM OF SQUARES CONVERGENCE"};
  EXPECT_EQ(est[12], last);
  // Four sites: four bands of 520 pixels below a 120-pixel margin.
  EXPECT_EQ(png_size(file_text(rep + "/fit.png")), std::make_pair(1400, 120 + 4 * 520));
  EXPECT_FALSE(fs::exists(rep + "/.fit.gp"));
  EXPECT_FALSE(fs::exists(rep + "/fit.png.part"));
  // Only reach 1 (DaI 0.094) is flagged.
  EXPECT_NE(r.out.find("reach 1: u = 0.3571 m/s, DaI = 0.0941, cell Peclet number = 7.16  DaI "
                       "outside 0.1-10: parameters poorly identifiable\n"),
            std::string::npos)
      << r.out;
  size_t flags = 0;
  for (size_t p = 0; (p = r.out.find("poorly identifiable", p)) != std::string::npos; ++p) ++flags;
  EXPECT_EQ(flags, 1u) << r.out;
  EXPECT_NE(r.out.find("relative weights"), std::string::npos);
  fs::remove_all(r.dir);
}

TEST(KavoReport, IterationLimitGroupOfTwoReachesWithoutLimits) {
  ReportRun r = run_report("iteration_limit", {"RUNDIR"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rep = r.dir + "/report";
  // One group (reaches 1 and 2, reach 1 without samples) with the channel area estimated:
  // both reaches get the group's estimates; u = 0.1/0.54326821; L/n = 10 m in both reaches.
  expect_reaches(file_text(rep + "/reaches.csv"),
                 {{200, 0.1 / 0.54326821, 1.9759970, 0.54326821, 0.31473512, 0.46216247e-4,
                   0.1368934694, 12535.34348, 0.01796538959, 0.9315355353},
                  {300, 0.1 / 0.54326821, 1.9759970, 0.54326821, 0.31473512, 0.46216247e-4,
                   0.2053402042, 12535.34348, 0.01796538959, 0.9315355353}},
                 "iteration_limit");
  const auto est = csv(file_text(rep + "/estimates.csv"));
  ASSERT_EQ(est.size(), 5u);
  const char* const names[4] = {"dispersion coefficient [m2/s]", "channel area [m2]",
                                "storage zone area [m2]", "storage zone exchange coefficient [1/s]"};
  const char* const values[4] = {"1.975997", "0.54326821", "0.31473512", "4.6216247e-05"};
  for (int k = 0; k < 4; ++k) {
    const std::vector<std::string> want = {"1-2", names[k], values[k], "NC", "NC",
                                           "ITERATION LIMIT REACHED"};
    EXPECT_EQ(est[k + 1], want);
  }
  EXPECT_EQ(png_size(file_text(rep + "/fit.png")), std::make_pair(1400, 120 + 520));
  EXPECT_NE(r.out.find("group 1-2: ITERATION LIMIT REACHED (no confidence limits)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("poorly identifiable"), std::string::npos) << r.out;
  fs::remove_all(r.dir);
}

TEST(KavoReport, UnsteadyFlowAndAReportWithoutEstimatesTable) {
  ReportRun r = run_report("unsteady_flow", {"RUNDIR"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rep = r.dir + "/report";
  // First flow set at the flow locations 0, 50 and 100 m (the last written 10000 under F13.2):
  // Q = 2 m3/s everywhere, A = 1.0, 1.5, 2.0 m2.  Reach 1 (0-50 m, centre 25 m) has its
  // channel area estimated, 1.05 m2 (parest.out); reach 2 (centre 75 m): A = 1.75 m2.
  // 5 segments of 10 m, D = 1 m2/s, As = 0.5 m2; alpha = 0 and 1e-4 1/s.
  // Reach 1: u = 2/1.05, DaI = 0, ts = inf, F = 0, Pe = 10 u.
  // Reach 2: u = 2/1.75, DaI = 1e-4 * 4.5 * 50 / u = 0.0196875, ts = 0.5/(1e-4 * 1.75),
  //          F = (1 - exp(-0.02/u)) * 0.5/2.25, Pe = 10 u.
  const std::string reaches = file_text(rep + "/reaches.csv");
  const auto rows = csv(reaches);
  ASSERT_EQ(rows.size(), 3u) << reaches;
  EXPECT_EQ(rows[1][8], "inf");   // storage residence time without exchange
  const double u2 = 2.0 / 1.75;
  expect_reaches(
      reaches,
      {{50, 2.0 / 1.05, 1.0, 1.05, 0.5, 0.0, 0.0, INFINITY, 0.0, 20.0 / 1.05},
       {50, u2, 1.0, 1.75, 0.5, 1e-4, 0.0196875, 0.5 / (1e-4 * 1.75),
        (1 - std::exp(-0.02 / u2)) * 0.5 / 2.25, 10 * u2}},
      "unsteady_flow");
  // No stop line and no estimates table: the values of parest.out, empty limits.
  const auto est = csv(file_text(rep + "/estimates.csv"));
  ASSERT_EQ(est.size(), 5u);
  const std::vector<std::string> area = {"1", "channel area [m2]", "1.05", "", "",
                                         "not in the report"};
  EXPECT_EQ(est[1], area);
  EXPECT_NE(r.out.find("group 1: not in the report (no estimates table in the report)"),
            std::string::npos) << r.out;
  // Both reaches flagged: DaI 0 and 0.0197.
  EXPECT_NE(r.out.find("reach 1: u = 1.905 m/s, DaI = 0, cell Peclet number = 19  DaI outside"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("reach 2: u = 1.143 m/s, DaI = 0.0197, cell Peclet number = 11.4  DaI outside"),
            std::string::npos) << r.out;
  EXPECT_EQ(png_size(file_text(rep + "/fit.png")), std::make_pair(1400, 120 + 520));
  fs::remove_all(r.dir);
}

TEST(KavoReport, CommandLineAndFileFailures) {
  {   // a folder without control.inp: one line naming the file, nothing written
    ReportRun r = run_report(nullptr, {"RUNDIR"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("kavo-report: " + r.dir + "/control.inp: cannot be opened", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(r.dir + "/report"));
    fs::remove_all(r.dir);
  }
  {   // a run whose solute output is missing (the run did not finish)
    ReportRun r = run_report("tracer", {"RUNDIR"});
    fs::remove_all(r.dir);
    fs::create_directory(r.dir);
    for (const auto& e : fs::directory_iterator(std::string(KAVO_REPORT_RUNS) + "/tracer"))
      if (e.path().filename() != "bromide.out")
        fs::copy_file(e.path(), r.dir + "/" + e.path().filename().string());
    ReportRun again = run_report(nullptr, {r.dir});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find(r.dir + "/bromide.out: cannot be opened"), std::string::npos) << again.err;
    fs::remove_all(r.dir);
    fs::remove_all(again.dir);
  }
  {   // a data file whose lines hold NUL bytes: a located read error, not a read past a buffer
    ReportRun r = run_report("iteration_limit", {"--version"});
    std::ofstream(r.dir + "/data.inp", std::ios::binary) << std::string("\0\n\0\n", 4);
    ReportRun again = run_report(nullptr, {r.dir});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "kavo-report: " + r.dir + "/data.inp: line 1 cannot be read with (8I5)\n");
    fs::remove_all(r.dir);
    fs::remove_all(again.dir);
  }
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out_start;
    const char* err_start;
  } cases[] = {
      {{"--version"}, 0, "kavo-report (kavo toolkit) 1.0.0\n", ""},
      {{"--help"}, 0, "usage: kavo-report [RUNDIR]\n", ""},
      {{"a", "b"}, 2, "", "usage: kavo-report [RUNDIR]\n"},
      {{"-x"}, 2, "", "usage: kavo-report [RUNDIR]\n"},
  };
  for (const auto& c : cases) {
    ReportRun r = run_report(nullptr, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.out.rfind(c.out_start, 0), 0u) << r.out;
    EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    }
    fs::remove_all(r.dir);
  }
}

}  // namespace
