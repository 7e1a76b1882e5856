// Boundary and flow changes of a dynamic run: the choice of the next stop, the step in which a
// change is applied, the warning of a change not aligned with the time step, the boundary
// options, unsteady flow read from a flow file (with the rewind at the start of a run), and the
// counting rules of the output passes.
#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <cstdio>
#include <string>

#include "model/input.hpp"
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

using testsupport::write_file;

// Every test starts from a fresh state with echo.out open in a directory of its own and closes
// the files it opened.
class SolverChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
  }
  void TearDown() override { close_all_units(); }

  // Opens echo.out (after build_stream, which resets the state).
  void open_echo() {
    fill_ldevices();
    echo_path_ = dir_ + "/echo.out";
    ASSERT_EQ(records::open_write(ldevices.unit[LD_ECHO], echo_path_.c_str(), 30), 0);
  }
  std::string echo_text() {
    records::close(ldevices.unit[LD_ECHO]);
    ldevices.unit[LD_ECHO].kind = records::UNIT_CLOSED;
    return testsupport::file_text(echo_path_);
  }

  testsupport::TempDir tmp_{"solver_changes_"};
  std::string dir_;
  std::string echo_path_;
};

// ---- choosing the next stop -------------------------------------------------------------------

TEST_F(SolverChanges, SetstopTakesTheEarlierChange) {
  struct Case {
    double tnextq, tnextbc;
    int ibound;
    double tnext;
    const char* kind;
    double tnextbc_after;
    const char* why;
  };
  const double never = 9.99e101;
  const Case cases[] = {
      {5.0, 3.0, 1, 3.0, "BCondition  ", 3.0, "boundary first"},
      {3.0, 5.0, 2, 3.0, "QChange     ", 5.0, "flow first"},
      {3.0, 3.0 + 5e-8, 1, 3.0, "Both        ", 3.0 + 5e-8, "within 1e-7: both, at the flow time"},
      {3.0, 3.0 + 2e-7, 1, 3.0, "QChange     ", 3.0 + 2e-7, "just outside the tolerance"},
      {never, never, 1, never, "Both        ", never, "steady flow after the last entry"},
      {2.0, 7.0, 3, 2.0, "Both        ", 2.0, "option 3 is re-evaluated at a flow change"},
      {7.0, 2.0, 3, 2.0, "BCondition  ", 2.0, "option 3 before the flow change"},
  };
  for (const Case& c : cases) {
    reset_state();
    kavo1.TNEXTQ = c.tnextq;
    kavo1.TNEXTBC = c.tnextbc;
    kavo1.IBOUND = c.ibound;
    setstop();
    EXPECT_EQ(kavo1.TNEXT, c.tnext) << c.why;
    EXPECT_EQ(std::string(kavo2.CHANGEKIND, 12), c.kind) << c.why;
    EXPECT_EQ(kavo1.TNEXTBC, c.tnextbc_after) << c.why;
  }
}

// ---- the steps of a pass ---------------------------------------------------------------------------

TEST_F(SolverChanges, PassAdvancesTimeByItsSteps) {
  // NPRSTEP = 3, DT = 0.5: three additions of 0.5 (exact in binary) give 1.5.
  const Stream s{4, nullptr, 10.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.5, 0};
  build_stream(s, 1.0);
  open_echo();
  start_run();
  kavod.NPRSTEP = 3;
  dynamic();
  EXPECT_EQ(kavo1.TIME, 1.5);
  dynamic();
  EXPECT_EQ(kavo1.TIME, 3.0);
  EXPECT_EQ(echo_text(), "");
}

// Boundary value at the start (BCPREV before the step) and at the end (BCVAL[KBC] after it) of
// each of `steps` steps of one time step each.
void record_boundary_levels(int steps, double* start, double* end) {
  kavod.NPRSTEP = 1;
  for (int n = 0; n < steps; ++n) {
    start[n] = kavo1.BCPREV[1];
    dynamic();
    end[n] = kavo1.BCVAL[kavo1.KBC][1];
  }
}

