// Complete runs of kavo on the input sets of tests/cases: echo.out against its reviewed golden
// file (date and time masked), the output files where their values follow from hand
// calculation, and the counting rules of the output records.
//
// The input sets are built so that the steady-state solution is uniform: no decay in the main
// channel, lateral inflow (if any) at the boundary concentration, and storage zones either
// uncoupled (exchange 0) or without net storage reactions.  The initial conditions are then the
// first boundary value b in every segment, and the storage zone values follow from
//   S = (alpha A C + mu_s As B) / (alpha A + (mu_s + lambda_s) As),  S = 0 if alpha = mu_s = 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_support.hpp"
#include "testing/file_text.hpp"
#include "testing/golden.hpp"

using kavotest::Edit;

namespace {

// Runs an edited copy of an input set.
kavotest::RunResult run_case(const std::string& name, const std::vector<Edit>& edits) {
  std::string why;
  std::string dir = kavotest::prepare(name, edits, &why);
  EXPECT_FALSE(dir.empty()) << why;
  if (dir.empty()) return kavotest::RunResult{-1, "", "", ""};
  return kavotest::run_kavo(dir);
}

// First `width` columns of every line.
std::vector<std::string> first_columns(const std::string& text, size_t width) {
  std::vector<std::string> v;
  for (const std::string& l : testsupport::lines_of(text)) v.push_back(l.substr(0, width));
  return v;
}

class GoldenEcho : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenEcho, EchoFileMatchesReviewedGolden) {
  const std::string name = GetParam();
  kavotest::RunResult r = run_case(name, {});
  kavotest::RunDirGuard guard_r{r.dir};
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "") << "a run that ends normally writes nothing to the screen";
  // The input checks' warnings, and nothing else, on standard error (reviewed golden).
  bool have_warnings = false;
  const std::string warnings =
      testsupport::file_text(kavotest::case_dir(name) + "/warnings.expected", &have_warnings);
  ASSERT_TRUE(have_warnings) << "no golden warnings for " << name;
  EXPECT_EQ(testsupport::golden_difference(warnings, r.err), "");
  bool exists = false;
  std::string golden = testsupport::file_text(kavotest::case_dir(name) + "/echo.expected", &exists);
  ASSERT_TRUE(exists) << "no golden echo for " << name;
  std::string echo = kavotest::mask_clock(testsupport::file_text(r.dir + "/echo.out"));
  EXPECT_EQ(testsupport::golden_difference(golden, echo), "");
}

INSTANTIATE_TEST_SUITE_P(InputSets, GoldenEcho,
                         ::testing::Values("dynamic_steady_flow", "dynamic_unsteady_reactive",
                                           "steady_state"));

TEST(OutputFiles, SteadyStateProfilesPerSegment) {
  // Segment centres from XSTART = 10 and lengths 10, 10 | 10, 10, 10 | 20 x 5.  Channel 2.5
  // everywhere; storage 0 (reach 1: no exchange, no storage sorption), 0.4 (reach 2:
  // 1e-4 * 0.8 / (1e-4 + 1e-4)), 2.5 (reach 3: exchange only); sorbed Kd * 2.5 = 0.5, 1.0, 0.
  kavotest::RunResult r = run_case("steady_state", {});
  kavotest::RunDirGuard guard_r{r.dir};
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string profile =
      "  1.500000E+01  2.500000E+00  0.000000E+00\n"
      "  2.500000E+01  2.500000E+00  0.000000E+00\n"
      "  3.500000E+01  2.500000E+00  4.000000E-01\n"
      "  4.500000E+01  2.500000E+00  4.000000E-01\n"
      "  5.500000E+01  2.500000E+00  4.000000E-01\n"
      "  7.000000E+01  2.500000E+00  2.500000E+00\n"
      "  9.000000E+01  2.500000E+00  2.500000E+00\n"
      "  1.100000E+02  2.500000E+00  2.500000E+00\n"
      "  1.300000E+02  2.500000E+00  2.500000E+00\n"
      "  1.500000E+02  2.500000E+00  2.500000E+00\n";
  const std::string sorbed =
      "  1.500000E+01  5.000000E-01\n"
      "  2.500000E+01  5.000000E-01\n"
      "  3.500000E+01  1.000000E+00\n"
      "  4.500000E+01  1.000000E+00\n"
      "  5.500000E+01  1.000000E+00\n"
      "  7.000000E+01  0.000000E+00\n"
      "  9.000000E+01  0.000000E+00\n"
      "  1.100000E+02  0.000000E+00\n"
      "  1.300000E+02  0.000000E+00\n"
      "  1.500000E+02  0.000000E+00\n";
  EXPECT_EQ(testsupport::golden_difference(profile, testsupport::file_text(r.dir + "/profile.out")), "");
  EXPECT_EQ(testsupport::golden_difference(sorbed, testsupport::file_text(r.dir + "/sorbed.out")), "");
}

