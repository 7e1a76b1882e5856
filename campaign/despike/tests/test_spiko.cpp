// Tests of the batch despiker: gap handling in-process, whole runs of the program on synthetic
// campaigns with the gnuplot recorder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "spiko.hpp"
#include "spiko_fixture.hpp"

namespace {

// Output line for sample values, with the time stamp of output position k (0-based): 0.02 + 0.04 k
// written from integer hundredths.
std::string out_line(int k, double vx, double vy, double vz) {
  char line[256];
  int hundredths = 2 + 4 * k;
  snprintf(line, sizeof line, "%d.%02d\t0\t0\t%lf\t%lf\t%lf\n", hundredths / 100, hundredths % 100, vx,
           vy, vz);
  return line;
}

// The rewritten velocity file expected for `p` (the selected component already holding the
// cleaned values), samples first..last.
std::string expected_velocity(const PointData& p, int first, int last, bool marker) {
  std::string s = marker ? "Mehr als 10 % interpoliert\n" : "\n";
  for (int j = first; j <= last; j++) s += out_line(j - first, p.vx[j], p.vy[j], p.vz[j]);
  return s;
}

// Central difference of the raw series, 0 outside 2..n-1 (as handed to the spline as end slope).
float raw_slope(const std::vector<double>& v, int n, int j) {
  if (j < 2 || j > n - 1) return 0.0f;
  return static_cast<float>((v[j + 1] - v[j - 1]) * 0.5);
}

// Spline values for samples i..e-1 through the given support samples of v.
std::vector<double> spline_fill(const std::vector<double>& v, int n, int i, int e,
                                const std::vector<int>& support) {
  float x[7], y[7], y2[7];
  int k = 0;
  for (int j : support) {
    k++;
    x[k] = static_cast<float>(j);
    y[k] = static_cast<float>(v[j]);
  }
  spline(x, y, k, raw_slope(v, n, i - 3), raw_slope(v, n, e + 2), y2);
  std::vector<double> out;
  for (int j = i; j < e; j++) out.push_back(splint(x, y, y2, k, static_cast<float>(j)));
  return out;
}

// Largest |v_i - mean(v_1..n)| over the tested samples 3..n-2 of an unflagged series.
double largest_deviation(const std::vector<double>& v, int n) {
  double sum = 0.0;
  for (int i = 1; i <= n; i++) sum += v[i];
  double mean = sum / n, U = 0.0;
  for (int i = 3; i <= n - 2; i++) U = std::max(U, fabs(v[i] - mean));
  return U;
}

std::string series_script(const std::string& data_literal, int n, double U, double percent, int gaps) {
  char buf[1024];
  snprintf(buf, sizeof buf,
           "reset\nset terminal x11 persist\n"
           "set title 'v vs. samples mit %.2f%% interpoliert an %d Stellen'\n"
           "set xlabel 'samples [-]'\nset ylabel 'v [cm/s]'\n"
           "set xrange [0:%f]\nset yrange [%f:%f]\nplot %s using 1:2 with line\n",
           percent, gaps, n + 0.04, -2.0 - U, U + 2.0, data_literal.c_str());
  return buf;
}

class SpikoRun : public testing::Test {
 protected:
  void TearDown() override {
    if (!c.root.empty()) remove_tree(c.root);
  }
  int run(std::string* err = nullptr) {
    std::string e;
    int status = run_program(SPIKO_BIN, c.dir, c, &e);
    if (err) *err = e;
    return status;
  }
  Campaign c;
};

// ---- whole runs ---------------------------------------------------------------------------------

TEST_F(SpikoRun, CleanSeriesIsWrittenBackWhole) {
  c = make_campaign("200101_I4", 7, 2);
  PointData p = smooth_point(400);
  write_point(c, p, false);  // no header: read from the first line
  std::string raw = file_text(c.base + ".vel");
  std::string err;
  ASSERT_EQ(run(&err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(file_text(c.base + ".vel"), expected_velocity(p, 1, 400, false));
  EXPECT_EQ(file_text(c.base + ".vel.orig"), raw);
  EXPECT_EQ(file_text(c.base + ".cor"), correlation_text(p));
  // Temporary plot files are gone; nothing else was left behind.
  EXPECT_EQ(list_dir(c.dir), (std::vector<std::string>{"0_00", "SPIKOdaten.txt"}));
  EXPECT_EQ(list_dir(c.lamella_dir), (std::vector<std::string>{"7.cor", "7.vel", "7.vel.orig"}));

  auto calls = recorded_calls(c);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find("\t" + c.dir + "/SPIKO_4.plt"), std::string::npos) << calls[0];
  double U = largest_deviation(p.vy, 400);
  EXPECT_EQ(file_text(c.rec + "/001-SPIKO_4.plt"),
            series_script("'" + c.dir + "/ut_datei.plt'", 400, U, 0.0, 0));
  // Plot data: sample number and deviation; 0 where none was computed (1, 2, n-1, n).
  std::string data = file_text(c.rec + "/001-SPIKO_4.plt.data/ut_datei.plt");
  double mean = 0.0;
  for (int i = 1; i <= 400; i++) mean += p.vy[i];
  mean /= 400;
  char line[64];
  std::string expected;
  for (int j = 1; j <= 400; j++) {
    snprintf(line, sizeof line, "%d\t%lf\n", j, (j < 3 || j > 398) ? 0.0 : p.vy[j] - mean);
    expected += line;
  }
  EXPECT_EQ(data, expected);
}

TEST_F(SpikoRun, FlaggedRunsAreFilledBySpline) {
  // Low correlations flag exactly the chosen samples of a smooth series: a single sample (50), a
  // short run (120..122), a run at sample 3 (3..4) whose support lies after it only, a run of
  // ten (300..309) whose third point after it (312) belongs to the next run (312).
  c = make_campaign("c", 3, 1);
  PointData p = smooth_point(400);
  for (int i : {50, 120, 121, 122, 3, 4, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 312})
    p.cory[i] = 40.0;
  write_point(c, p);
  PointData after = p;
  auto put = [&](int i, std::vector<double> vals) {
    for (size_t k = 0; k < vals.size(); k++) after.vx[i + k] = vals[k];
  };
  const auto& v = p.vx;
  put(3, spline_fill(v, 400, 3, 5, {5, 6, 7}));
  put(50, spline_fill(v, 400, 50, 51, {47, 48, 49, 51, 52, 53}));
  put(120, spline_fill(v, 400, 120, 123, {117, 118, 119, 123, 124, 125}));
  put(300, spline_fill(v, 400, 300, 310, {297, 298, 299, 310, 311}));
  // The run at 312 uses the filled 309 as its first support point.
  std::vector<double> filled = after.vx;
  float x[7] = {0, 309, 310, 311, 313, 314, 315}, y[7], y2[7];
  for (int k = 1; k <= 6; k++) y[k] = static_cast<float>(filled[static_cast<int>(x[k])]);
  spline(x, y, 6, raw_slope(v, 400, 309), raw_slope(v, 400, 315), y2);
  after.vx[312] = splint(x, y, y2, 6, 312.0f);
  for (int i : {3, 50, 120, 300, 312}) ASSERT_NE(after.vx[i], p.vx[i]) << i;

  std::string err;
  ASSERT_EQ(run(&err), 0) << err;
  EXPECT_EQ(file_text(c.base + ".vel"), expected_velocity(after, 1, 400, false));
  // 17 flag events in 400 samples, 5 gaps filled.
  std::string script = file_text(c.rec + "/001-SPIKO_4.plt");
  EXPECT_NE(script.find("set title 'v vs. samples mit 4.25% interpoliert an 5 Stellen'\n"),
            std::string::npos)
      << script;
}

TEST_F(SpikoRun, RunOfTwelveIsReplacedByStraightLineIncludingE) {
  c = make_campaign("c", 1, 3);
  PointData p = smooth_point(300);
  for (int i = 100; i <= 111; i++) p.corx[i] = 10.0;
  write_point(c, p);
  PointData after = p;
  // e = 112; g = (v_113 - v_99) / 14; v_(99+k) = v_99 + k g for k = 1..13, so sample 112 too.
  double g = (p.vz[113] - p.vz[99]) / 14.0;
  for (int k = 1; k <= 13; k++) after.vz[99 + k] = p.vz[99] + k * g;
  ASSERT_NE(after.vz[112], p.vz[112]);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(file_text(c.base + ".vel"), expected_velocity(after, 1, 300, false));
  EXPECT_NE(file_text(c.rec + "/001-SPIKO_4.plt").find("mit 4.00% interpoliert an 1 Stellen"),
            std::string::npos);
}

TEST_F(SpikoRun, LargeGapCutsTheOutput) {
  struct Case {
    const char* why;
    int start, width, first, last;
  } cases[] = {
      {"after n/2: everything before the gap", 300, 30, 1, 299},
      {"at n/2: everything after the first sample after the gap", 200, 35, 236, 400},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    c = make_campaign("c", 2, 2);
    PointData p = smooth_point(400);
    for (int i = k.start; i < k.start + k.width; i++) p.cory[i] = 0.0;
    write_point(c, p);
    ASSERT_EQ(run(), 0);
    bool marker = k.width >= 40;  // 10 % of 400
    EXPECT_EQ(file_text(c.base + ".vel"), expected_velocity(p, k.first, k.last, marker));
    EXPECT_NE(file_text(c.rec + "/001-SPIKO_4.plt").find(" an 0 Stellen'"), std::string::npos);
    remove_tree(c.root);
    c.root.clear();
  }
}

TEST_F(SpikoRun, TwoLargeGapsDeleteThePointData) {
  c = make_campaign("c", 4, 1);
  PointData p = smooth_point(1000);
  for (int i = 100; i < 130; i++) p.corx[i] = 0.0;
  for (int i = 700; i < 730; i++) p.corx[i] = 0.0;  // 60 of 1000: no marker
  write_point(c, p);
  std::string raw = file_text(c.base + ".vel");
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(file_text(c.base + ".vel"), "\nZu viele grosse Luecken => Geloescht!\n");
  EXPECT_EQ(file_text(c.base + ".vel.orig"), raw);
  EXPECT_TRUE(recorded_calls(c).empty());  // no plot
  EXPECT_EQ(list_dir(c.dir), (std::vector<std::string>{"0_00", "SPIKOdaten.txt"}));
}

TEST_F(SpikoRun, MarkerLineFromTenPercentAndTheSecondRunChangesNothing) {
  for (int flagged : {19, 20}) {
    SCOPED_TRACE(flagged);
    c = make_campaign("c", 5, 2);
    PointData p = smooth_point(200);
    for (int k = 0; k < flagged; k++) p.corx[5 + 9 * k] = 50.0;  // single samples 5, 14, ..., 176
    write_point(c, p);
    ASSERT_EQ(run(), 0);
    std::string out = file_text(c.base + ".vel");
    bool marker = flagged == 20;  // 20 / 200 = 0.1 exactly
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), marker ? "Mehr als 10 % interpoliert\n" : "\n");
    if (marker) {
      std::string orig = file_text(c.base + ".vel.orig");
      auto before = list_dir(c.lamella_dir);
      std::string err;
      EXPECT_EQ(run(&err), 0);
      EXPECT_EQ(err, "");
      EXPECT_EQ(file_text(c.base + ".vel"), out);
      EXPECT_EQ(file_text(c.base + ".vel.orig"), orig);
      EXPECT_EQ(list_dir(c.lamella_dir), before);
      EXPECT_EQ(recorded_calls(c).size(), 1u);  // only the first run plotted
    }
    remove_tree(c.root);
    c.root.clear();
  }
}

