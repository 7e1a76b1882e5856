// Complete estimation runs of kavo on the input sets of tests/estim_cases, whose observations
// were simulated by kavo with known parameters plus noise (see estim_cases/README.md): the fit
// from a start 30 % off recovers the parameters within the printed 95 % confidence limits, the
// estimates reach the parameter estimates file and the final simulation, and the special
// cases of the reach loop leave the files they should.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "run_support.hpp"
#include "testing/file_text.hpp"
#include "testing/golden.hpp"

using kavotest::Edit;

namespace {

std::string estim_case(const char* name) { return std::string(KAVO_ESTIM_CASES) + "/" + name; }

kavotest::RunResult run_set(const char* name, const std::vector<Edit>& edits) {
  std::string why;
  std::string dir = kavotest::prepare(estim_case(name), edits, &why);
  EXPECT_FALSE(dir.empty()) << why;
  if (dir.empty()) return kavotest::RunResult{-1, "", "", ""};
  return kavotest::run_kavo(dir);
}

double num(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// One line of the estimates table of the final report.
struct EstimateLine {
  int index;
  double par, sd, lower, upper;
};

// Lines of the report of the group whose heading names reach r, up to the next heading.
std::vector<std::string> group_report(const std::string& report, int r) {
  char key[64];
  std::snprintf(key, sizeof key, "NLSQFIT output for Reach #%3d", r);
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : testsupport::lines_of(report)) {
    if (l.find("NLSQFIT output for Reach #") != std::string::npos) in = l.find(key) != std::string::npos;
    if (in) out.push_back(l);
  }
  return out;
}

// The unfixed parameters of the estimates table, "(1X,I3,5X,' NO',2G17.8,2X,G10.4,2G17.8)".
std::vector<EstimateLine> estimates(const std::vector<std::string>& lines) {
  std::vector<EstimateLine> v;
  bool in = false;
  for (const std::string& l : lines) {
    if (l.find("95 PERCENT CONFIDENCE LIMITS") != std::string::npos) in = true;
    if (!in || l.size() < 92 || l.substr(9, 3) != " NO") continue;
    v.push_back({std::atoi(l.substr(1, 3).c_str()), num(l.substr(12, 17)), num(l.substr(29, 17)),
                 num(l.substr(58, 17)), num(l.substr(75, 17))});
  }
  return v;
}

// Rows (predictor, predicted value) of the observation table, one predictor column:
// "(1X,I4,15X,G15.8,15X,4G16.8,1X,F7.2,1X,E9.3)" and its "NC *" forms.
std::vector<std::pair<double, double>> predictions(const std::vector<std::string>& lines) {
  std::vector<std::pair<double, double>> v;
  bool in = false;
  for (const std::string& l : lines) {
    if (l.find("RESULTS FROM LEAST SQUARES FIT") != std::string::npos) in = true;
    if (l.find("STD RES VS ROW NUMBER") != std::string::npos) in = false;
    if (!in || l.size() < 100 || l[0] != ' ' || l[4] < '0' || l[4] > '9') continue;
    v.emplace_back(num(l.substr(20, 15)), num(l.substr(66, 16)));
  }
  return v;
}

// The values of the "Estimated Parameters" block of reach r in the parameter estimates file.
std::vector<double> estimated_block(const std::string& parest, int r) {
  char key[64];
  std::snprintf(key, sizeof key, "Estimated Parameters, Reach #%3d", r);
  std::vector<std::string> lines = testsupport::lines_of(parest);
  std::vector<double> v;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(key) == std::string::npos) continue;
    for (size_t k = i + 6; k < lines.size() && !lines[k].empty(); ++k) {
      std::istringstream is(lines[k]);
      double x;
      while (is >> x) v.push_back(x);
    }
  }
  return v;
}

struct Truth {
  int reach, index;
  double value;
};

std::vector<Truth> truth_of(const char* name) {
  std::vector<Truth> v;
  for (const std::string& l : testsupport::lines_of(testsupport::file_text(estim_case(name) + "/truth.txt"))) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream is(l);
    Truth t{};
    is >> t.reach >> t.index >> t.value;
    v.push_back(t);
  }
  return v;
}