TEST(ReactionRecords, SorptionRecordsFollowTheSoluteRecordWithoutDecay) {
  // The steady-state set with the decay option off and its three decay records removed: the
  // next records are the sorption records, read and echoed as before, and no decay table.
  kavotest::RunResult r = run_case("steady_state",
                                   {{"params.inp", "    1    1    1", "    1    0    1"},
                                    {"params.inp", "          0.0          0.0", "#"},
                                    {"params.inp", "          0.0       1.0e-4", "#"},
                                    {"params.inp", "          0.0          0.0", "#"}});
  kavotest::RunDirGuard guard_r{r.dir};
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string echo = testsupport::file_text(r.dir + "/echo.out");
  EXPECT_EQ(echo.find("Decay Coefficients"), std::string::npos);
  EXPECT_NE(echo.find("              2     0.000E+00   1.000E-04   0.000E+00   4.000E-01   8.000E-01\n"),
            std::string::npos);
  // Without storage decay in reach 2 its storage zone is at the background 0.8.
  std::vector<std::string> prof = testsupport::lines_of(testsupport::file_text(r.dir + "/profile.out"));
  ASSERT_EQ(prof.size(), 10u);
  EXPECT_EQ(prof[2], "  3.500000E+01  2.500000E+00  8.000000E-01");
}

TEST(OutputFiles, EstimationFilesAreCreatedEvenWithoutEstimation) {
  for (const char* name : {"dynamic_steady_flow", "steady_state"}) {
    kavotest::RunResult r = run_case(name, {});
    kavotest::RunDirGuard guard_r{r.dir};
    ASSERT_EQ(r.status, 0) << name << r.out << r.err;
    bool par = false, nls = false;
    testsupport::file_text(r.dir + "/parest.out", &par);
    testsupport::file_text(r.dir + "/nlsq.out", &nls);
    EXPECT_TRUE(par) << name;
    EXPECT_TRUE(nls) << name;
  }
}

TEST(OutputFiles, DynamicRecordsStartWithInitialConditions) {
  // Steady flow set: PRTOPT 2, three print locations, records at 0, 0.5, ..., 2.5 hours (NOUT =
  // (8 + 1) div 2 + 1 = 5 passes after the initial record).  The first record holds the uniform
  // initial state 1.0 in channel and storage zone.
  kavotest::RunResult a = run_case("dynamic_steady_flow", {});
  kavotest::RunDirGuard guard_a{a.dir};
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  std::string out = testsupport::file_text(a.dir + "/solute1.out");
  std::vector<std::string> lines = testsupport::lines_of(out);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "  0.000000E+00  1.000000E+00  1.000000E+00  1.000000E+00  1.000000E+00"
                      "  1.000000E+00  1.000000E+00");
  for (const std::string& l : lines) EXPECT_EQ(l.size(), 7u * 14u) << l;
  EXPECT_EQ(first_columns(out, 14),
            (std::vector<std::string>{"  0.000000E+00", "  5.000000E-01", "  1.000000E+00",
                                      "  1.500000E+00", "  2.000000E+00", "  2.500000E+00"}));

  // Unsteady reactive set: PRTOPT 1, two locations, NOUT = (4 + 1) div 2 + 1 = 3.  Flux 10
  // over QUP 2 gives b = 5; the sorbed file shows Kd * 5 = 0.5 at location 1 (segment 3, reach
  // 1) and 0 at location 2 (segment 6, reach 2, Kd = 0).
  kavotest::RunResult b = run_case("dynamic_unsteady_reactive", {});
  kavotest::RunDirGuard guard_b{b.dir};
  ASSERT_EQ(b.status, 0) << b.out << b.err;
  std::string sol = testsupport::file_text(b.dir + "/solute1.out");
  std::string sor = testsupport::file_text(b.dir + "/sorbed1.out");
  std::vector<std::string> sl = testsupport::lines_of(sol), so = testsupport::lines_of(sor);
  ASSERT_EQ(sl.size(), 4u);
  ASSERT_EQ(so.size(), 4u);
  EXPECT_EQ(sl[0], "  0.000000E+00  5.000000E+00  5.000000E+00");
  EXPECT_EQ(so[0], "  0.000000E+00  5.000000E-01  0.000000E+00");
  EXPECT_EQ(first_columns(sol, 14),
            (std::vector<std::string>{"  0.000000E+00", "  1.000000E+00", "  2.000000E+00",
                                      "  3.000000E+00"}));
  EXPECT_EQ(first_columns(sor, 14), first_columns(sol, 14));
}

