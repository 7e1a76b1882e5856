// Checks of kavo's input that go beyond the described input errors, run end to end through the
// program in run directories built by each test:
//   - output files of the run that are input files or other outputs (refused, nothing changed);
//   - records that cannot be read, located by file, line, columns, descriptor and text;
//   - numbers that are not finite and channel areas of 0 or less (fatal input errors);
//   - runs whose number of time steps is beyond the bound (fatal before the time loop);
//   - plausibility warnings on standard error, each once, changing no result.
//
// Expected numbers in the warnings are hand calculations from the input set "dynamic_steady_flow"
// (Q = 2 m3/s at the top; reach 1: 4 segments of 25 m, lateral inflow 0.001 m3/s/m, area 3 m2;
// reach 2: 6 segments of 10 m, net lateral inflow 0.0015 m3/s/m, area 4 m2).  The flow rule
// Q_1 = Q_up + q_1 dx_1 / 2, Q_i+1 = Q_i + (q_i dx_i + q_i+1 dx_i+1) / 2 gives Q = 2.0875 at
// the last centre of reach 1 (u = 0.6958 m/s) and 2.1825 at the last centre of reach 2
// (u = 0.5456 m/s), the fastest segments of the reaches.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_support.hpp"
#include "testing/file_text.hpp"
#include "testing/golden.hpp"

using kavotest::Edit;

namespace fs = std::filesystem;

namespace {

const char* const A = "dynamic_steady_flow";

// Every entry of a run directory: a file by its bytes, a symbolic link by its target, a
// directory by its name.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    if (fs::is_symlink(e.symlink_status()))
      m[rel] = "link -> " + fs::read_symlink(e.path()).string();
    else if (fs::is_directory(e.symlink_status()))
      m[rel] = "directory";
    else
      m[rel] = "file: " + testsupport::file_text(e.path().string());
  }
  return m;
}

// Names of the entries that are new, gone or changed between two snapshots.
std::string changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
  std::string out;
  for (const auto& [name, what] : before) {
    auto it = after.find(name);
    if (it == after.end())
      out += "gone: " + name + "\n";
    else if (it->second != what)
      out += "changed: " + name + "\n";
  }
  for (const auto& [name, what] : after)
    if (before.find(name) == before.end()) out += "new: " + name + "\n";
  return out;
}

// Entries of `before` that are gone or changed in `after` (new entries are not counted).
std::string changed_inputs(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
  std::map<std::string, std::string> kept;
  for (const auto& [name, what] : after)
    if (before.count(name) != 0) kept[name] = what;
  return changes(before, kept);
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// ---- output files that are inputs or other outputs ---------------------------------------------

struct FilesCase {
  const char* name;
  const char* input_set;
  std::vector<Edit> edits;
  void (*setup)(const std::string& dir);  // links and files the case needs, or nullptr
  const char* err;                        // the whole of standard error
  const char* may_appear;                 // files the run may create (blank separated)
};

void PrintTo(const FilesCase& c, std::ostream* os) { *os << c.name; }

class RunFiles : public ::testing::TestWithParam<FilesCase> {};

TEST_P(RunFiles, OutputThatIsAnInputOrAnotherOutputIsRefusedAndNothingIsEmptied) {
  const FilesCase& c = GetParam();
  std::string why;
  std::string dir = kavotest::prepare(c.input_set, c.edits, &why);
  ASSERT_FALSE(dir.empty()) << why;
  kavotest::RunDirGuard guard{dir};
  if (c.setup != nullptr) c.setup(dir);
  const auto before = snapshot(dir);
  kavotest::RunResult r = kavotest::run_kavo(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testsupport::golden_difference(c.err, r.err), "");
  auto after = snapshot(dir);
  // Outputs the run opened before the check that stopped it (empty or partly written) are the
  // only entries allowed to appear; every entry that was there is unchanged.
  std::string allowed = std::string(" ") + c.may_appear + " ";
  for (auto it = after.begin(); it != after.end();) {
    if (before.find(it->first) == before.end() &&
        allowed.find(" " + it->first + " ") != std::string::npos)
      it = after.erase(it);
    else
      ++it;
  }
  EXPECT_EQ(changes(before, after), "");
}

void echo_links_to_parameter_file(const std::string& dir) {
  ASSERT_EQ(symlink("params.inp", (dir + "/echo.out").c_str()), 0);
}
void echo_is_a_parameter_file(const std::string& dir) {
  testsupport::write_file(dir + "/echo.out", testsupport::file_text(dir + "/params.inp"));
}
void solute_output_links_to_flow_file(const std::string& dir) {
  ASSERT_EQ(symlink("flow.inp", (dir + "/solute1.out").c_str()), 0);
}
void subdirectory(const std::string& dir) { ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0); }
void dangling_link_to_nlsqfit_output(const std::string& dir) {
  ASSERT_EQ(symlink("sub/../nlsq.out", (dir + "/parest.out").c_str()), 0);
  subdirectory(dir);
}
void hard_link_of_data_file(const std::string& dir) {
  ASSERT_EQ(link((dir + "/data.inp").c_str(), (dir + "/nlsq.out").c_str()), 0);
}