TEST_F(SolverChanges, StepBoundaryEntriesApplyInTheStepAfterTheirTime) {
  // Option 1, entries at 0, 2, 4 hours with 10, 20, 30, DT = 1: the steps ending at 1 and 2 use
  // entry 1 at both levels, the step ending at 3 goes from entry 1 to entry 2, the step ending
  // at 5 from entry 2 to entry 3.
  const Stream s{4, nullptr, 10.0, 1.0, 1.0, 1.0, 1.0, 0.0, 1.0, 0};
  build_stream(s, 0.0);
  const double times[] = {0.0, 2.0, 4.0};
  const double values[] = {10.0, 20.0, 30.0};
  set_boundary(1, 3, times, values);
  open_echo();
  start_run();
  double start[6], end[6];
  record_boundary_levels(6, start, end);
  const double want_start[] = {10, 10, 10, 20, 20, 30};
  const double want_end[] = {10, 10, 20, 20, 30, 30};
  for (int n = 0; n < 6; ++n) {
    EXPECT_EQ(start[n], want_start[n]) << "step ending at " << n + 1;
    EXPECT_EQ(end[n], want_end[n]) << "step ending at " << n + 1;
  }
  EXPECT_EQ(kavo1.TNEXTBC, 9.99e101);  // no entry after the last one
  EXPECT_EQ(echo_text(), "");
}

TEST_F(SolverChanges, ChangeTimeDecidesStepAndWarning) {
  // DT = 0.5 from 0; a boundary change at the listed time: the step (by its end time) in which
  // the new value first appears, and the warning (with the requested time and the start of that
  // step) when the change is not at the step's start.
  const std::string warning_1_2 =
      "\n"
      "          WARNING:\n"
      "          Your request to change the boundary condition or \n"
      "          the flow variables at 1.20000E+00 hours can not\n"
      "          be met because it is not aligned with the time \n"
      "          step.  The requested change is effective at 1.00000E+00 hours.\n";
  const std::string warning_1_50005 =
      "\n"
      "          WARNING:\n"
      "          Your request to change the boundary condition or \n"
      "          the flow variables at 1.50005E+00 hours can not\n"
      "          be met because it is not aligned with the time \n"
      "          step.  The requested change is effective at 1.50000E+00 hours.\n";
  struct Case {
    double change;
    double applied_at;
    std::string echo;
    const char* why;
  };
  const Case cases[] = {
      {1.0, 1.5, "", "at a step start: applied over the following step, no warning"},
      {1.2, 1.5, warning_1_2, "inside a step: applied over that step, with the warning"},
      {1.5 - 5e-8, 2.0, "", "within 1e-7 of a step end: applied in the next step"},
      {1.5 + 5e-6, 2.0, "", "within 1e-5 of the start of its step: no warning"},
      {1.5 + 5e-5, 2.0, warning_1_50005, "just beyond 1e-5 of the start of its step: warning"},
  };
  for (const Case& c : cases) {
    const Stream s{4, nullptr, 10.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.5, 0};
    build_stream(s, 0.0);
    const double times[] = {0.0, c.change};
    const double values[] = {1.0, 2.0};
    set_boundary(1, 2, times, values);
    open_echo();
    start_run();
    double applied = -1.0;
    for (int n = 0; n < 8 && applied < 0.0; ++n) {
      dynamic();
      if (kavo1.KBC == 2) applied = kavo1.TIME;
    }
    EXPECT_DOUBLE_EQ(applied, c.applied_at) << c.why;
    EXPECT_EQ(echo_text(), c.echo) << c.why;
    close_all_units();
  }
}

