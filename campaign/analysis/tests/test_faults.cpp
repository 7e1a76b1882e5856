// Regression tests for faults found in the analysis programs: each test is named after the
// fault it guards against.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "analyses.hpp"
#include "fixture.hpp"
#include "mp_series.hpp"
#include "result_table.hpp"
#include "section.hpp"

using fixture::data_lines;
using fixture::num;
using fixture::TempDir;
using testsupport::write_file;

namespace {

// A NUL byte in a line used to end the line for the parser: a binary ".mp" file whose first
// line began with NUL read as a blank line, so the point counted as one without samples, and
// "six numbers, NUL, rubbish" read as a good sample. Every reader of text files must refuse
// such a line with the line number.
TEST(BinaryData, NulByteInALineIsRefusedByEveryReader) {
  using std::string;
  const string nul(1, '\0');
  struct Case {
    const char* what;
    string text;
    int lineno;  // line of the NUL byte
  };
  const Case cases[] = {
      {"NUL first, then bytes, no line end", nul + "\x01\x02", 1},
      {"six numbers, NUL, rubbish", "0.02 0.025 15 1 2 3" + nul + "rubbish\n", 1},
      {"six numbers, NUL at the end of the file", "0.02 0.025 15 1 2 3" + nul, 1},
      {"good line, then a NUL line", "0.02 0.025 15 1 2 3\n" + nul + "\n", 2},
  };
  auto series = std::make_unique<PointSeries>();
  auto table = std::make_unique<ResultTable>();
  auto profile = std::make_unique<SectionProfile>();
  for (const Case& c : cases) {
    TempDir dir;
    mkdir((dir.path + "/0_25").c_str(), 0755);
    string mp = dir.path + "/0_25/3.mp";
    write_file(mp, c.text);
    PointId id{0, 2, 5, 3};
    AnalysisStatus st;
    status_clear(&st);
    EXPECT_EQ(read_point_series(dir.path.c_str(), &id, series.get(), &st), -1) << c.what;
    EXPECT_EQ(string(st.message), mp + " line " + std::to_string(c.lineno) + ": binary data (NUL byte)") << c.what;
  }
  // The same reader serves the result tables, the profile and the base data file.
  TempDir dir;
  const string table_path = dir.path + "/r.tz", profile_path = dir.path + "/p.txt", base_path = dir.path + "/g.txt";
  write_file(table_path, "# lamella\tpoint\ty\tz\tT\n0_25\t1\t0.025\t5\t0.5" + nul + "\n");
  write_file(profile_path, "101.0\n0.0 100.5\n" + nul + "1.0 99.5\n2.0 100.5\n");
  write_file(base_path, nul + "/c\t0.8\t0.5\t0.1\t0.2\t7\n");
  AnalysisStatus st;
  status_clear(&st);
  EXPECT_EQ(read_result_table(table_path.c_str(), table.get(), &st), -1);
  EXPECT_EQ(string(st.message), table_path + " line 2: binary data (NUL byte)");
  status_clear(&st);
  EXPECT_EQ(read_section_profile(profile_path.c_str(), profile.get(), &st), -1);
  EXPECT_EQ(string(st.message), profile_path + " line 3: binary data (NUL byte)");
  BaseData b{};
  status_clear(&st);
  EXPECT_EQ(read_base_data(base_path.c_str(), &b, &st), -1);
  EXPECT_EQ(string(st.message), base_path + " line 1: binary data (NUL byte)");
}

// A line of exactly the buffer's capacity (its line end not yet read) was called too long.
TEST(BinaryData, LineThatFillsTheBufferIsNotTooLong) {
  TempDir dir;
  mkdir((dir.path + "/0_25").c_str(), 0755);
  // 511 characters and the line end: the longest line a 512-byte line buffer holds (a carriage
  // return before the line end counts as a character).
  std::string line = "0.02 0.025 15 1 2 3";
  line += std::string(511 - line.size(), ' ');
  write_file(dir.path + "/0_25/3.mp", line + "\n" + line.substr(0, 510) + "\r\n");
  auto series = std::make_unique<PointSeries>();
  PointId id{0, 2, 5, 3};
  AnalysisStatus st;
  status_clear(&st);
  EXPECT_EQ(read_point_series(dir.path.c_str(), &id, series.get(), &st), 0) << st.message;
  EXPECT_EQ(series->n, 2);
  // One more character is too long.
  write_file(dir.path + "/0_25/3.mp", line + " \n");
  status_clear(&st);
  EXPECT_EQ(read_point_series(dir.path.c_str(), &id, series.get(), &st), -1);
  EXPECT_EQ(std::string(st.message), dir.path + "/0_25/3.mp line 1: line too long");
}

// Time series whose times fall back somewhere in the record (two records joined, a counter that
// restarted) gave a sampling interval from the first and last time only and a wrong time scale
// without a word, although the times must increase.
TEST(TscaleTimes, TimesThatFallBackInsideTheRecordFail) {
  struct Case {
    const char* what;
    double times[6];
    bool ok;
  };
  const Case cases[] = {
      {"steady 0.04 s", {0.0, 0.04, 0.08, 0.12, 0.16, 0.20}, true},
      {"uneven but increasing", {0.0, 0.05, 0.08, 0.12, 0.17, 0.20}, true},
      {"record restarted", {0.0, 0.04, 0.08, 0.0, 0.04, 0.20}, false},
      {"two equal times", {0.0, 0.04, 0.04, 0.12, 0.16, 0.20}, false},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string dir = tmp.path + "/camp";
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/0_50").c_str(), 0755);
    std::string text;
    const double vx[6] = {10, 12, 10, 8, 10, 12};
    for (int i = 0; i < 6; ++i) {
      char line[128];
      snprintf(line, sizeof line, "%f\t0.005000\t4.000000\t%f\t1.000000\t0.000000\n", c.times[i], vx[i]);
      text += line;
    }
    write_file(dir + "/0_50/1.mp", text);
    AnalysisStatus st;
    status_clear(&st);
    int rc = run_tscale(dir.c_str(), (tmp.path + "/Z").c_str(), 0, &st);
    if (c.ok) {
      EXPECT_EQ(rc, 0) << c.what << ": " << st.message;
    } else {
      EXPECT_EQ(rc, -1) << c.what;
      EXPECT_STREQ(st.message, "point 0_50/1: the times do not increase") << c.what;
      EXPECT_FALSE(fixture::target_exists(tmp.path + "/Z.tz")) << c.what;
    }
  }
}

// A factor that turns a finite value into an overflow wrote "nan" (a value that cannot be
// computed) into the contour data and ended with success.
TEST(BedgridFactor, FactorThatOverflowsAValueFails) {
  TempDir tmp;
  const std::string result = tmp.path + "/M.pmv", geo = tmp.path + "/prof.txt", base = tmp.path + "/Grunddaten.txt";
  // Lamella 0_50 at station 1.0 + 0.5 = 1.5 m; bed 100.15 m HN there, water surface 100.5 m HN.
  write_file(result, "# lamella\tpoint\ty\tz_cm\tvx\tvy\tvz\tvmag\n0_50\t1\t0.005\t4\t10\t1\t0\t10.0498756\n");
  write_file(geo, "101.00\n0.0 101.2\n1.0 100.2\n3.0 100.0\n4.0 101.2\n");
  write_file(base, "/c\t0.500000\t1.000000\t0.100000\t0.200000\t7.000000\n");
  struct Case {
    double factor;
    bool ok;
  };
  const Case cases[] = {{0.01, true}, {-1.0, true}, {1e300, true}, {1e308, false}, {-1e308, false}};
  for (const Case& c : cases) {
    const std::string target = tmp.path + "/G" + std::to_string(c.ok) + std::to_string(c.factor < 0);
    AnalysisStatus st;
    status_clear(&st);
    int rc = run_bedgrid(result.c_str(), geo.c_str(), target.c_str(), base.c_str(), c.factor, 2, 1, &st);
    if (c.ok) {
      ASSERT_EQ(rc, 0) << c.factor << ": " << st.message;
      auto rows = data_lines(target + "_abs.dat");
      ASSERT_EQ(rows.size(), 1u);
      // Hand values: x = tape position 0.5 m, height = 100.15 + 0.04 m HN, vx · factor.
      EXPECT_NEAR(num(rows[0][0]), 0.5, 1e-9);
      EXPECT_NEAR(num(rows[0][1]), 100.19, 1e-9);
      EXPECT_NEAR(num(rows[0][2]) / (10.0 * c.factor), 1.0, 1e-8) << c.factor;
    } else {
      EXPECT_EQ(rc, -1) << c.factor;
      EXPECT_EQ(std::string(st.message), result + ": point 0_50/1: value 1 times the factor " +
                                             (c.factor < 0 ? "-1e+308" : "1e+308") + " overflows")
          << c.factor;
      EXPECT_FALSE(fixture::target_exists(target + "_rel.dat"));
      EXPECT_FALSE(fixture::target_exists(target + "_abs.dat"));
    }
  }
}

// eddysize took its time-scale argument as a file whenever a file of that name existed. With the
// time-scale entry set to the point-means path (all results beside the campaign's "Punktmittel"),
// tscale writes "Punktmittel.tz", but eddysize read the means in "Punktmittel" as time scales and
// wrote |v| · vx as length scales without a word. The file of the target is read first, and a
// file with the wrong number of values per point is refused.
TEST(EddysizeInputs, TargetThatIsAlsoAFileReadsTheTargetsResult) {
  TempDir tmp;
  const std::string dir = tmp.path + "/camp";
  mkdir(dir.c_str(), 0755);
  // vx alternates 40 ± 3, vy and vz are constant: |v| = 40 cm/s and, over 100 samples, the lag-1
  // coefficient is -99/100, so Tx = dt/2 · 1/(1 + 0.99) by the trapezoid cut at the crossing.
  fixture::write_mp(dir, "0_50", 1, 0.005, 4.0, 100, 0.04, [](int i, double, double v[3]) {
    v[0] = 40.0 + (i % 2 == 0 ? 3.0 : -3.0), v[1] = 0.0, v[2] = 0.0;
  });
  const std::string means = dir + "/Punktmittel";
  AnalysisStatus st;
  status_clear(&st);
  ASSERT_EQ(run_velmean(dir.c_str(), &st), 0) << st.message;
  ASSERT_EQ(run_pmv(dir.c_str(), means.c_str(), &st), 0) << st.message;
  ASSERT_EQ(run_tscale(dir.c_str(), means.c_str(), 0, &st), 0) << st.message;
  ASSERT_EQ(run_eddysize(means.c_str(), means.c_str(), (tmp.path + "/L").c_str(), &st), 0) << st.message;
  auto rows = data_lines(tmp.path + "/L.ld");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NEAR(num(rows[0][4]), 40.0 * 0.02 / 1.99, 1e-8);

  // A file of the wrong kind named as it stands: four values per point are no time scales,
  // three are no point means.
  struct Case {
    std::string point_means, time_scales, message;
  };
  const Case cases[] = {
      {means + ".pmv", means + ".pmv", means + ".pmv: 4 values per point where time scales have 3"},
      {means + ".tz", means + ".tz", means + ".tz: 3 values per point where point means have 4"},
  };
  for (const Case& c : cases) {
    status_clear(&st);
    EXPECT_EQ(run_eddysize(c.point_means.c_str(), c.time_scales.c_str(), (tmp.path + "/L2").c_str(), &st), -1)
        << c.message;
    EXPECT_EQ(std::string(st.message), c.message);
  }
  EXPECT_FALSE(fixture::target_exists(tmp.path + "/L2.ld"));
}

}  // namespace

