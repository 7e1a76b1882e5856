// Print locations and output files: values at the print locations, the echo of the print-location
// table and of the initial conditions, the records of a dynamic run and the profiles of a
// steady-state run.  Expected lines are composed by hand from the format texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/solver.hpp"
#include "model/state.hpp"
#include "model/tests/solver_fixture.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace kavo;
using kavo_test::build_stream;
using kavo_test::set_boundary;
using kavo_test::start_run;
using kavo_test::Stream;

using testsupport::file_text;

std::vector<std::string> read_lines(const std::string& path) {
  return testsupport::lines_of(file_text(path));
}

std::string dashes(int n) { return std::string(10, ' ') + std::string(n, '-'); }

class SolverOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
  }
  void TearDown() override { close_all_units(); }

  // Opens echo.out, the output file of solute 1 and, with sorption, its sorbed file (after
  // build_stream, which resets the state).
  void open_files(int isorb) {
    fill_ldevices();
    ASSERT_EQ(records::open_write(ldevices.unit[LD_ECHO], path("echo.out").c_str(), 30), 0);
    ASSERT_EQ(records::open_write(ldevices.unit[LD_OUT], path("out.dat").c_str(), 40), 0);
    if (isorb == 1) {
      ASSERT_EQ(records::open_write(ldevices.unit[LD_SORB], path("sorb.dat").c_str(), 60), 0);
    }
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }

  testsupport::TempDir tmp_{"solver_output_"};
  std::string dir_;
};

TEST_F(SolverOutput, PrintValueInterpolatesBetweenCentres) {
  // Profile 1, 4, 9 at the centres of three segments: a location at the centre of segment 2 has
  // segment 1 and weight 1 (or segment 2 and weight 0) and reports 4; half-way between centres 2
  // and 3 it reports the mean 6.5.
  reset_state();
  kavo1.NSOL = 1;
  const double v[] = {0.0, 1.0, 4.0, 9.0};
  for (int i = 1; i <= 3; ++i) kavo1.CCH[1][i] = v[i];
  struct Case {
    int seg;
    double w, want;
  };
  const Case cases[] = {{1, 1.0, 4.0}, {2, 0.0, 4.0}, {2, 0.5, 6.5}, {1, 0.25, 1.75}};
  for (const Case& c : cases) {
    kavo1.PRSEG[1] = c.seg;
    kavo1.PRWT[1] = c.w;
    EXPECT_EQ(print_value(kavo1.CCH, 1, 1), c.want) << c.seg << " " << c.w;
    EXPECT_EQ(print_value(v, 1), c.want) << c.seg << " " << c.w;
  }
}

TEST_F(SolverOutput, DynamicRunEchoAndRecords) {
  // Three segments of 10 (centres 5, 15, 25), uniform 2 upstream and in the stream, print
  // locations at 15 (segment 1, weight 1) and 20 (segment 2, weight 1/2), PRTOPT = 1.  DT = 1,
  // TFINAL = 1, NPRSTEP = 1: K = 1, NOUT = 3, so four records at 0, 1, 2, 3 hours.
  const Stream s{3, nullptr, 10.0, 1.0, 1.0, 1.0, 1.0, 1e-4, 1.0, 0};
  build_stream(s, 2.0);
  open_files(0);
  kavod.NPRLOC = 2;
  kavod.PRTOPT = 1;
  kavod.TFINAL = 1.0;
  kavod.PREFF[1] = 15.0;
  kavo1.PRSEG[1] = 1;
  kavo1.PRWT[1] = 1.0;
  kavod.PREFF[2] = 20.0;
  kavo1.PRSEG[2] = 2;
  kavo1.PRWT[2] = 0.5;
  kavo1.QSEG[2] = 2.0;
  kavo1.QSEG[3] = 3.0;  // flow at location 2: 2.5
  start_run();
  outinit();
  run_output_passes();
  close_all_units();

  const std::string ten(10, ' ');
  const std::string want_echo =
      "\n\n" + ten + "Initial Conditions at the Print Locations\n" + dashes(41) + "\n\n" + ten +
      "Location  Prev.    Inter.         Flow\n" + ten +
      "[L]       Seg.     Weight        [L^3/sec]\n" + dashes(46) + "\n" + ten +
      "    15.00     1   1.000000E+00   2.000000E+00\n" + ten +
      "    20.00     2   5.000000E-01   2.500000E+00\n" + "\n\n" + ten +
      "Initial Conditions, Solute #  1\n" + dashes(32) + "\n" + std::string(30, ' ') +
      "Concentration\n" + ten + "Location        Channel       Storage\n" + ten +
      "[L]            [mass/L^3]    [mass/L^3]\n" + dashes(41) + "\n" + ten +
      "    15.00       2.000E+00\n" + ten + "    20.00       2.000E+00\n";
  EXPECT_EQ(file_text(path("echo.out")), want_echo);

  const std::vector<std::string> out = read_lines(path("out.dat"));
  const std::vector<std::string> want_out = {
      "  0.000000E+00  2.000000E+00  2.000000E+00",
      "  1.000000E+00  2.000000E+00  2.000000E+00",
      "  2.000000E+00  2.000000E+00  2.000000E+00",
      "  3.000000E+00  2.000000E+00  2.000000E+00",
  };
  EXPECT_EQ(out, want_out);
}