TEST_F(SolverChanges, ChangeDueAtStepEndWaitsAlsoAfterAnEarlierChange) {
  // DT = 0.5 from 0, entries at 1.2 h and at 1.5 h - 5e-8: the step ending at 1.5 applies the
  // first (with its warning); the second, due within 1e-7 of that step's end, ends the loop of
  // changes and is applied in the step ending at 2.0, at that step's start, without a warning.
  const Stream s{4, nullptr, 10.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.5, 0};
  build_stream(s, 0.0);
  const double times[] = {0.0, 1.2, 1.5 - 5e-8};
  const double values[] = {1.0, 2.0, 3.0};
  set_boundary(1, 3, times, values);
  open_echo();
  start_run();
  kavod.NPRSTEP = 1;
  const int want_kbc[] = {1, 1, 2, 3};  // after the steps ending at 0.5, 1.0, 1.5, 2.0
  for (int n = 0; n < 4; ++n) {
    dynamic();
    EXPECT_EQ(kavo1.KBC, want_kbc[n]) << "step ending at " << kavo1.TIME;
  }
  const std::string echo = echo_text();
  EXPECT_NE(echo.find("the flow variables at 1.20000E+00 hours can not"), std::string::npos);
  EXPECT_EQ(echo.find("WARNING:"), echo.rfind("WARNING:"));  // one warning only
}

TEST_F(SolverChanges, RunStartResetsBoundaryToTheFirstEntry) {
  // After a run has moved along the table, the start of a new run brings back the first entry
  // at both levels of the first step (BCPREV and BCVAL[KBC]), rebuilds an interpolated table
  // from the values read, and schedules the next boundary change afresh.
  struct Case {
    int ibound;
    double tnextbc;
    const char* why;
  };
  const Case cases[] = {{1, 2.0, "step function: next change at the second entry"},
                        {3, 0.0, "interpolated: re-evaluated from the start time on"}};
  for (const Case& c : cases) {
    const Stream s{4, nullptr, 10.0, 1.0, 1.0, 1.0, 1.0, 0.0, 1.0, 0};
    build_stream(s, 0.0);
    const double times[] = {0.0, 2.0, 4.0};
    const double values[] = {10.0, 20.0, 30.0};
    set_boundary(c.ibound, 3, times, values);
    open_echo();
    start_run();
    kavod.NPRSTEP = 5;
    dynamic();
    EXPECT_EQ(kavo1.KBC, 3) << c.why;
    EXPECT_EQ(kavo1.BCPREV[1], 30.0) << c.why;
    kavo1.TIME = 0.0;
    start_dynamic_run(kavod.NSEGTOT);
    EXPECT_EQ(kavo1.KBC, 1) << c.why;
    EXPECT_EQ(kavo1.BCPREV[1], 10.0) << c.why;
    EXPECT_EQ(kavo1.BCVAL[1][1], 10.0) << c.why;
    EXPECT_EQ(kavo1.BCVAL[3][1], 30.0) << c.why;
    EXPECT_EQ(kavo1.TNEXTBC, c.tnextbc) << c.why;
    double start[1], end[1];
    record_boundary_levels(1, start, end);
    EXPECT_EQ(start[0], 10.0) << c.why;
    EXPECT_EQ(end[0], c.ibound == 3 ? 15.0 : 10.0) << c.why;
    close_all_units();
  }
}

TEST_F(SolverChanges, InterpolatedBoundaryFollowsTheTable) {
  // Option 3 with entries (0, 0) and (10, 10), DT = 1: the step ending at t uses t at its end
  // and t - 1 at its start (the first step starts from the first entry).
  const Stream s{4, nullptr, 10.0, 1.0, 1.0, 1.0, 1.0, 0.0, 1.0, 0};
  build_stream(s, 0.0);
  const double times[] = {0.0, 10.0};
  const double values[] = {0.0, 10.0};
  set_boundary(3, 2, times, values);
  open_echo();
  start_run();
  double start[10], end[10];
  record_boundary_levels(10, start, end);
  for (int n = 0; n < 10; ++n) {
    EXPECT_DOUBLE_EQ(end[n], n + 1.0) << "step " << n + 1;
    EXPECT_DOUBLE_EQ(start[n], n) << "step " << n + 1;
  }
  EXPECT_EQ(echo_text(), "");
}