TEST(BundledExample, RunsToTheEndWithARecordPerPrintInterval) {
  // 8 hours in steps of 0.005 h, printed every 10 steps: 1 + (1600 + 1) div 10 + 1 = 162
  // records of the time and four sites; before the injection reaches a site it shows the
  // background 0.02 mg/L.
  kavotest::RunResult r = run_case(KAVO_EXAMPLE, {});
  kavotest::RunDirGuard guard_r{r.dir};
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  std::vector<std::string> lines = testsupport::lines_of(testsupport::file_text(r.dir + "/bromide.out"));
  ASSERT_EQ(lines.size(), 162u);
  EXPECT_EQ(lines[0], "  0.000000E+00  2.000000E-02  2.000000E-02  2.000000E-02  2.000000E-02");
  EXPECT_EQ(lines[161].substr(0, 14), "  8.050000E+00");
}

// Fixed-width numeric field right-justified in w columns.
std::string field(const std::string& v, size_t w) {
  return v.size() >= w ? v : std::string(w - v.size(), ' ') + v;
}

TEST(Limits, EveryCountAtItsLimitIsAccepted) {
  // 30 reaches with 5000 segments of 2 m (20 of 167 and 10 of 166), 30 print locations,
  // 200 boundary entries, an unsteady flow file with 30 flow locations from 0 to 10000 m, and
  // 200 observation distances for reach 1, in a steady-state run.
  std::string params = "limits\n    1\n          1.0\n          0.0\n          0.0\n"
                       "          1.0\n          0.0\n          0.0\n   30\n";
  for (int r = 1; r <= 30; ++r) {
    int n = r <= 20 ? 167 : 166;
    params += field(std::to_string(n), 5) + field(std::to_string(2 * n) + ".", 13) +
              "          1.0          1.0       1.0e-4\n";
  }
  params += "    1    0    0\n   30    1\n";
  for (int i = 1; i <= 30; ++i) params += field(std::to_string(300 * i) + ".0", 13) + "\n";
  params += "  200    1\n";
  for (int i = 1; i <= 200; ++i)
    params += field(std::to_string(i) + ".0", 13) + "          1.0\n";

  std::string flow = "          1.0\n   30\n";
  for (int k = 0; k < 30; ++k) flow += field(std::to_string(k * 10000.0 / 29.0), 13) + "\n";
  std::string set;
  for (const char* v : {"0.0", "1.0", "1.0", "0.0"}) {
    for (int k = 0; k < 30; ++k) set += field(v, 13);
    set += "\n";
  }
  flow += set;

  std::string data = "  200\n";
  for (int j = 1; j <= 200; ++j)
    data += field(std::to_string(1.0 + 0.5 * j), 15) + "            1.0\n";
  for (int r = 2; r <= 30; ++r) data += "    0\n";

  kavotest::RunResult r = run_case("steady_state", {{"params.inp", "", params.c_str()},
                                                    {"flow.inp", "", flow.c_str()},
                                                    {"data.inp", "", data.c_str()}});
  kavotest::RunDirGuard guard_r{r.dir};
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testsupport::lines_of(testsupport::file_text(r.dir + "/profile.out")).size(), 5000u);
  std::string echo = testsupport::file_text(r.dir + "/echo.out");
  EXPECT_NE(echo.find("          Number of Spatial Segments    : 5000\n"), std::string::npos);
  EXPECT_NE(echo.find("          Number of Observations:200\n"), std::string::npos);
}