// Simulated concentration at x (time or distance) in the output file: column `col` of the
// record whose first value is x.
double simulated_at(const std::string& output, double x, int col, bool* found) {
  *found = false;
  for (const std::string& l : testsupport::lines_of(output)) {
    std::istringstream is(l);
    std::vector<double> row;
    double v;
    while (is >> v) row.push_back(v);
    if (row.size() > static_cast<size_t>(col) && std::fabs(row[0] - x) < 1e-6 * (1 + std::fabs(x))) {
      *found = true;
      return row[col];
    }
  }
  return 0.0;
}

TEST(Recovery, EstimatesFromAStartThirtyPercentOffCoverTheTruth) {
  struct Case {
    const char* set;
    const char* output;   // output file of the final simulation
    bool per_site;        // group k is column k of the output (print location k); else column 1
    const char* why;
  } cases[] = {
      {"dyn_one", "solute1.out", true, "dynamic, one group of two reaches"},
      {"dyn_two", "solute1.out", true, "dynamic, two groups"},
      {"ss_one", "profile.out", false, "steady state, one group of two reaches"},
      {"ss_two", "profile.out", false, "steady state, two groups"},
      {"tracer", "bromide.out", true, "the four-reach tracer study, first two groups"},
  };
  for (const auto& c : cases) {
    kavotest::RunResult r = run_set(c.set, {});
    kavotest::RunDirGuard guard{r.dir};
    ASSERT_EQ(r.status, 0) << c.why << "\n" << r.out << r.err;
    const std::vector<std::string> names = testsupport::lines_of(testsupport::file_text(r.dir + "/control.inp"));
    auto named = [&](int k) {   // k-th file name of control.inp (comment lines passed over)
      int seen = 0;
      for (const std::string& l : names)
        if (!l.empty() && l[0] != '#' && ++seen == k) return l.substr(0, l.find(' '));
      return std::string();
    };
    const std::string report = testsupport::file_text(r.dir + "/" + named(6));
    const std::string parest = testsupport::file_text(r.dir + "/" + named(5));
    const std::string output = testsupport::file_text(r.dir + "/" + c.output);
    std::vector<int> reaches;
    for (const Truth& t : truth_of(c.set)) {
      const std::vector<EstimateLine> est = estimates(group_report(report, t.reach));
      bool seen = false;
      for (const EstimateLine& e : est) {
        if (e.index != t.index) continue;
        seen = true;
        EXPECT_LE(e.lower, t.value) << c.why << ": reach " << t.reach << " parameter " << t.index;
        EXPECT_GE(e.upper, t.value) << c.why << ": reach " << t.reach << " parameter " << t.index;
        EXPECT_GT(e.sd, 0.0);
      }
      EXPECT_TRUE(seen) << c.why << ": no estimate of parameter " << t.index << " for reach "
                        << t.reach << "\n" << report;
      if (reaches.empty() || reaches.back() != t.reach) reaches.push_back(t.reach);
    }
    for (size_t g = 0; g < reaches.size(); ++g) {
      const std::vector<std::string> lines = group_report(report, reaches[g]);
      // The estimates block of the parameter estimates file holds the reported estimates.
      const std::vector<EstimateLine> est = estimates(lines);
      const std::vector<double> block = estimated_block(parest, reaches[g]);
      ASSERT_EQ(block.size(), est.size()) << c.why << "\n" << parest;
      for (size_t k = 0; k < est.size(); ++k)
        EXPECT_NEAR(block[k], est[k].par, 1e-5 * std::fabs(est[k].par)) << c.why;
      // The final simulation runs with the estimates: at the observation times or distances it
      // gives the predictions of the fit (E13.6 output against G16.8 report values).  The first
      // of two groups was fitted on a stream cut 15 segments below it, with the reaches below
      // at their starting values, hence the wider margin (still far below the 30 % offsets of
      // the starting values).
      const double tol = g + 1 < reaches.size() ? 1e-2 : 1e-5;
      const int col = c.per_site ? static_cast<int>(g) + 1 : 1;
      for (const auto& [x, pv] : predictions(lines)) {
        bool found = false;
        const double sim = simulated_at(output, x, col, &found);
        ASSERT_TRUE(found) << c.why << ": no output record at " << x;
        EXPECT_NEAR(sim, pv, tol * std::fabs(pv) + 1e-6) << c.why << " at " << x;
      }
    }
  }
}