TEST_F(SpikoRun, SecondRunKeepsTheFirstOriginal) {
  c = make_campaign("c", 6, 1);
  PointData p = smooth_point(300);
  p.corx[40] = 0.0;
  write_point(c, p);
  std::string raw = file_text(c.base + ".vel");
  ASSERT_EQ(run(), 0);
  std::string first = file_text(c.base + ".vel");
  ASSERT_NE(first, raw);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(file_text(c.base + ".vel.orig"), raw);
}

TEST_F(SpikoRun, SingleSupportPointEndsWithTheSplineMessage) {
  c = make_campaign("c", 8, 1);
  PointData p = smooth_point(100);
  p.corx[3] = p.corx[5] = 0.0;  // run 3, then 4 unflagged and 5 flagged: one support point
  write_point(c, p);
  std::string raw = file_text(c.base + ".vel");
  std::string err;
  EXPECT_EQ(run(&err), 1);
  EXPECT_EQ(err,
            "Numerical run-time error...\nDifferenz zwischen den Stuetzstellen muss > 0 sein!\n"
            "...now exiting to system...\n");
  EXPECT_EQ(file_text(c.base + ".vel"), raw);
  EXPECT_EQ(list_dir(c.lamella_dir), (std::vector<std::string>{"8.cor", "8.vel"}));
  EXPECT_EQ(list_dir(c.dir), (std::vector<std::string>{"0_00", "SPIKOdaten.txt"}));
  EXPECT_TRUE(recorded_calls(c).empty());
}