TEST_F(SolverChanges, InterpolatedBoundaryPastLastEntryKeepsLastValue) {
  // Regression: past the last entry time the interpolation used the entry after the last one,
  // which lies outside the table (beyond the array for a full table).  The boundary must keep
  // the last entry's value; the slot after the table holds a value that would show at once.
  struct Case {
    int nbound;
    const char* why;
  };
  const Case cases[] = {{2, "two entries"}, {MAXBOUND, "a full table"}, {1, "a single entry"}};
  for (const Case& c : cases) {
    const Stream s{4, nullptr, 10.0, 1.0, 1.0, 1.0, 1.0, 0.0, 1.0, 0};
    build_stream(s, 0.0);
    double times[MAXBOUND], values[MAXBOUND];
    for (int e = 0; e < c.nbound; ++e) {
      times[e] = 0.5 * e;
      values[e] = 3.0 + e;
    }
    set_boundary(3, c.nbound, times, values);
    if (c.nbound < MAXBOUND) kavo1.BCRAW[c.nbound + 1][1] = 1e300;
    open_echo();
    start_run();
    kavod.NPRSTEP = 1;
    const double last_time = times[c.nbound - 1];
    const double last_value = values[c.nbound - 1];
    for (int n = 0; n < c.nbound / 2 + 5; ++n) {
      dynamic();
      const double b = kavo1.BCVAL[kavo1.KBC][1];
      if (kavo1.TIME > last_time)
        EXPECT_EQ(b, last_value) << c.why << " at " << kavo1.TIME;
      else
        EXPECT_DOUBLE_EQ(b, 3.0 + 2.0 * kavo1.TIME) << c.why << " at " << kavo1.TIME;
      EXPECT_LE(kavo1.KBC, c.nbound) << c.why;
    }
    close_all_units();
  }
}

TEST_F(SolverChanges, FluxBoundaryIsDividedByUpstreamFlow) {
  // Option 2: a flux of 10 [mass/s] with QUP = 2 [L^3/s] is a concentration of 5 at the start of
  // every run, also after the table was changed by an earlier run.
  const Stream s{4, nullptr, 10.0, 1.0, 1.0, 2.0, 1.0, 0.0, 1.0, 0};
  build_stream(s, 0.0);
  const double times[] = {0.0, 1.0};
  const double values[] = {10.0, 30.0};
  set_boundary(2, 2, times, values);
  kavo1.BCVAL[1][1] = 0.0;
  kavo1.BCVAL[2][1] = 0.0;
  open_echo();
  start_run();
  EXPECT_EQ(kavo1.BCVAL[1][1], 5.0);
  EXPECT_EQ(kavo1.BCVAL[2][1], 15.0);
  EXPECT_EQ(kavo1.BCPREV[1], 5.0);
  EXPECT_NEAR(kavo1.CCH[1][4], 5.0, 1e-12);  // the steady state starts from the first entry
}

// ---- unsteady flow from a flow file ------------------------------------------------------------------

// A flow file with two flow locations (0 and `end`) and `nsets` flow sets, set n (from 0) with
// flow 1 + n and 1.5 + 0.5 n at the two locations, area 2 + 0.25 n and 2.5 + 0.25 n, lateral
// inflow `lat` of concentration `latc`; comment lines stand between the records.
std::string flow_file(double qint, double end, int nsets, double lat, double latc) {
  char line[200];
  std::string t = "# unsteady flow file\n";
  std::snprintf(line, sizeof line, "%13.6f\n", qint);
  t += line;
  t += "    2\n# flow locations\n";
  std::snprintf(line, sizeof line, "%13.3f\n%13.3f\n", 0.0, end);
  t += line;
  for (int n = 0; n < nsets; ++n) {
    std::snprintf(line, sizeof line, "# set %d\n", n);
    t += line;
    std::snprintf(line, sizeof line, "%13.6f%13.6f\n", lat, lat);
    t += line;
    std::snprintf(line, sizeof line, "%13.6f%13.6f\n", 1.0 + n, 1.5 + 0.5 * n);
    t += line;
    std::snprintf(line, sizeof line, "%13.6f%13.6f\n", 2.0 + 0.25 * n, 2.5 + 0.25 * n);
    t += line;
    std::snprintf(line, sizeof line, "%13.6f%13.6f\n", latc, latc);
    t += line;
  }
  return t;
}