// First stop line " ***** ... *****" of a group's report, without the stars ("" when none).
std::string stop_message(const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (l.size() > 12 && l.compare(0, 7, " ***** ") == 0 && l.compare(l.size() - 6, 6, " *****") == 0)
      return l.substr(7, l.size() - 13);
  return "";
}

bool converged(const std::string& stop) {
  return stop == "PARAMETER CONVERGENCE" || stop == "RESIDUAL SUM OF SQUARES CONVERGENCE" ||
         stop == "PARAMETER AND RESIDUAL SUM OF SQUARES CONVERGENCE";
}

// Every group of the report (last reaches `reaches`) converged and has 95 % limits for all of
// its `nfree` estimates; `what` names the run in the failure text.
void expect_converged_with_limits(const std::string& report, const std::vector<int>& reaches,
                                  size_t nfree, const std::string& what) {
  for (int r : reaches) {
    const std::vector<std::string> lines = group_report(report, r);
    const std::string stop = stop_message(lines);
    EXPECT_TRUE(converged(stop)) << what << ", reach " << r << ": \"" << stop << "\"";
    const std::vector<EstimateLine> est = estimates(lines);
    EXPECT_EQ(est.size(), nfree) << what << ", reach " << r << ": estimates without limits";
    for (const EstimateLine& e : est)
      EXPECT_TRUE(e.lower < e.par && e.par < e.upper) << what << ", reach " << r;
  }
}

TEST(Convergence, RelativeWeightsConvergeForEveryDrawOfTheFiveReachStudy) {
  // Step injection 0.13 -> 1.73 mg/L into five reaches of 1 m segments with lateral inflow,
  // sampled at the ends of reaches 2, 4 and 5 with 3 % noise, ten draws; relative weights and
  // the controls of the bundled example.  With a derivative matrix that differenced the
  // predictions under fixed weights, 9 of these 30 fits ended in false convergence without
  // limits.
  for (int d = 1; d <= 10; ++d) {
    char data[32];
    std::snprintf(data, sizeof data, "/data-%02d.inp", d);
    std::string why;
    const std::string dir = kavotest::prepare(estim_case("five_reach"), {}, &why);
    ASSERT_FALSE(dir.empty()) << why;
    testsupport::write_file(dir + "/data.inp", testsupport::file_text(dir + data));
    kavotest::RunResult r = kavotest::run_kavo(dir);
    kavotest::RunDirGuard guard{r.dir};
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expect_converged_with_limits(testsupport::file_text(dir + "/nlsq.out"), {2, 4, 5}, 3,
                                 std::string("draw ") + data);
  }
}

TEST(Convergence, RelativeWeightsConvergeOnRefinedGridsOfTheBundledExample) {
  // The bundled study with its segments multiplied (same time step): reach 1 ended in false
  // convergence from x2 on, and from x3 on without moving from its start values.
  struct Case {
    int factor;
    const char* reach1;   // the reach records of params.inp with the refined segment counts
    const char* reach2;
    const char* reach3;
    const char* reach4;
  } cases[] = {
      {3, "   90", "  150", "  150", "  150"},
      {27, "  810", " 1350", " 1350", " 1350"},
  };
  static const char* const tails[4] = {
      "         150.        0.325        0.130       3.5e-5  riffles below the injection",
      "         250.         0.52         0.39       7.0e-5  pools and woody debris",
      "         250.         0.39        0.104       2.8e-5  bedrock gorge",
      "         250.         0.65         0.26       5.6e-5  gravel bars above the weir"};
  static const char* const counts[4] = {"   30", "   50", "   50", "   50"};
  for (const Case& c : cases) {
    const char* refined[4] = {c.reach1, c.reach2, c.reach3, c.reach4};
    std::string from[4], to[4];
    std::vector<Edit> edits;
    for (int k = 0; k < 4; ++k) {
      from[k] = std::string(counts[k]) + tails[k];
      to[k] = std::string(refined[k]) + tails[k];
      edits.push_back({"params.inp", from[k].c_str(), to[k].c_str()});
    }
    std::string why;
    const std::string dir = kavotest::prepare(KAVO_EXAMPLE, edits, &why);
    ASSERT_FALSE(dir.empty()) << why;
    kavotest::RunResult r = kavotest::run_kavo(dir);
    kavotest::RunDirGuard guard{r.dir};
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expect_converged_with_limits(testsupport::file_text(dir + "/estimation_report.out"), {1, 2, 3, 4},
                                 3, "segments x" + std::to_string(c.factor));
  }
}