namespace {

// A component that held one value other than 0 was not seen as without fluctuation: the sum of
// squares about its computed mean is rounding alone (0.1 summed and divided is not 0.1), so its
// "autocorrelation" was 1 at every lag and the .akf rows ran to the end of the record.
TEST(TscaleConstantComponent, ConstantAtAnyValueHasNoTimeScale) {
  struct Case {
    const char* what;
    double vy, vz;  // constant components; vx fluctuates
  };
  const Case cases[] = {
      {"zero", 0.0, 0.0},
      {"0.1 and 12.7", 0.1, 12.7},
      {"negative and large", -3.3, 1234.567},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string dir = tmp.path + "/camp";
    mkdir(dir.c_str(), 0755);
    fixture::write_mp(dir, "0_50", 1, 0.005, 4.0, 200, 0.04, [&](int i, double, double v[3]) {
      v[0] = 10.0 + ((i * 7919) % 13) - 6.0;
      v[1] = c.vy;
      v[2] = c.vz;
    });
    AnalysisStatus st;
    status_clear(&st);
    const std::string target = tmp.path + "/Z";
    ASSERT_EQ(run_tscale(dir.c_str(), target.c_str(), 1, &st), 0) << c.what << ": " << st.message;
    std::vector<std::vector<std::string>> tz = data_lines(target + ".tz");
    ASSERT_EQ(tz.size(), 1u) << c.what;
    ASSERT_EQ(tz[0].size(), 7u) << c.what;
    EXPECT_NE(tz[0][4], "nan") << c.what << ": vx fluctuates";
    EXPECT_EQ(tz[0][5], "nan") << c.what;
    EXPECT_EQ(tz[0][6], "nan") << c.what;
    std::vector<std::vector<std::string>> akf =
        data_lines(target + "_0_50_1.akf");
    ASSERT_GE(akf.size(), 2u) << c.what;
    EXPECT_LT(akf.size(), 50u) << c.what << ": rows only up to the zero crossing of vx";
    for (const std::vector<std::string>& row : akf) {
      ASSERT_EQ(row.size(), 4u) << c.what;
      EXPECT_EQ(row[2], "nan") << c.what << " lag " << row[0];
      EXPECT_EQ(row[3], "nan") << c.what << " lag " << row[0];
    }
  }
}

// A ".mp" entry that is a symbolic link to a file that is gone was passed over as if the point
// did not exist; like any entry that is not a readable file it is a failure naming it.
TEST(CampaignWalk, DanglingLinkIsAFailureNamingIt) {
  struct Case {
    const char* what;
    const char* link_target;  // nullptr: a plain file at 2.mp
    bool ok;
  };
  const Case cases[] = {
      {"link to a missing file", "gone.mp", false},
      {"link to an existing point file", "1.mp", true},
      {"no entry at all", nullptr, true},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string dir = tmp.path + "/camp";
    mkdir(dir.c_str(), 0755);
    fixture::write_mp(dir, "0_50", 1, 0.005, 4.0, 20, 0.04,
                      [](int i, double, double v[3]) { v[0] = v[1] = v[2] = i % 3; });
    const std::string link = dir + "/0_50/2.mp";
    if (c.link_target) {
      ASSERT_EQ(symlink(c.link_target, link.c_str()), 0);
    }
    for (int program = 0; program < 2; ++program) {
      AnalysisStatus st;
      status_clear(&st);
      const std::string target = tmp.path + "/R";
      int rc = program == 0 ? run_velmean(dir.c_str(), &st)
                            : run_tscale(dir.c_str(), target.c_str(), 0, &st);
      if (c.ok) {
        EXPECT_EQ(rc, 0) << c.what << ": " << st.message;
      } else {
        EXPECT_EQ(rc, -1) << c.what;
        EXPECT_EQ(std::string(st.message),
                  "cannot read " + link + ": symbolic link to a missing file")
            << c.what;
        EXPECT_FALSE(fixture::target_exists(program == 0 ? dir + "/Punktmittel" : target + ".tz"));
      }
    }
  }
}

}  // namespace