TEST_F(SpikoRun, CorrelationsOfXAndYAreTested) {
  c = make_campaign("c", 9, 2);
  PointData p = smooth_point(400);
  p.cory[100] = 69.9;
  p.corz[200] = 0.0;  // not tested by this program
  write_point(c, p);
  PointData after = p;
  after.vy[100] = spline_fill(p.vy, 400, 100, 101, {97, 98, 99, 101, 102, 103})[0];
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(file_text(c.base + ".vel"), expected_velocity(after, 1, 400, false));
  EXPECT_NE(file_text(c.rec + "/001-SPIKO_4.plt").find("mit 0.25% interpoliert an 1 Stellen"),
            std::string::npos);
}

TEST_F(SpikoRun, EveryTestedSampleFlaggedMakesFivePasses) {
  // n = 20, all correlations low: each of five passes flags samples 3..18 again, count = 80,
  // 400 % of n; the run of 16 is bridged by the straight line from v_2 to v_20.
  c = make_campaign("c", 1, 1);
  PointData p = smooth_point(20);
  for (int i = 1; i <= 20; i++) p.corx[i] = 0.0;
  write_point(c, p);
  PointData after = p;
  double g = (p.vx[20] - p.vx[2]) / 18.0;
  for (int k = 1; k <= 17; k++) after.vx[2 + k] = p.vx[2] + k * g;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(file_text(c.base + ".vel"), expected_velocity(after, 1, 20, true));
  EXPECT_NE(file_text(c.rec + "/001-SPIKO_4.plt").find("mit 400.00% interpoliert an 1 Stellen"),
            std::string::npos);
}