TEST(ReachLoop, NoFreeParameterLeavesEmptyLabelAndEstimateLines) {
  // The engine refuses the call (no parameter to estimate) and evaluates nothing: the heading,
  // three empty label/dash lines and the estimates block with empty lines.
  std::vector<Edit> edits;
  static const char* const names[4] = {"dispersion", "channel area", "storage area", "exchange"};
  static char lines[4][2][64];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(lines[i][0], 64, "    0          0.0  %s", names[i]);
    std::snprintf(lines[i][1], 64, "    1          0.0  %s", names[i]);
    edits.push_back({"nlsq.inp", lines[i][0], lines[i][1]});
  }
  kavotest::RunResult r = run_set("dyn_one", edits);
  kavotest::RunDirGuard guard{r.dir};
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string want =
      "\n\n\n  Parameter Estimation, Reach #  2\n  --------------------------------\n\n"
      "\n\n\n"
      "\n\n  Estimated Parameters, Reach #  2\n  --------------------------------\n\n"
      "\n\n\n\n";
  EXPECT_EQ(testsupport::golden_difference(want, testsupport::file_text(r.dir + "/parest.out")), "");
  const std::string report = testsupport::file_text(r.dir + "/nlsq.out");
  EXPECT_NE(report.find(" THE NUMBER OF ELEMENTS IN IFIXED   EQUAL TO ZERO     IS      0."),
            std::string::npos) << report;
  EXPECT_NE(report.find("       CALL NLSWC (Y, WT, XM, N, M, IXM, NLSMDL,"), std::string::npos);
}

TEST(ReachLoop, EightFreeParametersWriteTrialLinesOfSixAndTwo) {
  // Parameters 1 to 8 free (decay and sorption options off, so 5 to 8 leave the simulation
  // unchanged): every trial line of the parameter estimates file is followed by one of two.
  std::string why;
  std::string dir = kavotest::prepare(estim_case("dyn_one"), {}, &why);
  ASSERT_FALSE(dir.empty()) << why;
  kavotest::RunDirGuard guard{dir};
  std::string nlsq = testsupport::file_text(dir + "/nlsq.inp");
  for (int k = 0; k < 4; ++k) nlsq.replace(nlsq.find("    1          0.0\n"), 19, "    0          0.0\n");
  nlsq.replace(nlsq.find("   30  MIT"), 10, "    1  MIT");
  testsupport::write_file(dir + "/nlsq.inp", nlsq);
  kavotest::RunResult r = kavotest::run_kavo(dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = testsupport::lines_of(testsupport::file_text(dir + "/parest.out"));
  int six = 0, two = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].size() != 6 * 14 - 1) continue;   // six E13.5 fields, blank-separated
    ++six;
    if (lines[i + 1].size() == 2 * 14 - 1) ++two;
  }
  EXPECT_GT(six, 8) << "one trial line per evaluation";
  EXPECT_EQ(six, two);
}

TEST(ReachLoop, LaterFatalObservationErrorKeepsEarlierEstimates) {
  // Reach 3's observations out of order: the run stops with the ordering message after the
  // group of reach 1 has been estimated and written.
  kavotest::RunResult r = run_set("dyn_two", {{"data.inp", "         0.6000       0.089385",
                                               "         9.6000       0.089385"}});
  kavotest::RunDirGuard guard{r.dir};
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("Observations must be entered in order of ascending time"), std::string::npos)
      << r.out;
  const std::string parest = testsupport::file_text(r.dir + "/parest.out");
  EXPECT_EQ(estimated_block(parest, 1).size(), 3u) << parest;
  EXPECT_EQ(parest.find("Reach #  3"), std::string::npos);
}

}  // namespace

