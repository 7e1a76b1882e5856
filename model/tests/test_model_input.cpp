// Input routines of kavo tested in-process on a state the test fills: the print-interval
// rounding, the run type, the clock texts of the run header, the location of print points
// between segment centres, steady flow on the segments, and the location and interpolation of
// segments between flow locations.  Expected numbers are hand calculations.
#include <fcntl.h>
#include <setjmp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/driver.hpp"
#include "model/estimation.hpp"
#include "model/input.hpp"
#include "model/solver.hpp"
#include "model/state.hpp"
#include "run_support.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

using namespace kavo;

namespace {

class ModelState : public ::testing::Test {
 protected:
  void SetUp() override {
    close_all_units();
    reset_state();
    fill_ldevices();
    dir_ = testsupport::make_temp_dir("kavo_echo_");
    ASSERT_NE(dir_, "");
    ASSERT_EQ(records::open_write(ldevices.unit[LD_ECHO], (dir_ + "/echo.out").c_str(), 30), 0);
  }
  void TearDown() override {
    close_all_units();
    kavotest::RunDirGuard cleanup{dir_};
  }

  std::string echo_text() {
    close_unit(LD_ECHO);
    return testsupport::file_text(dir_ + "/echo.out");
  }

  // n equal segments of length len starting at xstart; centres computed as the reader does.
  void uniform_stream(int n, double len, double xstart) {
    kavod.NSEGTOT = n;
    kavod.XSTART = xstart;
    for (int i = 1; i <= n; ++i) kavo1.SEGLEN[i] = len;
    distance(n, kavo1.SEGLEN, xstart, kavod.XSEG);
  }