TEST_F(SpikoRun, RealSpikesInNoisyRecordAreRemoved) {
  // Noise of +-0.3 cm/s on the y component, spikes of +-15 cm/s: single samples and short runs.
  c = make_campaign("c", 10, 2);
  PointData clean = smooth_point(2000, 0.3);
  PointData p = clean;
  const int spikes[] = {77, 300, 301, 555, 900, 901, 902, 1234, 1500, 1777};
  for (int i : spikes) p.vy[i] += (i % 2 ? 15.0 : -15.0);
  write_point(c, p);
  ASSERT_EQ(run(), 0);
  // Read the cleaned y component back.
  std::string out = file_text(c.base + ".vel");
  ASSERT_EQ(out.substr(0, 1), "\n");
  std::vector<double> vy(1, 0.0);
  size_t pos = 1;
  while (pos < out.size()) {
    size_t nl = out.find('\n', pos);
    double t, a, b, x, y, z;
    ASSERT_EQ(sscanf(out.substr(pos, nl - pos).c_str(), "%lf%lf%lf%lf%lf%lf", &t, &a, &b, &x, &y, &z), 6);
    vy.push_back(y);
    pos = nl + 1;
  }
  ASSERT_EQ(vy.size(), 2001u);
  double worst = 0.0;
  for (int i = 1; i <= 2000; i++) worst = std::max(worst, fabs(vy[i] - clean.vy[i]));
  EXPECT_LT(worst, 1.0);  // every spike is gone; fills stay within the noise band and a little
  std::string script = file_text(c.rec + "/001-SPIKO_4.plt");
  EXPECT_EQ(script.find(" an 0 Stellen"), std::string::npos) << script;
}

TEST_F(SpikoRun, CampaignDirectoryWithShellAndGnuplotCharacters) {
  std::string name = "a b'; system 'touch pwned$(touch pwned2)";
  c = make_campaign(name, 1, 1);
  PointData p = smooth_point(200);
  p.corx[60] = 0.0;
  write_point(c, p);
  ASSERT_EQ(run(), 0);
  EXPECT_FALSE(file_exists(c.root + "/pwned"));
  EXPECT_FALSE(file_exists(c.root + "/pwned2"));
  std::string script = file_text(c.rec + "/001-SPIKO_4.plt");
  std::string quoted = c.dir + "/ut_datei.plt";
  std::string literal = "'";
  for (char ch : quoted) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
  literal += "'";
  EXPECT_NE(script.find("plot " + literal + " using 1:2 with line\n"), std::string::npos) << script;
  EXPECT_EQ(file_text(c.base + ".vel").substr(0, 1), "\n");
  EXPECT_TRUE(file_exists(c.base + ".vel.orig"));
}

TEST_F(SpikoRun, TinyAndEmptyRecordsAreWrittenBack) {
  // Too short for the statistics: nothing is flagged, the record comes back as it was.
  for (int n : {0, 1, 2, 5, 6}) {
    SCOPED_TRACE(n);
    c = make_campaign("c", 1, 1);
    PointData p = smooth_point(n);
    if (n == 5) p.vx[3] = 500.0;  // an outlier the undefined thresholds cannot see
    write_point(c, p);
    std::string err;
    ASSERT_EQ(run(&err), 0) << err;
    EXPECT_EQ(file_text(c.base + ".vel"), expected_velocity(p, 1, n, false));
    EXPECT_EQ(recorded_calls(c).size(), 1u);
    remove_tree(c.root);
    c.root.clear();
  }
}