// A flow file with two flow locations (0 and `end`) and `nsets` flow sets that carry no flow
// but change the channel area, the lateral inflow and its concentration from set to set: set n
// (from 0) has lateral inflow 1e-4 (1 + n) and 1e-4 (2 + n) at the two locations, area
// 2 + 0.5 n and 3 + 0.25 n, concentration 1 + n and 2 + 0.5 n.
std::string no_flow_file(double qint, double end, int nsets) {
  char line[200];
  std::snprintf(line, sizeof line, "%13.6f\n    2\n%13.3f\n%13.3f\n", qint, 0.0, end);
  std::string t = line;
  for (int n = 0; n < nsets; ++n) {
    std::snprintf(line, sizeof line, "%13.7f%13.7f\n", 1e-4 * (1 + n), 1e-4 * (2 + n));
    t += line;
    std::snprintf(line, sizeof line, "%13.6f%13.6f\n", 0.0, 0.0);
    t += line;
    std::snprintf(line, sizeof line, "%13.6f%13.6f\n", 2.0 + 0.5 * n, 3.0 + 0.25 * n);
    t += line;
    std::snprintf(line, sizeof line, "%13.6f%13.6f\n", 1.0 + n, 2.0 + 0.5 * n);
    t += line;
  }
  return t;
}

class SolverUnsteady : public SolverChanges {
 protected:
  // Lays out the stream and opens the flow file positioned as the model leaves it after the
  // input stage; the first set is put on the segments.
  void unsteady_stream(const Stream& s, double c_up, double qint, double lat, double latc) {
    double end = 0.0;
    for (int i = 0; i < s.nseg; ++i) end += s.seglen ? s.seglen[i] : s.dx;
    unsteady_stream_from(s, c_up, qint, flow_file(qint, end, 12, lat, latc));
  }
  void unsteady_stream_from(const Stream& s, double c_up, double qint, const std::string& text) {
    build_stream(s, c_up);
    open_echo();
    const std::string path = dir_ + "/flow.inp";
    double end = 0.0;
    for (int i = 1; i <= s.nseg; ++i) end += kavo1.SEGLEN[i];
    write_file(path, text);
    ASSERT_EQ(records::open_read(ldevices.unit[LD_FLOW], path.c_str(), 12), 0);
    kavo1.QINT = qint;
    kavo1.NQLOC = 2;
    kavod.XSTART = 0.0;
    kavod.FLOWLOC[1] = 0.0;
    kavod.FLOWLOC[2] = end;
    qweights();
    setup2();
    kavo1.QUP = kavo1.QLOCQ[1];
  }
};

TEST_F(SolverUnsteady, FlowSetsApplyAfterEachIntervalAndRunStartRewinds) {
  // QINT = 1, DT = 0.25: set n + 1 (upstream flow 2, 3, ...) takes effect in the steps ending at
  // 1.25, 2.25, ...; each change is due at the start of its step, so no warning.  The flow sets
  // stay on the grid of whole hours.  A new run starts again from the first set.
  const Stream s{10, nullptr, 10.0, 1.0, 2.0, 1.0, 1.0, 1e-4, 0.25, 0};
  unsteady_stream(s, 1.0, 1.0, 0.0, 0.0);
  start_run();
  EXPECT_EQ(kavo1.QSEG[1], 1.0 + 0.5 * 0.05);  // centre 5 of 100 between flows 1 and 1.5
  for (int n = 1; n <= 12; ++n) {
    dynamic();
    const double qup = 1.0 + (n - 1) / 4;  // set (n - 1) div 4 in the step ending at n/4
    EXPECT_DOUBLE_EQ(kavo1.QLOCQ[1], qup) << "step ending at " << kavo1.TIME;
    EXPECT_DOUBLE_EQ(kavo1.ACHANOLD[1], kavo1.ACHAN[1]) << "saven after every step";
  }
  EXPECT_DOUBLE_EQ(kavo1.TNEXTQ, 3.0);  // due at the end of the last step, not yet applied
  EXPECT_EQ(echo_text(), "");

  kavo1.TIME = 0.0;
  start_dynamic_run(kavod.NSEGTOT);
  EXPECT_EQ(kavo1.QLOCQ[1], 1.0);
  EXPECT_EQ(kavo1.QSEG[1], 1.0 + 0.5 * 0.05);
  EXPECT_EQ(kavo1.TNEXTQ, 1.0);
}