// Number and times of the output records: NOUT = (K + 1) div NPRSTEP + 1 with
// K = trunc((TFINAL - TIME) / DT), records at TIME + n * NPRSTEP * DT, n = 0 .. NOUT.
struct CountCase {
  const char* name;
  const char* ending_time;
  const char* time_step;
  const char* print_interval;
  std::vector<const char*> times;  // first 14 columns of every record
};

class OutputCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(OutputCount, RecordTimes) {
  const CountCase& c = GetParam();
  // A single boundary entry: no boundary change, so no change warnings in these runs.
  kavotest::RunResult r = run_case(
      "dynamic_steady_flow",
      {{"params.inp", "          2.0  ending time", c.ending_time},
       {"params.inp", "         0.25  time step [hr]", c.time_step},
       {"params.inp", "          0.5  print interval [hr]", c.print_interval},
       {"params.inp", "    3    1  NBOUND IBOUND", "    1    1"}});
  kavotest::RunDirGuard guard_r{r.dir};
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> got = first_columns(testsupport::file_text(r.dir + "/solute1.out"), 14);
  std::vector<std::string> want(c.times.begin(), c.times.end());
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OutputCount,
    ::testing::Values(
        // TIME 0, TFINAL 10, DT 0.5, print interval 1: NPRSTEP 2, K 20, NOUT 11 -> 0 .. 11 h.
        CountCase{"ten_hours_half_hour_steps", "         10.0", "          0.5", "          1.0",
                  {"  0.000000E+00", "  1.000000E+00", "  2.000000E+00", "  3.000000E+00",
                   "  4.000000E+00", "  5.000000E+00", "  6.000000E+00", "  7.000000E+00",
                   "  8.000000E+00", "  9.000000E+00", "  1.000000E+01", "  1.100000E+01"}},
        // Print interval 1, DT 0.4: 2.5 rounds to NPRSTEP 3; K = 2/0.4 = 5 (the double quotient
        // is exactly 5), NOUT = 6 div 3 + 1 = 3, the last record after TFINAL.
        CountCase{"print_interval_rounded_up", "          2.0", "          0.4", "          1.0",
                  {"  0.000000E+00", "  1.200000E+00", "  2.400000E+00", "  3.600000E+00"}},
        // TFINAL below TIME by one step: K = -1, NOUT = 0 div 1 + 1 = 1 pass.
        CountCase{"end_one_step_before_start", "        -0.25", "         0.25", "         0.25",
                  {"  0.000000E+00", "  2.500000E-01"}},
        // K = -2 with NPRSTEP 1: NOUT = -1 div 1 + 1 = 0, only the initial record.
        CountCase{"end_two_steps_before_start", "         -0.5", "         0.25", "         0.25",
                  {"  0.000000E+00"}}),
    [](const ::testing::TestParamInfo<CountCase>& i) { return std::string(i.param.name); });

// Numbers written without a decimal point: under D13.5 the last five digits are decimals
// ("25000" is 0.25), under F13.2 the last two ("10000" is 100.00), under F13.0 and F15.0 none.
// Each case spells the values of one kind of record that way; the run must read the same
// numbers, so echo.out and every output file equal those of the unedited input set.  (With a
// decimal point every one of these format texts reads the same value, so only such spellings
// show a record read with the wrong format text.)
struct NoPointCase {
  const char* name;
  const char* input_set;
  std::vector<Edit> edits;
  std::vector<const char*> outputs;  // output files to compare besides echo.out
};