// A 600-sample point with a single spike, a run of three, a run at sample 3, a run of 12 (straight
// line), a y correlation of 69.9, a low z correlation and a gap of 35 after n/2. The expected files
// were made by tests/golden/despike_model.py, an independent model of the despiker in Python that
// emulates the single-precision spline by rounding every operation to a float.
TEST_F(SpikoRun, GoldenPointMatchesTheIndependentModel) {
  c = make_campaign("c", 12, 2);
  const std::string golden = SPIKO_GOLDEN_DIR;
  write_file(c.base + ".vel", file_text(golden + "/point_12.vel"));
  write_file(c.base + ".cor", file_text(golden + "/point_12.cor"));
  std::string err;
  ASSERT_EQ(run(&err), 0) << err;
  EXPECT_EQ(golden_difference(file_text(golden + "/point_12.vel.expected"),
                              file_text(c.base + ".vel")),
            "");
  EXPECT_EQ(golden_difference(file_text(golden + "/point_12.plot.expected"),
                              file_text(c.rec + "/001-SPIKO_4.plt.data/ut_datei.plt")),
            "");
  std::string script = file_text(c.rec + "/001-SPIKO_4.plt");
  std::string title = file_text(golden + "/point_12.title.expected");
  ASSERT_FALSE(title.empty());
  EXPECT_NE(script.find(title), std::string::npos) << script;
}

// ---- refused input ------------------------------------------------------------------------------