TEST_F(SolverUnsteady, FlowAndBoundaryChangeTogetherFlowFirst) {
  // A flux boundary (option 2) with its second entry at 1 h and a flow change at 1 h: both are
  // applied in the step ending at 1.25 as "Both", the flow first, so that the flux of entry 1
  // is also divided by the new upstream flow (2) before entry 2 comes into force.
  const Stream s{10, nullptr, 10.0, 1.0, 2.0, 1.0, 1.0, 1e-4, 0.25, 0};
  unsteady_stream(s, 0.0, 1.0, 0.0, 0.0);
  const double times[] = {0.0, 1.0};
  const double values[] = {10.0, 30.0};
  set_boundary(2, 2, times, values);
  start_run();
  EXPECT_EQ(kavo1.BCVAL[1][1], 10.0);  // QUP = 1
  for (int n = 0; n < 4; ++n) dynamic();
  EXPECT_EQ(std::string(kavo2.CHANGEKIND, 12), "Both        ");
  dynamic();
  EXPECT_EQ(kavo1.TIME, 1.25);
  EXPECT_EQ(kavo1.KBC, 2);
  EXPECT_EQ(kavo1.BCVAL[1][1], 5.0);
  EXPECT_EQ(kavo1.BCVAL[2][1], 15.0);
  EXPECT_EQ(kavo1.BCPREV[1], 15.0);
}

TEST_F(SolverUnsteady, FluxEntriesFromTheCurrentOneFollowTheNewFlow) {
  // Option 2 with entries at 0, 0.5 and 3 h; the flow change at 1 h (upstream flow 1 -> 2)
  // finds entry 2 in force: entries 2 and 3 are divided by the new flow, entry 1 keeps its
  // value.
  const Stream s{10, nullptr, 10.0, 1.0, 2.0, 1.0, 1.0, 1e-4, 0.25, 0};
  unsteady_stream(s, 0.0, 1.0, 0.0, 0.0);
  const double times[] = {0.0, 0.5, 3.0};
  const double values[] = {10.0, 30.0, 50.0};
  set_boundary(2, 3, times, values);
  start_run();
  for (int n = 0; n < 5; ++n) dynamic();  // to 1.25 h
  EXPECT_EQ(kavo1.KBC, 2);
  EXPECT_EQ(kavo1.QLOCQ[1], 2.0);
  EXPECT_EQ(kavo1.BCVAL[1][1], 10.0);
  EXPECT_EQ(kavo1.BCVAL[2][1], 15.0);
  EXPECT_EQ(kavo1.BCVAL[3][1], 25.0);
}

TEST_F(SolverUnsteady, UniformStateSurvivesFlowChanges) {
  // A uniform concentration in channel and storage zone, fed by the same concentration upstream
  // and by lateral inflow, stays uniform while flow and area change in time and along the
  // stream (the old level of each step keeps the old flow state).  QINT = 0.7 is not a multiple
  // of DT = 0.25, so the changes also come with warnings.
  const double len[] = {3.0, 7.0, 12.0, 5.0, 20.0, 1.5, 9.0, 30.0, 4.0, 11.0};
  const Stream s{10, len, 0.0, 1.5, 2.0, 1.0, 0.7, 2e-3, 0.25, 0};
  unsteady_stream(s, 4.0, 0.7, 2e-3, 4.0);
  start_run();
  for (int n = 0; n < 30; ++n) dynamic();
  for (int i = 1; i <= 10; ++i) {
    EXPECT_NEAR(kavo1.CCH[1][i], 4.0, 1e-12) << i;
    EXPECT_NEAR(kavo1.CSZ[1][i], 4.0, 1e-12) << i;
  }
  EXPECT_DOUBLE_EQ(kavo1.QLOCQ[1], 11.0);  // sets at 0.7, 1.4, ..., 7.0 applied by t = 7.5
  const std::string echo = echo_text();
  EXPECT_NE(echo.find("the flow variables at 7.00000E-01 hours can not"), std::string::npos);
  EXPECT_NE(echo.find("effective at 5.00000E-01 hours."), std::string::npos);
}