void PrintTo(const NoPointCase& c, std::ostream* os) { *os << c.name; }

class FieldsWithoutDecimalPoint : public ::testing::TestWithParam<NoPointCase> {};

TEST_P(FieldsWithoutDecimalPoint, ReadAsTheSameNumbers) {
  const NoPointCase& c = GetParam();
  kavotest::RunResult plain = run_case(c.input_set, {});
  kavotest::RunDirGuard guard_plain{plain.dir};
  kavotest::RunResult edited = run_case(c.input_set, c.edits);
  kavotest::RunDirGuard guard_edited{edited.dir};
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  ASSERT_EQ(edited.status, 0) << edited.out << edited.err;
  EXPECT_EQ(testsupport::golden_difference(kavotest::mask_clock(testsupport::file_text(plain.dir + "/echo.out")),
                                 kavotest::mask_clock(testsupport::file_text(edited.dir + "/echo.out"))),
            "");
  for (const char* f : c.outputs) {
    bool exists = false;
    std::string want = testsupport::file_text(plain.dir + "/" + f, &exists);
    ASSERT_TRUE(exists) << f;
    EXPECT_EQ(testsupport::golden_difference(want, testsupport::file_text(edited.dir + "/" + f)), "") << f;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, FieldsWithoutDecimalPoint,
    ::testing::Values(
        NoPointCase{"run_settings_d13_5", "dynamic_steady_flow",
                    {{"params.inp", "          0.5  print interval [hr]", "        50000"},
                     {"params.inp", "         0.25  time step [hr]", "        25000"},
                     {"params.inp", "          2.0  ending time", "       200000"}},
                    {"solute1.out"}},
        NoPointCase{"starting_distance_d13_5", "steady_state",
                    {{"params.inp", "         10.0", "      1000000"}},
                    {"profile.out", "sorbed.out"}},
        NoPointCase{"reach_record_f13_0", "dynamic_steady_flow",
                    {{"params.inp", "    4         100.          0.5          1.0       1.0e-4  reach 1",
                      "    4          100          0.5            1       1.0e-4"}},
                    {"solute1.out"}},
        NoPointCase{"decay_and_sorption_d13_5", "dynamic_unsteady_reactive",
                    {{"params.inp", "          0.0       1.0e-4", "            0           10"},
                     {"params.inp", "       1.0e-3       2.0e-4          2.0          0.1          0.5",
                      "          100           20       200000        10000        50000"}},
                    {"solute1.out", "sorbed1.out"}},
        NoPointCase{"print_location_f13_2", "dynamic_steady_flow",
                    {{"params.inp", "        100.0", "        10000"}},
                    {"solute1.out"}},
        NoPointCase{"boundary_entry_d13_5", "dynamic_steady_flow",
                    {{"params.inp", "          1.3          3.0", "       130000       300000"}},
                    {"solute1.out"}},
        NoPointCase{"steady_flow_records_d13_5", "dynamic_steady_flow",
                    {{"flow.inp", "          2.0  QUP", "       200000"},
                     {"flow.inp", "        0.001          0.0          3.0          1.0",
                      "          100            0       300000       100000"}},
                    {"solute1.out"}},
        NoPointCase{"unsteady_flow_file", "dynamic_unsteady_reactive",
                    {{"flow.inp", "          1.0  QINT [hr]", "       100000"},
                     {"flow.inp", "         50.0", "         5000"},
                     {"flow.inp", "          1.0          1.5          2.0",
                      "       100000       150000       200000"}},
                    {"solute1.out", "sorbed1.out"}},
        NoPointCase{"estimation_controls_f13_0", "steady_state",
                    {{"nlsq.inp", "    1          1.0", "    1            1"}},
                    {"profile.out"}},
        NoPointCase{"observation_f15_0", "dynamic_steady_flow",
                    {{"data.inp", "            1.2            1.0", "            1.2              1"}},
                    {"solute1.out"}}),
    [](const ::testing::TestParamInfo<NoPointCase>& i) { return std::string(i.param.name); });

}  // namespace