TEST_F(SpikoRun, MissingOrRefusedInputChangesNothing) {
  struct Case {
    const char* why;
    int samples, cor_lines;
    const char* remove;      // file removed before the run
    const char* message;     // part of the message
    const char* request = nullptr;  // text written over SPIKOdaten.txt
  } cases[] = {
      {"no request file", 50, 50, "/SPIKOdaten.txt", "/SPIKOdaten.txt"},
      {"request without a lamella name", 50, 50, nullptr, "Anforderung unvollstaendig: ", " \n"},
      {"no velocity file", 50, 50, "/0_00/1.vel", "/0_00/1.vel"},
      {"no correlation file", 50, 50, "/0_00/1.cor", "/0_00/1.cor"},
      {"no correlation line for the last tested sample (n - 2)", 50, 47, nullptr, "/0_00/1.cor"},
      {"more samples than the capacity", SPIKE_CAPACITY + 1, SPIKE_CAPACITY + 1, nullptr, "29999"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    c = make_campaign("c", 1, 1);
    PointData p = smooth_point(k.samples);
    write_point(c, p);
    PointData q = p;
    q.n = k.cor_lines;
    write_file(c.base + ".cor", correlation_text(q));
    if (k.remove) {
      ASSERT_EQ(unlink((c.dir + k.remove).c_str()), 0);
    }
    if (k.request) write_file(c.dir + "/SPIKOdaten.txt", k.request);
    auto top = list_dir(c.dir);
    auto lam = list_dir(c.lamella_dir);
    std::string vel = file_text(c.base + ".vel");
    std::string err;
    EXPECT_EQ(run(&err), 1);
    EXPECT_NE(err.find(k.message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(list_dir(c.dir), top);
    EXPECT_EQ(list_dir(c.lamella_dir), lam);
    EXPECT_EQ(file_text(c.base + ".vel"), vel);
    EXPECT_TRUE(recorded_calls(c).empty());
    remove_tree(c.root);
    c.root.clear();
  }
}

// The correlation file pairs sample k with its line k + 1: equally long files without header
// lines are the instrument's own export. The last sample has no correlation line and keeps 0,
// which is never tested; low correlations flag the sample before their line number.
TEST_F(SpikoRun, EquallyLongFilesWithoutHeadersAreDespiked) {
  struct Case {
    const char* why;
    int cor_lines;  // lines of the headerless correlation file
    int status;
  } cases[] = {
      {"equally long", 300, 0},
      {"one line shorter: samples n - 1 and n without correlation", 299, 0},
      {"two lines shorter: sample n - 2 is tested and has none", 298, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    c = make_campaign("c", 2, 1);
    PointData p = smooth_point(300);
    p.corx[5] = 20.0;    // line 5: sample 4
    p.cory[295] = 20.0;  // line 295: sample 294
    write_file(c.base + ".vel", velocity_text(p, false));
    std::string cor = correlation_text(p);
    cor = cor.substr(cor.find('\n') + 1);  // no header
    size_t cut = 0;
    for (int line = 0; line < k.cor_lines; line++) cut = cor.find('\n', cut) + 1;
    write_file(c.base + ".cor", cor.substr(0, cut));
    std::string raw = file_text(c.base + ".vel");
    std::string err;
    ASSERT_EQ(run(&err), k.status) << err;
    if (k.status != 0) {
      EXPECT_NE(err.find(c.base + ".cor"), std::string::npos) << err;
      EXPECT_EQ(file_text(c.base + ".vel"), raw);
    } else {
      EXPECT_EQ(err, "");
      PointData after = p;
      after.vx[4] = spline_fill(p.vx, 300, 4, 5, {1, 2, 3, 5, 6, 7})[0];
      after.vx[294] = spline_fill(p.vx, 300, 294, 295, {291, 292, 293, 295, 296, 297})[0];
      EXPECT_EQ(golden_difference(expected_velocity(after, 1, 300, false),
                                  file_text(c.base + ".vel")),
                "");
    }
    remove_tree(c.root);
    c.root.clear();
  }
}

// Inputs that must be refused before anything is touched: message naming the file, status 1,
// every file of the campaign byte for byte as before, no plot.
TEST_F(SpikoRun, HostileOrBrokenInputIsRefusedAndNothingChanges) {
  struct Case {
    const char* why;
    std::function<void(const Campaign&)> prepare;
    std::string message;  // expected text after "spiko: "; the file named follows
    std::string file;     // relative to the campaign root folder
  } cases[] = {
      {"component 0", [](const Campaign& c) { write_file(c.dir + "/SPIKOdaten.txt", "0_00 1 0\n"); },
       "Komponente 0 ist nicht 1, 2 oder 3, nichts geaendert: ", "/c/SPIKOdaten.txt"},
      {"component 4", [](const Campaign& c) { write_file(c.dir + "/SPIKOdaten.txt", "0_00 1 4\n"); },
       "Komponente 4 ist nicht 1, 2 oder 3, nichts geaendert: ", "/c/SPIKOdaten.txt"},
      {"velocity file read-only",
       [](const Campaign& c) { chmod((c.base + ".vel").c_str(), 0444); },
       "Datei ist schreibgeschuetzt, nichts geaendert: ", "/c/0_00/1.vel"},
      {"raw copy is empty", [](const Campaign& c) { write_file(c.base + ".vel.orig", ""); },
       "Rohdatenkopie ist keine regulaere, nicht leere Datei, nichts geaendert: ", "/c/0_00/1.vel.orig"},
      {"raw copy is a dangling link",
       [](const Campaign& c) { symlink("gone", (c.base + ".vel.orig").c_str()); },
       "Rohdatenkopie ist keine regulaere, nicht leere Datei, nichts geaendert: ", "/c/0_00/1.vel.orig"},
      {"raw copy is a link to a file",
       [](const Campaign& c) { symlink("1.cor", (c.base + ".vel.orig").c_str()); },
       "Rohdatenkopie ist keine regulaere, nicht leere Datei, nichts geaendert: ", "/c/0_00/1.vel.orig"},
      {"raw copy is a folder",
       [](const Campaign& c) { mkdir((c.base + ".vel.orig").c_str(), 0755); },
       "Rohdatenkopie ist keine regulaere, nicht leere Datei, nichts geaendert: ", "/c/0_00/1.vel.orig"},
      {"velocity file of binary garbage",
       [](const Campaign& c) {
         std::string g;
         unsigned state = 99u;
         for (int k = 0; k < 4000; k++) g += static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
         write_file(c.base + ".vel", g);
       },
       "Binaerdaten an Byte 2, keine Messwerte, nichts geaendert: ", "/c/0_00/1.vel"},
      {"a nan sample", [](const Campaign& c) {
         std::string v = file_text(c.base + ".vel");
         size_t at = v.find("\n0.42\t");  // sample 11
         v.replace(v.find('\t', v.find('\t', at + 7) + 1) + 1, 9, "nan");
         write_file(c.base + ".vel", v);
       },
       "Messwert 11 ist nan oder unendlich, nichts geaendert: ", "/c/0_00/1.vel"},
      {"an infinite correlation (1e999)", [](const Campaign& c) {
         std::string v = file_text(c.base + ".cor");
         v.replace(v.find("90.000000"), 9, "1e999");  // sample 1
         write_file(c.base + ".cor", v);
       },
       "Messwert 1 ist nan oder unendlich, nichts geaendert: ", "/c/0_00/1.cor"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    c = make_campaign("c", 1, 1);
    PointData p = smooth_point(50);
    p.corx[20] = 0.0;  // would be despiked
    write_point(c, p);
    k.prepare(c);
    std::string before = campaign_snapshot(c);
    std::string err;
    EXPECT_EQ(run(&err), 1);
    EXPECT_EQ(err, "spiko: " + k.message + c.root + k.file + "\n");
    EXPECT_EQ(campaign_snapshot(c), before);
    EXPECT_TRUE(recorded_calls(c).empty());
    remove_tree(c.root);
    c.root.clear();
  }
}

TEST_F(SpikoRun, CampaignDirectoryMissingOrNotADirectory) {
  c = make_campaign("c", 1, 1);
  write_file(c.root + "/plain", "x\n");
  struct Case {
    std::string arg, message;
  } cases[] = {
      {c.root + "/none", "spiko: Kampagnenverzeichnis nicht gefunden: " + c.root + "/none\n"},
      {c.root + "/plain", "spiko: Kampagnenverzeichnis ist kein Verzeichnis: " + c.root + "/plain\n"},
  };
  for (const auto& k : cases) {
    std::string err;
    EXPECT_EQ(run_program(SPIKO_BIN, k.arg, c, &err), 1);
    EXPECT_EQ(err, k.message);
  }
}

// Plot files under fixed names are created anew: links placed there are removed, never written
// through, and the files they point to stay as they were.
TEST_F(SpikoRun, LinksUnderThePlotFileNamesAreNeverWrittenThrough) {
  c = make_campaign("c", 1, 1);
  PointData p = smooth_point(200);
  p.corx[50] = 0.0;
  write_point(c, p);
  write_file(c.lamella_dir + "/2.vel.orig", "raw copy of point 2\n");
  write_file(c.lamella_dir + "/2.vel", "point 2\n");
  ASSERT_EQ(symlink((c.lamella_dir + "/2.vel.orig").c_str(), (c.dir + "/ut_datei.plt").c_str()), 0);
  ASSERT_EQ(symlink((c.lamella_dir + "/2.vel").c_str(), (c.dir + "/SPIKO_4.plt").c_str()), 0);
  std::string err;
  ASSERT_EQ(run(&err), 0) << err;
  EXPECT_EQ(file_text(c.lamella_dir + "/2.vel.orig"), "raw copy of point 2\n");
  EXPECT_EQ(file_text(c.lamella_dir + "/2.vel"), "point 2\n");
  EXPECT_EQ(list_dir(c.dir), (std::vector<std::string>{"0_00", "SPIKOdaten.txt"}));
  ASSERT_EQ(recorded_calls(c).size(), 1u);
  EXPECT_NE(file_text(c.rec + "/001-SPIKO_4.plt").find("plot '" + c.dir + "/ut_datei.plt'"),
            std::string::npos);
}

TEST_F(SpikoRun, FailedPlotIsStatusOneAfterTheVelocityFileWasWritten) {
  c = make_campaign("c", 1, 1);
  PointData p = smooth_point(200);
  write_point(c, p);
  std::string err;
  EXPECT_EQ(run_program(SPIKO_BIN, c.dir, c, &err, {"GNUPLOT_RECORD_STATUS=3"}), 1);
  EXPECT_EQ(err, "spiko: gnuplot endete mit Status 3, die Geschwindigkeitsdatei ist geschrieben: " +
                     c.base + ".vel\n");
  EXPECT_EQ(file_text(c.base + ".vel"), expected_velocity(p, 1, 200, false));
  EXPECT_EQ(list_dir(c.dir), (std::vector<std::string>{"0_00", "SPIKOdaten.txt"}));
}

// A plot that cannot be made is reported after the velocity file was written, in the order the
// steps are taken: plot data, script, start of gnuplot.
TEST_F(SpikoRun, PlotThatCannotBeMadeIsStatusOneAfterTheVelocityFileWasWritten) {
  struct Case {
    const char* why;
    const char* folder;  // a non-empty folder put under this name in the campaign folder
    bool no_gnuplot;     // gnuplot not on PATH
    std::string message;  // %s = the campaign folder, %v = the velocity file
  } cases[] = {
      {"folder under the plot data name", "ut_datei.plt", false,
       "spiko: Plotdatei kann nicht angelegt werden: %s/ut_datei.plt\n"},
      {"folder under the script name", "SPIKO_4.plt", false,
       "Plotdatei kann nicht angelegt werden: %s/SPIKO_4.plt\n"
       "spiko: kein Plot, die Geschwindigkeitsdatei ist geschrieben: %v\n"},
      {"no gnuplot on PATH", nullptr, true,
       std::string("gnuplot kann nicht gestartet werden: ") + strerror(ENOENT) + "\n"
       "spiko: kein Plot, die Geschwindigkeitsdatei ist geschrieben: %v\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    c = make_campaign("c", 1, 1);
    PointData p = smooth_point(200);
    p.corx[50] = 0.0;
    write_point(c, p);
    std::vector<std::string> listing{"0_00", "SPIKOdaten.txt"};
    if (k.folder) {
      ASSERT_EQ(mkdir((c.dir + "/" + k.folder).c_str(), 0755), 0);
      write_file(c.dir + "/" + k.folder + "/kept", "x\n");
      listing.push_back(k.folder);
      std::sort(listing.begin(), listing.end());
    }
    std::vector<std::string> env;
    if (k.no_gnuplot) env.push_back("PATH=" + c.root + "/nothing");
    std::string err;
    EXPECT_EQ(run_program(SPIKO_BIN, c.dir, c, &err, env), 1);
    std::string want = k.message;
    for (size_t at; (at = want.find("%s")) != std::string::npos;) want.replace(at, 2, c.dir);
    for (size_t at; (at = want.find("%v")) != std::string::npos;) want.replace(at, 2, c.base + ".vel");
    EXPECT_EQ(err, want);
    std::string raw = file_text(c.base + ".vel.orig");
    EXPECT_FALSE(raw.empty());
    EXPECT_NE(file_text(c.base + ".vel"), raw);  // despiked and written
    EXPECT_EQ(list_dir(c.dir), listing);
    EXPECT_TRUE(recorded_calls(c).empty());
    remove_tree(c.root);
    c.root.clear();
  }
}

// ---- gap handling in-process --------------------------------------------------------------------

struct GapCase {
  const char* why;
  std::vector<std::pair<int, int>> runs;  // flagged runs (start, width), in ascending order
  int filled, large, first, last;
  bool still_flagged;  // samples of the first run stay flagged
};

TEST(SpikoGaps, WidthDecidesTheTreatment) {
  const int n = 200;
  const GapCase cases[] = {
      {"width 10: spline", {{50, 10}}, 1, 0, 1, n, false},
      {"width 11: straight line", {{50, 11}}, 1, 0, 1, n, false},
      {"width 29: straight line", {{50, 29}}, 1, 0, 1, n, false},
      {"width 30 before n/2: large, keep after", {{50, 30}}, 0, 1, 81, n, true},
      {"large gap starting at n/2 keeps what follows", {{100, 30}}, 0, 1, 131, n, true},
      {"large gap starting after n/2 keeps what precedes", {{101, 30}}, 0, 1, 1, 100, true},
      {"a gap filled after a large gap restores the whole range", {{20, 40}, {150, 2}}, 1, 1, 1, n, true},
      {"two large gaps: the last one sets the range", {{20, 40}, {120, 30}}, 0, 2, 1, 119, true},
  };
  auto s = std::make_unique<SpikeSeries>();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    spike_clear(s.get());
    s->n = n;
    for (int i = 1; i <= n; i++) s->v[i] = sin(0.05 * i);
    spike_differences(s.get());
    for (auto [start, width] : k.runs)
      for (int i = start; i < start + width; i++) s->flag[i] = true;
    SpikoGaps g;
    spiko_fill_gaps(s.get(), &g);
    EXPECT_EQ(g.filled, k.filled);
    EXPECT_EQ(g.large, k.large);
    EXPECT_EQ(g.first, k.first);
    EXPECT_EQ(g.last, k.last);
    int start = k.runs[0].first, width = k.runs[0].second;
    for (int i = start; i < start + width; i++) ASSERT_EQ(s->flag[i], k.still_flagged) << i;
    if (k.still_flagged) {
      EXPECT_EQ(s->v[start], sin(0.05 * start));  // left unfilled
    }
  }
}

TEST(SpikoGaps, StraightLineBetweenTheNeighbours) {
  auto s = std::make_unique<SpikeSeries>();
  spike_clear(s.get());
  s->n = 60;
  for (int i = 1; i <= 60; i++) s->v[i] = i % 2 ? 7.0 : -7.0;  // values the line must not keep
  s->v[19] = 1.0;
  s->v[33] = 15.0;
  spike_differences(s.get());
  for (int i = 20; i <= 31; i++) s->flag[i] = true;  // width 12, e = 32
  SpikoGaps g;
  spiko_fill_gaps(s.get(), &g);
  // g = (15 - 1) / 14 = 1: samples 20..32 become 2..14.
  for (int i = 20; i <= 32; i++) EXPECT_DOUBLE_EQ(s->v[i], i - 18.0) << i;
  EXPECT_EQ(s->v[33], 15.0);
  for (int i = 20; i <= 31; i++) EXPECT_FALSE(s->flag[i]) << i;
}

}  // namespace