TEST_F(SolverUnsteady, FlowFileWithoutTheNeededSetEndsTheRun) {
  // Three flow sets for the times 0, 1 and 2 h, DT = 0.5: the steps up to 3 h run; the step
  // ending at 3.5 h needs the set for 3 h and ends the run with the record layer's end-of-file
  // diagnostic and status 1.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Stream s{10, nullptr, 10.0, 1.0, 2.0, 1.0, 1.0, 1e-4, 0.5, 0};
  unsteady_stream_from(s, 1.0, 1.0, flow_file(1.0, 100.0, 3, 0.0, 0.0));
  start_run();
  kavod.NPRSTEP = 1;
  EXPECT_EXIT(
      {
        for (int n = 0; n < 10; ++n) {
          dynamic();
          std::fprintf(stderr, "step ending at %g h\n", kavo1.TIME);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "step ending at 3 h\n.*end of file");
}

TEST_F(SolverUnsteady, StepWeighsOldAndNewLevelEquallyAcrossFlowChanges) {
  // Without flow and with a vanishing dispersion coefficient every segment is a channel and a
  // storage zone of its own, and the step must be the trapezoidal rule of
  //   dC/dt = q/A (cL - C) + alpha (S - C) - lambda C + rho (E - KD C)
  //   dS/dt = alpha A/As (C - S) - lambda_s S + mu (B - S)
  //   dE/dt = k (KD C - E)
  // (rho = RHOSORB): each balance weighs its old level (A, q, cL of the step's start) and its
  // new level (those of the step's end) by one half.  The flow sets change A, q and cL every
  // 0.5 h, so the steps that apply a change have different exchange factors alpha A dt/As at
  // their two levels; the concentrations are set apart so that every term counts.
  struct Case {
    int reactive;
    const char* why;
  };
  const Case cases[] = {{0, "conservative step"},
                        {1, "reactive step with decay and sorption in both zones"}};
  const double len[] = {4.0, 9.0, 2.5, 14.0, 6.0, 11.0};
  const double dt = 0.25 * 3600.0, r = 1.0 / dt;
  for (const Case& c : cases) {
    const Stream s{6, len, 0.0, 1e-30, 2.0, 0.0, 1.0, 1e-3, 0.25, c.reactive};
    unsteady_stream_from(s, 0.0, 0.5, no_flow_file(0.5, 46.5, 10));
    for (int i = 1; i <= 6; ++i) {
      kavo1.ASTOR[i] = 0.6 + 0.2 * i;
      kavo1.ALPHA[i] = 1e-3 * (1.0 + 0.3 * i);
      if (c.reactive) {
        kavo1.DECAYCH[i][1] = 1e-4 * i;
        kavo1.DECAYSZ[i][1] = 2e-4;
        kavo1.SORBSZ[i][1] = 3e-4;
        kavo1.CSZBKG[i][1] = 0.5 * i;
        kavo1.SORBCH[i][1] = 4e-4 * i;
        kavo1.KD[i][1] = 0.2 + 0.1 * i;
        kavo1.RHOSORB[i][1] = 1.5 * kavo1.SORBCH[i][1];
      }
    }
    start_run();
    for (int i = 1; i <= 6; ++i) {
      kavo1.CCH[1][i] = 1.0 + 0.7 * i;
      kavo1.CSZ[1][i] = 6.0 - 0.8 * i;
      kavo1.CSED[1][i] = 0.3 * i;
    }
    kavod.NPRSTEP = 1;
    int changes = 0;
    for (int step = 1; step <= 12; ++step) {
      double c0[7], s0[7], e0[7], a0[7], q0[7], l0[7];
      for (int i = 1; i <= 6; ++i) {
        c0[i] = kavo1.CCH[1][i];
        s0[i] = kavo1.CSZ[1][i];
        e0[i] = kavo1.CSED[1][i];
        a0[i] = kavo1.ACHAN[i];
        q0[i] = kavo1.LATQIN[i];
        l0[i] = kavo1.LATCIN[i][1];
      }
      dynamic();
      if (kavo1.ACHAN[1] != a0[1]) ++changes;
      for (int i = 1; i <= 6; ++i) {
        const double c1 = kavo1.CCH[1][i], s1 = kavo1.CSZ[1][i], e1 = kavo1.CSED[1][i];
        const double a1 = kavo1.ACHAN[i], q1 = kavo1.LATQIN[i], l1 = kavo1.LATCIN[i][1];
        const double al = kavo1.ALPHA[i], as = kavo1.ASTOR[i];
        const double lam = kavo1.DECAYCH[i][1], lams = kavo1.DECAYSZ[i][1];
        const double mu = kavo1.SORBSZ[i][1], bkg = kavo1.CSZBKG[i][1];
        const double k = kavo1.SORCHDT[1][i], kd = kavo1.KD[i][1], rho = kavo1.RHOSORB[i][1];
        EXPECT_DOUBLE_EQ(k, kavo1.SORBCH[i][1] * dt);
        const double channel =
            r * (c1 - c0[i]) -
            (0.5 * (q1 / a1 * (l1 - c1) + q0[i] / a0[i] * (l0[i] - c0[i])) +
             0.5 * al * ((s1 - c1) + (s0[i] - c0[i])) - 0.5 * lam * (c0[i] + c1) +
             0.5 * rho * ((e1 - kd * c1) + (e0[i] - kd * c0[i])));
        const double ex1 = a1 * al * dt / as, ex0 = a0[i] * al * dt / as;  // alpha A dt/As
        const double storage =
            2.0 * (s1 - s0[i]) - (ex1 * (c1 - s1) + ex0 * (c0[i] - s0[i]) -
                                  lams * dt * (s0[i] + s1) + mu * dt * (2.0 * bkg - s0[i] - s1));
        const double sorbed = 2.0 * (e1 - e0[i]) - k * ((kd * c1 - e1) + (kd * c0[i] - e0[i]));
        // Concentrations are below 10: residuals within rounding of the terms.
        EXPECT_NEAR(channel, 0.0, 1e-13 * r * 10.0) << c.why << ", segment " << i << ", step " << step;
        EXPECT_NEAR(storage, 0.0, 1e-13 * 10.0) << c.why << ", segment " << i << ", step " << step;
        EXPECT_NEAR(sorbed, 0.0, 1e-13 * 10.0) << c.why << ", segment " << i << ", step " << step;
      }
    }
    EXPECT_EQ(changes, 5) << c.why;  // flow sets at 0.5, 1.0, ..., 2.5 h applied by 3 h
    close_all_units();
  }
}

// ---- counting rules -----------------------------------------------------------------------------

TEST_F(SolverChanges, OutputPassCount) {
  struct Case {
    double time, tfinal, dt;
    int nprstep, nout;
    const char* why;
  };
  const Case cases[] = {
      {0.0, 10.0, 0.5, 2, 11, "K = 20: records at 0, 1, ..., 11 hours"},
      {0.0, 1.0, 0.3, 1, 5, "K = 3.33 truncated to 3"},
      {0.0, -0.5, 0.5, 3, 1, "K = -1 gives one pass"},
      {0.0, -1.0, 0.5, 1, 0, "K = -2 gives none"},
      {0.0, -0.9, 0.5, 1, 1, "K = -1.8 truncated towards zero to -1"},
      {2.0, 2.0, 0.25, 4, 1, "no time span: one pass"},
      {0.0, 1.0, 1e-10, 1, INT_MAX, "K beyond the int range: K + 1 and NOUT overflow no int"},
      {0.0, 1e300, 8.0, 1, INT_MAX, "TFINAL = 1e300: clamped to the int range"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(output_pass_count(c.time, c.tfinal, c.dt, c.nprstep), c.nout) << c.why;
}

}  // namespace