  std::string dir_;
};

TEST(PrintSteps, NearestWholeNumberOfStepsAtLeastOne) {
  struct {
    double prtint, dt;
    int want;
    const char* why;
  } cases[] = {
      {1.0, 0.4, 3, "1/0.4 = 2.5 rounds away from zero"},
      {0.1, 1.0, 1, "0.1 rounds to 0, raised to 1"},
      {5.0, 0.0, 1, "steady state: 0, raised to 1"},
      {0.5, 0.25, 2, "exact quotient"},
      {0.75, 0.5, 2, "1.5 rounds up"},
      {0.25, 0.5, 1, "0.5 rounds to 1"},
      {-3.0, 1.0, 1, "negative interval prints every step"},
      {1e300, 1e-300, 2147483647, "beyond the int range: clamped"},
  };
  for (const auto& c : cases) EXPECT_EQ(nprstep_of(c.prtint, c.dt), c.want) << c.why;
}

TEST(RunType, FromTimeStepAndReactionOptions) {
  struct {
    double dt;
    int idecay, isorb;
    const char* want;
  } cases[] = {
      {0.0, 0, 0, "Steady-State"}, {1e-11, 1, 1, "Steady-State"}, {1e-10, 0, 0, "Conservative"},
      {0.5, 0, 0, "Conservative"}, {0.5, 1, 0, "Reactive    "}, {0.5, 0, 1, "Reactive    "},
  };
  for (const auto& c : cases) {
    kavo1.DT = c.dt;
    kavod.IDECAY = c.idecay;
    kavod.ISORB = c.isorb;
    settype();
    EXPECT_STREQ(kavo2.RUNTYPE, c.want) << "DT " << c.dt;
  }
}

TEST(RunHeader, DateAndTimeTexts) {
  struct {
    int mday, mon0, year, h, m, s;
    const char* date;
    const char* time;
  } cases[] = {
      {5, 0, 2026, 9, 3, 7, " 5-Jan-26", "09:03:07"},
      {21, 11, 2026, 23, 59, 0, "21-Dec-26", "23:59:00"},
      {1, 5, 2000, 0, 0, 0, " 1-Jun-00", "00:00:00"},
      {30, 8, 2009, 12, 30, 45, "30-Sep-09", "12:30:45"},
  };
  for (const auto& c : cases) {
    char date[10], time[9];
    header_clock(c.mday, c.mon0, c.year, c.h, c.m, c.s, date, time);
    EXPECT_STREQ(date, c.date);
    EXPECT_STREQ(time, c.time);
  }
}

TEST_F(ModelState, PrintLocationsBetweenCentres) {
  // Three segments of 10 from 0: centres 5, 15, 25.
  struct {
    double loc;
    int iopt;
    int seg;
    double wt, eff;
  } cases[] = {
      {15.0, 1, 1, 1.0, 15.0},  // at an inner centre: the interval above it, weight 1
      {15.0, 0, 1, 1.0, 15.0},
      {20.0, 1, 2, 0.5, 20.0},  // halfway between 15 and 25
      {20.0, 0, 2, 0.0, 15.0},  // no interpolation: the centre at or above it
      {25.0, 1, 2, 1.0, 25.0},  // the last centre is accepted
      {5.0, 0, 1, 0.0, 5.0},    // the first centre
  };
  for (const auto& c : cases) {
    uniform_stream(3, 10.0, 0.0);
    kavod.NPRLOC = 1;
    kavod.IOPT = c.iopt;
    kavod.PRREQ[1] = c.loc;
    weights();
    EXPECT_EQ(kavo1.PRSEG[1], c.seg) << c.loc << " option " << c.iopt;
    EXPECT_EQ(kavo1.PRWT[1], c.wt) << c.loc << " option " << c.iopt;
    EXPECT_EQ(kavod.PREFF[1], c.eff) << c.loc << " option " << c.iopt;
  }
}

TEST_F(ModelState, PrintLocationAboveFirstCentreIsRaisedWithWarning) {
  uniform_stream(3, 10.0, 0.0);
  kavod.NPRLOC = 1;
  kavod.IOPT = 1;
  kavod.PRREQ[1] = 2.0;
  weights();
  EXPECT_EQ(kavod.PRREQ[1], 5.0);
  EXPECT_EQ(kavo1.PRSEG[1], 1);
  EXPECT_EQ(kavo1.PRWT[1], 0.0);
  EXPECT_EQ(echo_text(),
            "\n\n          WARNING: Print Location (       2.00000)\n"
            "          is less than distance of the first segment.\n\n"
            "          Print location set to        5.00000\n\n\n\n");
}

TEST_F(ModelState, SteadyFlowAccumulatesNetLateralFlow) {
  // QUP 1, ten segments of 10, lateral inflow 0.001: q = 0.01 per segment, so the centres carry
  // 1 + 0.005 + 0.01 (i - 1).
  uniform_stream(10, 10.0, 0.0);
  kavo1.QUP = 1.0;
  for (int i = 1; i <= 10; ++i) kavo1.LATQIN[i] = 0.001;
  flowinit();
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(kavo1.QSEG[i], 1.005 + 0.01 * (i - 1), 1e-14) << i;

  // Outflow equal to inflow leaves the upstream flow everywhere.
  for (int i = 1; i <= 10; ++i) kavod.LATQOUT[i] = 0.001;
  flowinit();
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(kavo1.QSEG[i], 1.0) << i;
}

TEST_F(ModelState, SegmentsBetweenTwoFlowLocations) {
  // Locations 0 and 100, segments of 10: the first centre (5) lies 0.05 of the way, half a
  // segment below location 1 and 9.5 segments above location 2; it takes the lateral inflow of
  // stretch 2 unweighted.
  uniform_stream(10, 10.0, 0.0);
  kavo1.NSOL = 1;
  kavo1.NQLOC = 2;
  kavod.FLOWLOC[1] = 0.0;
  kavod.FLOWLOC[2] = 100.0;
  qweights();
  EXPECT_EQ(kavo1.FLIDX[1], 2);
  EXPECT_DOUBLE_EQ(kavo1.FLWT[1], 0.05);
  EXPECT_DOUBLE_EQ(kavo1.FLUP[1], 0.5);
  EXPECT_DOUBLE_EQ(kavo1.FLDN[1], 9.5);
  kavo1.QLOCQ[1] = 2.0;
  kavo1.QLOCQ[2] = 4.0;
  kavo1.QLOCA[1] = 1.0;
  kavo1.QLOCA[2] = 3.0;
  kavo1.QLOCLAT[1] = 7.0;
  kavo1.QLOCLAT[2] = 0.25;
  kavo1.QLOCLAT[3] = 0.25;
  kavo1.QLOCC[1][1] = 9.0;
  kavo1.QLOCC[2][1] = 1.5;
  kavo1.QLOCC[3][1] = 1.5;
  qainit();
  EXPECT_DOUBLE_EQ(kavo1.QSEG[1], 2.1);   // 2 + 2 * 0.05
  EXPECT_DOUBLE_EQ(kavo1.ACHAN[1], 1.1);  // 1 + 2 * 0.05
  EXPECT_EQ(kavo1.LATQIN[1], 0.25);
  EXPECT_EQ(kavo1.LATCIN[1][1], 1.5);
  // The last centre (95) lies 0.95 of the way.
  EXPECT_DOUBLE_EQ(kavo1.QSEG[10], 3.9);
}

TEST_F(ModelState, SegmentsAcrossAnInnerFlowLocation) {
  // Locations 0, 50, 100 with lateral inflows 1 (stretch 0..50) and 3 (stretch 50..100).
  kavo1.NSOL = 1;
  kavo1.NQLOC = 3;
  kavod.FLOWLOC[1] = 0.0;
  kavod.FLOWLOC[2] = 50.0;
  kavod.FLOWLOC[3] = 100.0;
  for (int k = 1; k <= 3; ++k) {
    kavo1.QLOCQ[k] = 1.0;
    kavo1.QLOCA[k] = 1.0;
  }
  kavo1.QLOCLAT[1] = 1.0;
  kavo1.QLOCLAT[2] = 1.0;
  kavo1.QLOCLAT[3] = 3.0;
  kavo1.QLOCLAT[4] = 3.0;

  // Segments of 10: the centre 45 lies half a segment above location 2, so the segment ends
  // exactly there and takes stretch 2 unweighted.
  uniform_stream(10, 10.0, 0.0);
  qweights();
  qainit();
  EXPECT_EQ(kavo1.FLIDX[5], 2);
  EXPECT_DOUBLE_EQ(kavo1.FLDN[5], 0.5);
  EXPECT_EQ(kavo1.LATQIN[5], 1.0);
  EXPECT_EQ(kavo1.FLIDX[6], 3);  // centre 55
  EXPECT_EQ(kavo1.LATQIN[6], 3.0);

  // Segments of 20: the centre 50 lies on location 2, so k = 3, FLUP = 0 and the segment takes
  // half of each stretch: 0.5 * 1 + 0.5 * 3 = 2.
  uniform_stream(5, 20.0, 0.0);
  qweights();
  qainit();
  EXPECT_EQ(kavo1.FLIDX[3], 3);
  EXPECT_EQ(kavo1.FLUP[3], 0.0);
  EXPECT_EQ(kavo1.LATQIN[3], 2.0);
  // The centre 90 lies 0.8 of the way from 50 to 100.
  EXPECT_DOUBLE_EQ(kavo1.FLWT[5], 0.8);
}

TEST_F(ModelState, CentreOnLastFlowLocationGetsWeightOne) {
  // Two segments of 10 from 0 (centres 5, 15), flow locations 0 and 15.
  uniform_stream(2, 10.0, 0.0);
  kavo1.NQLOC = 2;
  kavod.FLOWLOC[1] = 0.0;
  kavod.FLOWLOC[2] = 15.0;
  qweights();
  EXPECT_EQ(kavo1.FLIDX[2], 2);
  EXPECT_EQ(kavo1.FLWT[2], 1.0);
}

// Runs `check` with the end of the run caught: returns the exit status the model asked for, or
// -1 when `check` returned normally.  The screen output of a fatal message is discarded.
sigjmp_buf g_caught;
int g_status = -1;
void catch_end(int status) {
  g_status = status;
  siglongjmp(g_caught, 1);
}

template <typename F>
int caught_status(F check) {
  std::fflush(stdout);
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  g_status = -1;
  set_end_run_handler(catch_end);
  if (sigsetjmp(g_caught, 0) == 0) check();
  set_end_run_handler(nullptr);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null);
  return g_status;
}