namespace {

// tscale with flag 1 wrote each point's .akf file as soon as the point was computed, so a point
// that failed later left the coefficient files of the earlier points of the new run beside the
// time scales of the old run. Now a failing run leaves every file as it was, and no temporary.
TEST(TscaleCoefficientFiles, FailedRunLeavesTheEarlierFilesAsTheyWere) {
  TempDir tmp;
  const std::string dir = tmp.path + "/camp";
  mkdir(dir.c_str(), 0755);
  auto wave = [](double period) {
    return [period](int i, double, double v[3]) {
      v[0] = 20.0 + std::sin(i / period);
      v[1] = 1.0 + std::cos(i / (1.5 * period));
      v[2] = (i % 5) * 0.1;
    };
  };
  fixture::write_mp(dir, "0_50", 1, 0.005, 4.0, 300, 0.04, wave(8.0));
  fixture::write_mp(dir, "0_50", 2, 0.005, 8.0, 300, 0.04, wave(5.0));
  const std::string target = tmp.path + "/Z";
  AnalysisStatus st;
  status_clear(&st);
  ASSERT_EQ(run_tscale(dir.c_str(), target.c_str(), 1, &st), 0) << st.message;
  const std::string names[] = {"Z.tz", "Z_0_50_1.akf", "Z_0_50_2.akf"};
  std::string before[3];
  for (int i = 0; i < 3; ++i) before[i] = testsupport::file_text(tmp.path + "/" + names[i]);

  // Point 1 changes (its new .akf would differ), point 2 now fails: its times fall back.
  fixture::write_mp(dir, "0_50", 1, 0.005, 4.0, 300, 0.04, wave(12.0));
  fixture::write_mp(dir, "0_50", 2, 0.005, 8.0, 300, 0.04, wave(5.0));
  std::string p2 = testsupport::file_text(dir + "/0_50/2.mp");
  testsupport::write_file(dir + "/0_50/2.mp", p2 + "0.000000\t0.005000\t8.000000\t1\t1\t1\n");
  status_clear(&st);
  EXPECT_EQ(run_tscale(dir.c_str(), target.c_str(), 1, &st), -1);
  EXPECT_STREQ(st.message, "point 0_50/2: the times do not increase");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(testsupport::file_text(tmp.path + "/" + names[i]), before[i]) << names[i];
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 4) << "camp, Z.tz and the two .akf files, no temporary file";