TEST_F(SolverOutput, RecordTimesOfTheOutputPasses) {
  // TIME = 0, TFINAL = 10, DT = 0.5 and a print interval of 1 hour (NPRSTEP = 2): K = 20,
  // NOUT = 21 div 2 + 1 = 11, so 12 records at 0, 1, ..., 11 hours, the last one later than
  // TFINAL.
  const Stream s{3, nullptr, 10.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.5, 0};
  build_stream(s, 1.0);
  open_files(0);
  kavod.NPRLOC = 0;
  kavod.PRTOPT = 1;
  kavod.TFINAL = 10.0;
  start_run();
  kavod.NPRSTEP = 2;
  outinit();
  run_output_passes();
  close_all_units();
  const std::vector<std::string> out = read_lines(path("out.dat"));
  ASSERT_EQ(out.size(), 12u);
  const char* const want[] = {"  0.000000E+00", "  1.000000E+00", "  2.000000E+00",
                              "  3.000000E+00", "  4.000000E+00", "  5.000000E+00",
                              "  6.000000E+00", "  7.000000E+00", "  8.000000E+00",
                              "  9.000000E+00", "  1.000000E+01", "  1.100000E+01"};
  for (int r = 0; r < 12; ++r) EXPECT_EQ(out[r], want[r]) << r;  // no locations: time only
  EXPECT_EQ(kavo1.TIME, 11.0);
}

TEST_F(SolverOutput, StorageValuesAndSorbedFileOfDynamicRun) {
  // PRTOPT = 2 with 30 print locations: 61 numbers per record on one line of 61*14 columns; the
  // echo of an initial condition shows the storage value too; ISORB = 1 writes the sorbed file
  // (KD = 0.5 gives 1 from the uniform 2).
  const Stream s{31, nullptr, 10.0, 1.0, 1.0, 1.0, 1.0, 1e-4, 0.5, 1};
  build_stream(s, 2.0);
  for (int i = 1; i <= 31; ++i) kavo1.KD[i][1] = 0.5;
  kavod.ISORB = 1;
  open_files(1);
  kavod.NPRLOC = 30;
  kavod.PRTOPT = 2;
  kavod.TFINAL = 0.4;  // K = 0, NOUT = 2: records at 0, 0.5 and 1 hour
  for (int i = 1; i <= 30; ++i) {
    kavod.PREFF[i] = 5.0 + 10.0 * i;
    kavo1.PRSEG[i] = i;
    kavo1.PRWT[i] = 1.0;
  }
  start_run();
  outinit();
  run_output_passes();
  close_all_units();

  const std::vector<std::string> out = read_lines(path("out.dat"));
  ASSERT_EQ(out.size(), 3u);
  std::string want = "  0.000000E+00";
  for (int i = 0; i < 60; ++i) want += "  2.000000E+00";
  EXPECT_EQ(out[0], want);
  EXPECT_EQ(out[1].size(), 61u * 14u);
  EXPECT_EQ(out[1].substr(0, 14), "  5.000000E-01");
  EXPECT_EQ(out[2].substr(0, 14), "  1.000000E+00");

  const std::vector<std::string> sorb = read_lines(path("sorb.dat"));
  ASSERT_EQ(sorb.size(), 3u);
  std::string want_sorb = "  0.000000E+00";
  for (int i = 0; i < 30; ++i) want_sorb += "  1.000000E+00";
  EXPECT_EQ(sorb[0], want_sorb);

  const std::vector<std::string> echo = read_lines(path("echo.out"));
  ASSERT_FALSE(echo.empty());
  EXPECT_EQ(echo.back(), std::string(10, ' ') + "   305.00       2.000E+00     2.000E+00");
}

TEST_F(SolverOutput, SteadyStateProfiles) {
  // A steady-state run (DT = 0) of 100 segments of 10: one record per segment, the first number
  // the centre distance; PRTOPT = 2 adds the storage zone, ISORB = 1 writes x and KD*C.  The
  // print-location table is echoed, the initial conditions are not.
  const Stream s{100, nullptr, 10.0, 1.0, 1.0, 1.0, 1.0, 1e-4, 0.0, 0};
  build_stream(s, 2.0);
  for (int i = 1; i <= 100; ++i) kavo1.KD[i][1] = 0.25;
  kavod.ISORB = 1;
  open_files(1);
  kavod.NPRLOC = 1;
  kavod.PRTOPT = 2;
  kavod.PREFF[1] = 5.0;
  kavo1.PRSEG[1] = 1;
  kavo1.PRWT[1] = 0.0;
  start_run();
  outinit();
  outputss();
  close_all_units();

  const std::vector<std::string> out = read_lines(path("out.dat"));
  ASSERT_EQ(out.size(), 100u);
  EXPECT_EQ(out[0], "  5.000000E+00  2.000000E+00  2.000000E+00");
  EXPECT_EQ(out[99], "  9.950000E+02  2.000000E+00  2.000000E+00");
  const std::vector<std::string> sorb = read_lines(path("sorb.dat"));
  ASSERT_EQ(sorb.size(), 100u);
  EXPECT_EQ(sorb[41], "  4.150000E+02  5.000000E-01");
  const std::vector<std::string> echo = read_lines(path("echo.out"));
  ASSERT_EQ(echo.size(), 9u);  // heading of 8 lines, one location
  EXPECT_EQ(echo[8], std::string(10, ' ') + "     5.00     1   0.000000E+00   1.000000E+00");
}

}  // namespace