// control.inp of set A: line 2 params.inp, 4 flow.inp, 5 data.inp, 6 nlsq.inp, 7 parest.out,
// 8 nlsq.out, 9 solute1.out.
INSTANTIATE_TEST_SUITE_P(
    Control, RunFiles,
    ::testing::Values(
        FilesCase{"parameter_file_as_estimates_file", A,
                  {{"control.inp", "parest.out", "params.inp"}}, nullptr,
                  "kavo: control.inp, line 7: the parameter estimates file \"params.inp\" is the "
                  "same file as the parameter file \"params.inp\" (control.inp, line 2); the run "
                  "stops before writing it\n",
                  ""},
        FilesCase{"echo_file_as_nlsqfit_output", A, {{"control.inp", "nlsq.out", "./echo.out"}},
                  nullptr,
                  "kavo: control.inp, line 8: the NLSQFIT output file \"./echo.out\" is the same "
                  "file as the echo file \"echo.out\"; the run stops before writing it\n",
                  ""},
        FilesCase{"control_file_as_solute_output", A, {{"control.inp", "solute1.out", "control.inp"}},
                  nullptr,
                  "kavo: control.inp, line 9: the output file of solute 1 \"control.inp\" is the "
                  "same file as the control file \"control.inp\"; the run stops before writing "
                  "it\n",
                  "echo.out parest.out nlsq.out"},
        FilesCase{"data_file_closed_earlier_as_solute_output", A,
                  {{"control.inp", "solute1.out", "data.inp"}}, nullptr,
                  "kavo: control.inp, line 9: the output file of solute 1 \"data.inp\" is the "
                  "same file as the data file \"data.inp\" (control.inp, line 5); the run stops "
                  "before writing it\n",
                  "echo.out parest.out nlsq.out"},
        FilesCase{"nlsqfit_input_by_another_path_as_solute_output", A,
                  {{"control.inp", "solute1.out", "sub/../nlsq.inp"}}, subdirectory,
                  "kavo: control.inp, line 9: the output file of solute 1 \"sub/../nlsq.inp\" is "
                  "the same file as the NLSQFIT input file \"nlsq.inp\" (control.inp, line 6); "
                  "the run stops before writing it\n",
                  "echo.out parest.out nlsq.out"},
        // Set B (sorption): control.inp line 8 solute1.out, line 9 sorbed1.out.
        FilesCase{"sorbed_file_the_solute_output_again", "dynamic_unsteady_reactive",
                  {{"control.inp", "sorbed1.out", "./solute1.out"}}, nullptr,
                  "kavo: control.inp, line 9: the sorbed-concentration file of solute 1 "
                  "\"./solute1.out\" is the same file as the output file of solute 1 "
                  "\"solute1.out\" (control.inp, line 8); the run stops before writing it\n",
                  "echo.out parest.out nlsq.out"},
        FilesCase{"estimates_file_again_as_solute_output", A,
                  {{"control.inp", "solute1.out", "./parest.out"}}, nullptr,
                  "kavo: control.inp, line 9: the output file of solute 1 \"./parest.out\" is the "
                  "same file as the parameter estimates file \"parest.out\" (control.inp, line "
                  "7); the run stops before writing it\n",
                  "echo.out parest.out nlsq.out"},
        FilesCase{"one_new_output_named_twice", A, {{"control.inp", "nlsq.out", "./parest.out"}},
                  nullptr,
                  "kavo: control.inp, line 8: the NLSQFIT output file \"./parest.out\" is the "
                  "same file as the parameter estimates file \"parest.out\" (control.inp, line "
                  "7); the run stops before writing it\n",
                  ""},
        FilesCase{"parameter_file_named_echo_out", A, {{"control.inp", "params.inp", "echo.out"}},
                  echo_is_a_parameter_file,
                  "kavo: the echo file \"echo.out\" is the same file as the parameter file "
                  "\"echo.out\" (control.inp, line 2); the run stops before writing it\n",
                  ""},
        FilesCase{"parameter_file_named_echo_out_before_there_is_one", A,
                  {{"control.inp", "params.inp", "echo.out"}}, nullptr,
                  "kavo: the echo file \"echo.out\" is the same file as the parameter file "
                  "\"echo.out\" (control.inp, line 2); the run stops before writing it\n",
                  ""},
        FilesCase{"echo_out_a_link_to_the_parameter_file", A, {}, echo_links_to_parameter_file,
                  "kavo: the echo file \"echo.out\" is the same file as the parameter file "
                  "\"params.inp\" (control.inp, line 2); the run stops before writing it\n",
                  ""},
        FilesCase{"solute_output_a_link_to_the_flow_file", A, {}, solute_output_links_to_flow_file,
                  "kavo: control.inp, line 9: the output file of solute 1 \"solute1.out\" is the "
                  "same file as the flow file \"flow.inp\" (control.inp, line 4); the run stops "
                  "before writing it\n",
                  "echo.out parest.out nlsq.out"},
        FilesCase{"dangling_link_to_the_other_estimation_output", A, {},
                  dangling_link_to_nlsqfit_output,
                  "kavo: control.inp, line 8: the NLSQFIT output file \"nlsq.out\" is the same "
                  "file as the parameter estimates file \"parest.out\" (control.inp, line 7); the "
                  "run stops before writing it\n",
                  ""},
        FilesCase{"hard_link_of_the_data_file", A, {}, hard_link_of_data_file,
                  "kavo: control.inp, line 8: the NLSQFIT output file \"nlsq.out\" is the same "
                  "file as the data file \"data.inp\" (control.inp, line 5); the run stops before "
                  "writing it\n",
                  ""}),
    [](const ::testing::TestParamInfo<FilesCase>& i) { return std::string(i.param.name); });