  // Mended, the run replaces all three.
  fixture::write_mp(dir, "0_50", 2, 0.005, 8.0, 300, 0.04, wave(5.0));
  status_clear(&st);
  ASSERT_EQ(run_tscale(dir.c_str(), target.c_str(), 1, &st), 0) << st.message;
  EXPECT_NE(testsupport::file_text(tmp.path + "/Z_0_50_1.akf"), before[1]);
  EXPECT_EQ(testsupport::file_text(tmp.path + "/Z_0_50_2.akf"), before[2]);
  struct stat sb;
  ASSERT_EQ(stat((tmp.path + "/Z_0_50_1.akf").c_str(), &sb), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(sb.st_mode & 0777, 0666 & ~mask) << "permissions of a file created by fopen";
}

}  // namespace

namespace {

// bedgrid placed a vertical on a dry bank (its bed above the water surface) or in another
// channel beyond a bank, exited with success and wrote points above the water surface or outside
// the outline. Such a vertical is a failure naming the lamella, and nothing is written.
TEST(BedgridVerticals, VerticalOutOfTheWaterFailsNamingTheLamella) {
  TempDir tmp;
  const std::string geo = tmp.path + "/prof.txt", base = tmp.path + "/Grunddaten.txt";
  // Water surface 101.00 - 0.50 = 100.50 m HN. Main channel between the edges at 0.700 m
  // (0 + 0.7/1.0) and 3.417 m (3 + 0.5/1.2); a bank at station 4.0 (101.2 m HN) rises above the
  // surface, a second channel lies around station 5.0 (bed 100.1 m HN).
  write_file(geo, "101.00\n0.0 101.2\n1.0 100.2\n3.0 100.0\n4.0 101.2\n5.0 100.1\n6.0 101.2\n");
  write_file(base, "/c\t0.500000\t1.000000\t0.100000\t0.200000\t7.000000\n");
  struct Case {
    const char* what;
    const char* lamellae[2];  // tape positions j_kl: station = 1.0 + j.kl
    const char* message;      // nullptr: success
  };
  const Case cases[] = {
      {"both in the main channel", {"0_50", "2_00"}, nullptr},
      {"one at the water edge's wet side", {"0_50", "2_40"}, nullptr},
      {"one on the bank", {"0_50", "3_00"},
       "lamella 3_00 (station 4.000 m): the bed at 101.200 m HN is not under the water surface at "
       "100.500 m HN"},
      {"one in the other channel", {"0_50", "4_00"},
       "lamella 4_00 (station 5.000 m) lies outside the wetted part of the section (0.700 m to "
       "3.417 m)"},
  };
  for (const Case& c : cases) {
    const std::string result = tmp.path + "/M.pmv";
    std::string text = "# lamella\tpoint\ty\tz_cm\tvx\tvy\tvz\tvmag\n";
    for (const char* l : c.lamellae) text += std::string(l) + "\t1\t0\t4\t10\t1\t0\t10.0498756\n";
    write_file(result, text);
    const std::string target = tmp.path + "/G";
    AnalysisStatus st;
    status_clear(&st);
    int rc = run_bedgrid(result.c_str(), geo.c_str(), target.c_str(), base.c_str(), 0.01, 2, 1, &st);
    if (!c.message) {
      EXPECT_EQ(rc, 0) << c.what << ": " << st.message;
      EXPECT_EQ(data_lines(target + "_abs.dat").size(), 2u) << c.what;
    } else {
      EXPECT_EQ(rc, -1) << c.what;
      EXPECT_STREQ(st.message, c.message) << c.what;
      for (const char* ext : {"_rel.dat", "_rel.bln", "_rel.vec", "_abs.dat", "_abs.bln", "_abs.vec"})
        EXPECT_FALSE(fixture::target_exists(target + ext)) << c.what << " " << ext;
    }
    for (const char* ext : {"_rel.dat", "_rel.bln", "_rel.vec", "_abs.dat", "_abs.bln", "_abs.vec"})
      unlink((target + ext).c_str());
  }
}

}  // namespace