TEST_F(ModelState, ObservationTimesAgainstStartAndStep) {
  // Start 0, step 0.1 h: the first time must lie after 0.1, the following ones at least one
  // step apart and not decreasing.
  struct {
    std::vector<double> times;
    int status;          // -1 accepted, 2 stopped
    const char* words;   // part of the message in echo.out
    const char* why;
  } cases[] = {
      {{0.1}, 2, "The time of the first observation", "first time equal to start plus step"},
      {{0.1000001}, -1, "", "first time just after start plus step"},
      {{1.0, 1.05}, 2, "greater than the timestep", "closer than one step"},
      {{1.0, 1.1}, -1, "", "one step apart (1.1 - 1.0 rounds above 0.1)"},
      {{1.0, 1.0}, 2, "greater than the timestep", "equal times"},
      {{1.0, 0.9}, 2, "ascending time", "decreasing times"},
  };
  for (const auto& c : cases) {
    TearDown();  // a fresh state and echo file for every case
    SetUp();
    kavo1.TIME = 0.0;
    kavo1.DT = 0.1;
    for (size_t j = 0; j < c.times.size(); ++j) kavoest.XM[j + 1] = c.times[j];
    int st = caught_status([&] {
      for (size_t j = 1; j <= c.times.size(); ++j) datachk(static_cast<int>(j));
    });
    EXPECT_EQ(st, c.status) << c.why;
    std::string echo = echo_text();
    EXPECT_NE(echo.find(c.words), std::string::npos) << c.why << "\n" << echo;
  }
}