// ---- records that cannot be read -------------------------------------------------------------

const char* const kConversion =
    "I/O error 231 in formatted read, internal file: error on data conversion\n";
const char* const kHintCr =
    "kavo: hint: the line ends in a carriage return (Windows line end): convert the file, for "
    "example with dos2unix\n";
const char* const kHintTab =
    "kavo: hint: the line holds a tab character: fixed-column files need blanks\n";

// The warnings of set A about its reaches, written once its parameter and flow files are read
// (before the NLSQFIT input and the data file are read).
const char* const kReachWarningsA =
    "kavo: warning: reach 1: cell Peclet number u*dx/D = 34.8 above 2 (u = 0.6958 m/s, dx = 25 "
    "m, D = 0.5 m2/s): the solution may overshoot at a front; segments of at most 1.437 m keep "
    "it at 2\n"
    "kavo: warning: reach 1: Courant number u*dt/dx = 25.1 above 1 (u = 0.6958 m/s, dt = 900 s, "
    "dx = 25 m)\n"
    "kavo: warning: reach 2: cell Peclet number u*dx/D = 6.82 above 2 (u = 0.5456 m/s, dx = 10 "
    "m, D = 0.8 m2/s): the solution may overshoot at a front; segments of at most 2.932 m keep "
    "it at 2\n"
    "kavo: warning: reach 2: Courant number u*dt/dx = 49.1 above 1 (u = 0.5456 m/s, dt = 900 s, "
    "dx = 10 m)\n";

struct LocatedCase {
  const char* name;
  const char* file;     // the file to edit
  const char* old_line;
  const char* new_line;
  bool windows;         // the edited file gets carriage return line ends throughout
  int status;
  const char* out;      // standard output
  std::string err;      // the whole of standard error
};

void PrintTo(const LocatedCase& c, std::ostream* os) { *os << c.name; }

class LocatedReadError : public ::testing::TestWithParam<LocatedCase> {};