namespace {

// Compares a produced file with the golden file of the input set; KAVO_REGENERATE_GOLDEN=1
// rewrites the golden file instead (on purpose only; review the diff).
std::string against_golden(const std::string& produced, const char* set, const char* golden) {
  const std::string path = estim_case(set) + "/" + golden;
  if (const char* r = std::getenv("KAVO_REGENERATE_GOLDEN"); r && std::string(r) == "1") {
    testsupport::write_file(path, produced);
    return "";
  }
  bool exists = false;
  const std::string want = testsupport::file_text(path, &exists);
  if (!exists) return "no golden file " + path;
  return testsupport::golden_difference(want, produced);
}

TEST(GoldenReports, ConvergedFitWithEverySection) {
  // NPRT = -1: step-size table, summary, first and last iteration, observation table,
  // residual plots, matrices and estimates; and the parameter estimates file with one trial
  // line per simulation.
  kavotest::RunResult r = run_set("dyn_one", {});
  kavotest::RunDirGuard guard{r.dir};
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(against_golden(testsupport::file_text(r.dir + "/nlsq.out"), "dyn_one", "nlsq.expected"), "");
  EXPECT_EQ(against_golden(testsupport::file_text(r.dir + "/parest.out"), "dyn_one", "parest.expected"), "");
}

TEST(GoldenReports, FitStoppedByTheIterationLimit) {
  // MIT = 2: the second iteration's report, the limit line, the banner with the limit
  // paragraph, the short estimates with the condition number and the table with "NC *".
  kavotest::RunResult r = run_set("dyn_one", {{"nlsq.inp", "   30  MIT", "    2  MIT"}});
  kavotest::RunDirGuard guard{r.dir};
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(against_golden(testsupport::file_text(r.dir + "/nlsq.out"), "dyn_one", "nlsq_limit.expected"), "");
}

}  // namespace

namespace {

TEST(UnsteadyFlow, EverySimulationRereadsTheFlowFile) {
  // The unsteady input set of the model tests (flow sets every hour, dt = 0.5 h) with the
  // channel decay free and observations at 1 and 2 h.  An estimation simulation runs to
  // INT((2 + 2 dt)/dt) + 2 = 8 steps, i.e. 4 h, so it needs flow sets up to 4 h: with the
  // three sets of the file the flow reader runs past its end (record-layer diagnostic,
  // status 1); with two more sets each simulation re-reads the file from its start and the
  // predictions equal the final simulation's output at the observation times.
  std::string why;
  std::string dir = kavotest::prepare("dynamic_unsteady_reactive", {}, &why);
  ASSERT_FALSE(dir.empty()) << why;
  kavotest::RunDirGuard guard{dir};
  std::string nlsq =
      "    0\n    1\n    0\n11111\n          0.0\n          0.0\n       1.0e-8\n";
  for (int k = 1; k <= 10; ++k) nlsq += k == 5 ? "    0          1.0\n" : "    1          1.0\n";
  testsupport::write_file(dir + "/nlsq.inp", nlsq);

  kavotest::RunResult short_flow = kavotest::run_kavo(dir);
  EXPECT_EQ(short_flow.status, 1);
  EXPECT_NE(short_flow.err.find("attempt to read past end of file"), std::string::npos)
      << short_flow.err;
  EXPECT_NE(short_flow.err.find("flow.inp"), std::string::npos) << short_flow.err;

  const std::vector<std::string> flow = testsupport::lines_of(testsupport::file_text(dir + "/flow.inp"));
  std::string text;
  for (const std::string& l : flow) text += l + "\n";
  // The last flow set (its four records) twice more.
  std::vector<std::string> data;
  for (const std::string& l : flow)
    if (!l.empty() && l[0] != '#') data.push_back(l);
  ASSERT_GE(data.size(), 4u);
  for (int rep = 0; rep < 2; ++rep)
    for (size_t k = data.size() - 4; k < data.size(); ++k) text += data[k] + "\n";
  testsupport::write_file(dir + "/flow.inp", text);

  kavotest::RunResult r = kavotest::run_kavo(dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> report = group_report(testsupport::file_text(dir + "/nlsq.out"), 1);
  const std::string output = testsupport::file_text(dir + "/solute1.out");
  const auto pv = predictions(report);
  ASSERT_EQ(pv.size(), 2u);
  for (const auto& [t, p] : pv) {
    bool found = false;
    const double sim = simulated_at(output, t, 1, &found);
    ASSERT_TRUE(found) << t;
    EXPECT_NEAR(sim, p, 1e-6 * std::fabs(p)) << "at " << t << " h";
  }
  int trial_lines = 0;
  for (const std::string& l : testsupport::lines_of(testsupport::file_text(dir + "/parest.out")))
    if (l.size() == 13) ++trial_lines;   // one E13.5 value
  EXPECT_GT(trial_lines, 3) << "several simulations";
}

}  // namespace