TEST_F(ModelState, ObservationDistancesBetweenCentres) {
  // Centres 5, 15, 25.
  struct {
    double x;
    int status;
    double x_used;
    int seg;
    double wt;
  } cases[] = {
      {15.0, -1, 15.0, 1, 1.0},  // on an inner centre: the interval above it
      {20.0, -1, 20.0, 2, 0.5},
      {25.0, -1, 25.0, 2, 1.0},  // on the last centre: segment n - 1, weight 1
      {2.0, -1, 5.0, 1, 0.0},    // above the first centre: moved there, with a warning
      {25.0001, 2, 25.0001, 0, 0.0},  // below the last centre, even inside the last segment
  };
  for (const auto& c : cases) {
    TearDown();  // a fresh state and echo file for every case
    SetUp();
    uniform_stream(3, 10.0, 0.0);
    kavoest.XM[1] = c.x;
    int st = caught_status([&] { weights2(1); });
    EXPECT_EQ(st, c.status) << c.x;
    EXPECT_EQ(kavoest.XM[1], c.x_used) << c.x;
    if (st == -1) {
      EXPECT_EQ(kavoest.OBSSEG[1], c.seg) << c.x;
      EXPECT_EQ(kavoest.OBSWT[1], c.wt) << c.x;
    }
    std::string echo = echo_text();
    EXPECT_EQ(echo.find("WARNING: Distance Specified (       2.00000)") != std::string::npos,
              c.x == 2.0)
        << echo;
  }
}

TEST(ShareWeightedAverage, Values) {
  EXPECT_EQ(wtavg(0.5, 7.0, 3.0), 3.0);   // the segment lies wholly in the stretch of y
  EXPECT_EQ(wtavg(0.0, 1.0, 3.0), 2.0);   // centred on the location: the mean
  EXPECT_EQ(wtavg(0.25, 0.0, 4.0), 3.0);  // three quarters in the stretch of y
}

}  // namespace