TEST_P(LocatedReadError, FileLineColumnsDescriptorTextAndHints) {
  const LocatedCase& c = GetParam();
  std::string why;
  std::string dir = kavotest::prepare(A, {{c.file, c.old_line, c.new_line}}, &why);
  ASSERT_FALSE(dir.empty()) << why;
  kavotest::RunDirGuard guard{dir};
  const std::string path = dir + "/" + c.file;
  if (c.windows) testsupport::write_file(path, crlf(testsupport::file_text(path)));
  const std::string echo_golden = testsupport::file_text(kavotest::case_dir(A) + "/echo.expected");
  const auto before = snapshot(dir);
  kavotest::RunResult r = kavotest::run_kavo(dir);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(changed_inputs(before, snapshot(dir)), "") << "the input files are kept as they are";
  EXPECT_EQ(testsupport::golden_difference(c.out, r.out), "");
  EXPECT_EQ(testsupport::golden_difference(c.err, r.err), "");
  // echo.out is what it would be without the location: the golden run's text up to the point
  // where this run stopped (with carriage returns the echoed title holds one, so only lines
  // edited in place are compared).
  if (!c.windows && c.old_line[0] != '\0') {
    const std::string echo = kavotest::mask_clock(testsupport::file_text(dir + "/echo.out"));
    EXPECT_EQ(echo_golden.compare(0, echo.size(), echo), 0) << echo;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Input, LocatedReadError,
    ::testing::Values(
        LocatedCase{"tab_between_reach_values", "params.inp",
                    "    4         100.          0.5          1.0       1.0e-4  reach 1",
                    "    4\t100.\t0.5\t1.0\t1.0e-4", false, 1, "",
                    std::string(kConversion) +
                        "kavo: params.inp, line 12, columns 6-18: the field "
                        "\"\\t100.\\t0.5\\t1.0\" cannot be read as F13.0 (format "
                        "(I5,4F13.0))\n" +
                        kHintTab},
        LocatedCase{"boundary_time_shifted_two_columns_right", "params.inp",
                    "          1.3          3.0", "            1.3        3.0", false, 1, "",
                    std::string(kConversion) +
                        "kavo: params.inp, line 21, columns 14-26: the field \".3        3.0\" "
                        "cannot be read as D13.5 (format (70D13.5))\n"},
        LocatedCase{"parameter_file_with_windows_line_ends", "params.inp",
                    "         0.25  time step [hr]", "0.25", true, 1, "",
                    std::string(kConversion) +
                        "kavo: params.inp, line 5, columns 1-13: the field \"0.25\\r        \" "
                        "cannot be read as D13.5 (format (D13.5))\n" +
                        kHintCr},
        LocatedCase{"flow_file_with_windows_line_ends", "flow.inp", "          2.0  QUP", "2.0",
                    true, 1, "",
                    std::string(kConversion) +
                        "kavo: flow.inp, line 2, columns 1-13: the field \"2.0\\r         \" "
                        "cannot be read as D13.5 (format (70D13.5))\n" +
                        kHintCr},
        LocatedCase{"data_file_with_windows_line_ends", "data.inp", "    3", "    3", true, 1, "",
                    std::string(kReachWarningsA) + kConversion +
                        "kavo: data.inp, line 2, columns 6-10: the field \"\\r    \" cannot be "
                        "read as I5 (format (8I5))\n" +
                        kHintCr},
        LocatedCase{"nlsqfit_input_with_windows_line_ends", "nlsq.inp", "    0  IWEIGHT", "0",
                    true, 1, "",
                    std::string(kReachWarningsA) + kConversion +
                        "kavo: nlsq.inp, line 2, columns 1-5: the field \"0\\r   \" cannot be "
                        "read as I5 (format (I5))\n" +
                        kHintCr},
        LocatedCase{"control_file_with_windows_line_ends", "control.inp", "params.inp",
                    "params.inp", true, 2,
                    "\n\n  Error: Input File Not Found.\n\n"
                    "  Missing Input File: params.inp\r                             \n\n\n",
                    "kavo: the file name \"params.inp\\r\" (control.inp, line 2) ends in a "
                    "carriage return\n" +
                        std::string(kHintCr)},
        LocatedCase{"parameter_file_ends_early", "params.inp", "", "title\n    1\n", false, 1,
                    "",
                    "I/O error 217 in formatted read, unit 11: attempt to read past end of file\n"
                    "file params.inp, record 3\n"
                    "kavo: params.inp ends after line 2, but the run reads another line there\n"}),
    [](const ::testing::TestParamInfo<LocatedCase>& i) { return std::string(i.param.name); });

// ---- fatal input errors: numbers that are not finite, areas, the number of time steps ----------

const char* const kNotice = "   **** Fatal Input Error, See file echo.out ****\n";

struct FatalCase {
  const char* name;
  const char* input_set;
  std::vector<Edit> edits;
  const char* message;
  int records;  // records of solute1.out: -1 when the final simulation is not reached; the
                // unsteady set reads its flow set of 1 h in the second pass (records at 0, 1 h)
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class FatalCheck : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalCheck, MessageOnScreenAndInEchoStatusTwoNoResult) {
  const FatalCase& c = GetParam();
  std::string why;
  std::string dir = kavotest::prepare(c.input_set, c.edits, &why);
  ASSERT_FALSE(dir.empty()) << why;
  kavotest::RunDirGuard guard{dir};
  const auto before = snapshot(dir);
  kavotest::RunResult r = kavotest::run_kavo(dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(changed_inputs(before, snapshot(dir)), "") << "the input files are kept as they are";
  EXPECT_EQ(testsupport::golden_difference(std::string(c.message) + kNotice, r.out), "");
  const std::string echo = testsupport::file_text(dir + "/echo.out");
  const std::string msg = c.message;
  ASSERT_GE(echo.size(), msg.size());
  EXPECT_EQ(testsupport::golden_difference(msg, echo.substr(echo.size() - msg.size())), "");
  bool exists = true;
  const std::string out = testsupport::file_text(dir + "/solute1.out", &exists);
  if (c.records < 0)
    EXPECT_FALSE(exists) << "the final simulation is not reached";
  else
    EXPECT_EQ(testsupport::lines_of(out).size(), static_cast<size_t>(c.records))
        << "the run stops at the flow set it cannot use:\n" << out;
}

const char* const B = "dynamic_unsteady_reactive";

INSTANTIATE_TEST_SUITE_P(
    Input, FatalCheck,
    ::testing::Values(
        FatalCase{"infinite_dispersion_coefficient", A,
                  {{"params.inp",
                    "    4         100.          0.5          1.0       1.0e-4  reach 1",
                    "    4         100.        1e999          1.0       1.0e-4"}},
                  "\n\n  Error: A number read from an input file is not finite.\n\n"
                  "          File    : params.inp\n"
                  "          Line    :       12\n"
                  "          Columns :    19 to   31\n"
                  "          Field   : 1e999\n"
                  "          Value   : Infinity\n\n\n", -1},
        FatalCase{"starting_time_minus_1e999", A,
                  {{"params.inp", "          0.0  starting time", "      -1e999"}},
                  "\n\n  Error: A number read from an input file is not finite.\n\n"
                  "          File    : params.inp\n"
                  "          Line    :        6\n"
                  "          Columns :     1 to   13\n"
                  "          Field   : -1e999\n"
                  "          Value   : -Infinity\n\n\n", -1},
        FatalCase{"infinite_discharge_in_a_later_unsteady_flow_set", B,
                  {{"flow.inp", "          3.0          3.0          3.0",
                    "          3.0        1e400          3.0"}},
                  "\n\n  Error: A number read from an input file is not finite.\n\n"
                  "          File    : flow.inp\n"
                  "          Line    :       13\n"
                  "          Columns :    14 to   26\n"
                  "          Field   : 1e400\n"
                  "          Value   : Infinity\n\n\n", 2},
        FatalCase{"infinite_observation", A,
                  {{"data.inp", "            1.2            1.0", "            1.2       1.0e999"}},
                  "\n\n  Error: A number read from an input file is not finite.\n\n"
                  "          File    : data.inp\n"
                  "          Line    :        6\n"
                  "          Columns :    16 to   30\n"
                  "          Field   : 1.0e999\n"
                  "          Value   : Infinity\n\n\n", -1},
        FatalCase{"infinite_scale_in_nlsqfit_input", A,
                  {{"nlsq.inp", "    0          2.0", "    0        9e999"}},
                  "\n\n  Error: A number read from an input file is not finite.\n\n"
                  "          File    : nlsq.inp\n"
                  "          Line    :       12\n"
                  "          Columns :     6 to   18\n"
                  "          Field   : 9e999\n"
                  "          Value   : Infinity\n\n\n", -1},
        FatalCase{"channel_area_zero_in_steady_flow", A,
                  {{"flow.inp", "        0.002       0.0005          4.0          1.0",
                    "        0.002       0.0005          0.0          1.0"}},
                  "\n\n  Error: The main channel cross-sectional area must be greater than "
                  "zero.\n\n"
                  "          File          : flow.inp\n"
                  "          Line          :        5\n"
                  "          Area Specified:   0.00000000E+00\n\n\n", -1},
        FatalCase{"negative_channel_area_in_a_later_unsteady_flow_set", B,
                  {{"flow.inp", "          1.2          1.7          2.2",
                    "          1.2         -1.7          2.2"}},
                  "\n\n  Error: The main channel cross-sectional area must be greater than "
                  "zero.\n\n"
                  "          File          : flow.inp\n"
                  "          Line          :       14\n"
                  "          Area Specified:  -1.70000000E+00\n\n\n", 2},
        // K = 1 h / 1e-10 h = 1e10 steps with one step per record.
        FatalCase{"time_step_1e_minus_10_hour_print_interval_0", A,
                  {{"params.inp", "          0.5  print interval [hr]", "          0.0"},
                   {"params.inp", "         0.25  time step [hr]", "      1.0e-10"},
                   {"params.inp", "          2.0  ending time", "          1.0"}},
                  "\n\n  Error: The simulation needs more time steps than allowed.\n\n"
                  "  Increase the time step or shorten the simulated time.  To increase\n"
                  "  the allowable number of time steps, set KAVO_MAXSTEPS and rebuild.\n\n"
                  "          Starting Time {TIME}                [hr] :   0.00000000E+00\n"
                  "          Ending Time {TFINAL}                [hr] :   1.00000000E+00\n"
                  "          Integration Time Step {DT}          [hr] :   1.00000000E-10\n"
                  "          Requested Print Interval {PRTINT}   [hr] :   0.00000000E+00\n"
                  "          Number of Time Steps                     :   1.00000000E+10\n"
                  "          Maximum number allowed (KAVO_MAXSTEPS)   :   1.00000000E+09\n\n\n", -1},
        // NPRSTEP = 1e300/0.25 clamped to 2147483647 steps in the one pass.
        FatalCase{"print_interval_1e300", A,
                  {{"params.inp", "          0.5  print interval [hr]", "     1.0e300"}},
                  "\n\n  Error: The simulation needs more time steps than allowed.\n\n"
                  "  Increase the time step or shorten the simulated time.  To increase\n"
                  "  the allowable number of time steps, set KAVO_MAXSTEPS and rebuild.\n\n"
                  "          Starting Time {TIME}                [hr] :   0.00000000E+00\n"
                  "          Ending Time {TFINAL}                [hr] :   2.00000000E+00\n"
                  "          Integration Time Step {DT}          [hr] :   2.50000000E-01\n"
                  "          Requested Print Interval {PRTINT}   [hr] :   1.00000000+300\n"
                  "          Number of Time Steps                     :   2.14748365E+09\n"
                  "          Maximum number allowed (KAVO_MAXSTEPS)   :   1.00000000E+09\n\n\n", -1},
        // K = 4e300, NPRSTEP = 2: 2e300 + 1 passes of 2 steps.
        FatalCase{"ending_time_1e300", A,
                  {{"params.inp", "          2.0  ending time", "      1.0e300"}},
                  "\n\n  Error: The simulation needs more time steps than allowed.\n\n"
                  "  Increase the time step or shorten the simulated time.  To increase\n"
                  "  the allowable number of time steps, set KAVO_MAXSTEPS and rebuild.\n\n"
                  "          Starting Time {TIME}                [hr] :   0.00000000E+00\n"
                  "          Ending Time {TFINAL}                [hr] :   1.00000000+300\n"
                  "          Integration Time Step {DT}          [hr] :   2.50000000E-01\n"
                  "          Requested Print Interval {PRTINT}   [hr] :   5.00000000E-01\n"
                  "          Number of Time Steps                     :   4.00000000+300\n"
                  "          Maximum number allowed (KAVO_MAXSTEPS)   :   1.00000000E+09\n\n\n", -1},
        // The estimation runs to the last observation: (1e12 + 0.5 - 0)/0.25 + 2 steps.
        FatalCase{"observation_at_1e12_hours", A,
                  {{"data.inp", "            1.8            2.5", "         1.0e12            2.5"}},
                  "\n\n  Error: The estimation simulation of a reach needs more time steps\n"
                  "  than allowed.\n\n"
                  "  Check the observation times or increase the time step.  To increase\n"
                  "  the allowable number of time steps, set KAVO_MAXSTEPS and rebuild.\n\n"
                  "          Reach Number                             :     2\n"
                  "          Starting Time {TIME}                [hr] :   0.00000000E+00\n"
                  "          Last Observation plus 2 Steps       [hr] :   1.00000000E+12\n"
                  "          Integration Time Step {DT}          [hr] :   2.50000000E-01\n"
                  "          Number of Time Steps                     :   4.00000000E+12\n"
                  "          Maximum number allowed (KAVO_MAXSTEPS)   :   1.00000000E+09\n\n\n", -1}),
    [](const ::testing::TestParamInfo<FatalCase>& i) { return std::string(i.param.name); });

// ---- plausibility warnings ---------------------------------------------------------------------

// Set A made free of warnings: dispersion 20 and 5 m2/s (cell Peclet numbers 0.87 and 1.09),
// a time step of 0.0025 h = 9 s (Courant numbers 0.25 and 0.49), on which the boundary change
// at 1.3 h falls.
std::vector<Edit> clean_set() {
  return {
      {"params.inp", "         0.25  time step [hr]", "       0.0025  time step [hr]"},
      {"params.inp", "    4         100.          0.5          1.0       1.0e-4  reach 1",
       "    4         100.         20.0          1.0       1.0e-4  reach 1"},
      {"params.inp", "    6          60.          0.8          2.0       2.0e-4  reach 2",
       "    6          60.          5.0          2.0       2.0e-4  reach 2"},
  };
}

struct WarningCase {
  const char* name;
  std::vector<Edit> edits;  // applied after those of the clean set
  const char* err;          // the whole of standard error
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class InputWarning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(InputWarning, OnStandardErrorOnceAndNowhereElse) {
  const WarningCase& c = GetParam();
  std::vector<Edit> edits = clean_set();
  edits.insert(edits.end(), c.edits.begin(), c.edits.end());
  std::string why;
  std::string dir = kavotest::prepare(A, edits, &why);
  ASSERT_FALSE(dir.empty()) << why;
  kavotest::RunDirGuard guard{dir};
  kavotest::RunResult r = kavotest::run_kavo(dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testsupport::golden_difference(c.err, r.err), "");
  EXPECT_EQ(testsupport::file_text(dir + "/echo.out").find("kavo: warning"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Input, InputWarning,
    ::testing::Values(
        WarningCase{"none_on_the_clean_set", {}, ""},
        // u = 0.5456 m/s, dx = 10 m, D = 0.8 m2/s: Pe = 6.82; 2 * 0.8 / 0.5456 = 2.932 m.
        WarningCase{"cell_peclet_number",
                    {{"params.inp",
                      "    6          60.          5.0          2.0       2.0e-4  reach 2",
                      "    6          60.          0.8          2.0       2.0e-4  reach 2"}},
                    "kavo: warning: reach 2: cell Peclet number u*dx/D = 6.82 above 2 (u = "
                    "0.5456 m/s, dx = 10 m, D = 0.8 m2/s): the solution may overshoot at a "
                    "front; segments of at most 2.932 m keep it at 2\n"},
        // dt = 0.00625 h = 22.5 s: 0.5456 * 22.5 / 10 = 1.23 (reach 1: 0.6958 * 22.5 / 25 = 0.63).
        WarningCase{"courant_number",
                    {{"params.inp", "       0.0025  time step [hr]", "      0.00625"}},
                    "kavo: warning: reach 2: Courant number u*dt/dx = 1.23 above 1 (u = 0.5456 "
                    "m/s, dt = 22.5 s, dx = 10 m)\n"},
        // Q/A = 2.0125 / 3000 in the first segment of reach 1 (2 + 0.001 * 25 / 2).
        WarningCase{"velocity_below_a_millimetre_per_second",
                    {{"flow.inp", "        0.001          0.0          3.0          1.0",
                      "        0.001          0.0       3000.0          1.0"}},
                    "kavo: warning: reach 1: velocity Q/A = 0.0006708 m/s below 0.001 m/s "
                    "(discharge and area in m3/s and m2?)\n"},
        // Reach 2 with a channel of 0.1 m2: 2.1825 / 0.1 = 21.825 m/s (the sum lies a little above,
        // so four digits round up); D = 500 m2/s and a step of
        // 0.0001 h keep its Peclet (0.44) and Courant (0.79) numbers low.
        WarningCase{"velocity_above_ten_metres_per_second",
                    {{"params.inp", "       0.0025  time step [hr]", "       0.0001"},
                     {"params.inp",
                      "    6          60.          5.0          2.0       2.0e-4  reach 2",
                      "    6          60.        500.0          2.0       2.0e-4  reach 2"},
                     {"flow.inp", "        0.002       0.0005          4.0          1.0",
                      "        0.002       0.0005          0.1          1.0"}},
                    "kavo: warning: reach 2: velocity Q/A = 21.83 m/s above 10 m/s (a discharge "
                    "in L/s instead of m3/s?)\n"},
        WarningCase{"dispersion_above_1000",
                    {{"params.inp",
                      "    4         100.         20.0          1.0       1.0e-4  reach 1",
                      "    4         100.       2000.0          1.0       1.0e-4  reach 1"}},
                    "kavo: warning: reach 1: dispersion coefficient D = 2000 m2/s above 1000 "
                    "m2/s\n"},
        // 100 without a point under F13.2 is 1.00; the three locations share the column, so
        // one warning.
        WarningCase{"implied_decimal_point_once_per_column",
                    {{"params.inp", "          5.0  above the first segment centre",
                      "           50"},
                     {"params.inp", "        100.0", "          100"},
                     {"params.inp", "        155.0  last segment centre", "          155"}},
                    "kavo: warning: params.inp, line 16, columns 1-13: 50 read as 5.0E-01 by the "
                    "implied decimal point of F13.2 (write \"50.\" if 50 is meant)\n"},
        // 1.301 h is 520.4 steps of 0.0025 h: the change takes effect at the end of step 521.
        WarningCase{"boundary_change_off_the_step_grid",
                    {{"params.inp", "          1.3          3.0", "        1.301          3.0"}},
                    "kavo: warning: the boundary condition or flow change requested at 1.301 "
                    "hours is not aligned with the time step; it takes effect at 1.3 hours (see "
                    "echo.out)\n"},
        // A time step in seconds: 90 read as hours.  The run has no observations (the first
        // would lie within the first step); the changes at 1.3 h and 2.5 h are off the 90 h grid
        // and both take effect at the end of the first step, which starts at 0 h.
        WarningCase{"time_step_above_one_hour",
                    {{"params.inp", "       0.0025  time step [hr]", "         90.0"},
                     {"data.inp", "", "    0\n    0\n"}},
                    "kavo: warning: params.inp: integration time step DT = 90 h above 1 hour in a "
                    "dynamic run (times are in hours; 90 seconds would be 0.025 h)\n"
                    "kavo: warning: reach 1: Courant number u*dt/dx = 9.02e+03 above 1 (u = "
                    "0.6958 m/s, dt = 3.24e+05 s, dx = 25 m)\n"
                    "kavo: warning: reach 2: Courant number u*dt/dx = 1.77e+04 above 1 (u = "
                    "0.5456 m/s, dt = 3.24e+05 s, dx = 10 m)\n"
                    "kavo: warning: the boundary condition or flow change requested at 1.3 hours "
                    "is not aligned with the time step; it takes effect at 0 hours (see "
                    "echo.out)\n"
                    "kavo: warning: the boundary condition or flow change requested at 2.5 hours "
                    "is not aligned with the time step; it takes effect at 0 hours (see "
                    "echo.out)\n"}),
    [](const ::testing::TestParamInfo<WarningCase>& i) { return std::string(i.param.name); });

// The bundled example earns the cell Peclet warnings of its four reaches (5 m segments with
// u/D between 0.43 and 1.11 per metre) and Courant numbers just above 1 (18 s steps); nothing
// else.  Velocities Q/A from the flow rule: 0.125/0.35, then 0.1300/0.45, 0.1300/0.30,
// 0.1399/0.50 at the fastest segment of each reach.
TEST(InputWarningsOfTheExample, PecletAndCourantOnly) {
  std::string why;
  std::string dir = kavotest::prepare(KAVO_EXAMPLE, {}, &why);
  ASSERT_FALSE(dir.empty()) << why;
  kavotest::RunDirGuard guard{dir};
  kavotest::RunResult r = kavotest::run_kavo(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  const std::string expected =
      "kavo: warning: reach 1: cell Peclet number u*dx/D = 5.49 above 2 (u = 0.3571 m/s, dx = 5 "
      "m, D = 0.325 m2/s): the solution may overshoot at a front; segments of at most 1.82 m "
      "keep it at 2\n"
      "kavo: warning: reach 1: Courant number u*dt/dx = 1.29 above 1 (u = 0.3571 m/s, dt = 18 s, "
      "dx = 5 m)\n"
      "kavo: warning: reach 2: cell Peclet number u*dx/D = 2.78 above 2 (u = 0.2888 m/s, dx = 5 "
      "m, D = 0.52 m2/s): the solution may overshoot at a front; segments of at most 3.601 m "
      "keep it at 2\n"
      "kavo: warning: reach 2: Courant number u*dt/dx = 1.04 above 1 (u = 0.2888 m/s, dt = 18 s, "
      "dx = 5 m)\n"
      "kavo: warning: reach 3: cell Peclet number u*dx/D = 5.56 above 2 (u = 0.4333 m/s, dx = 5 "
      "m, D = 0.39 m2/s): the solution may overshoot at a front; segments of at most 1.8 m keep "
      "it at 2\n"
      "kavo: warning: reach 3: Courant number u*dt/dx = 1.56 above 1 (u = 0.4333 m/s, dt = 18 s, "
      "dx = 5 m)\n"
      "kavo: warning: reach 4: cell Peclet number u*dx/D = 2.15 above 2 (u = 0.2798 m/s, dx = 5 "
      "m, D = 0.65 m2/s): the solution may overshoot at a front; segments of at most 4.646 m "
      "keep it at 2\n"
      "kavo: warning: reach 4: Courant number u*dt/dx = 1.01 above 1 (u = 0.2798 m/s, dt = 18 s, "
      "dx = 5 m)\n";
  EXPECT_EQ(testsupport::golden_difference(expected, r.err), "");
}

}  // namespace
