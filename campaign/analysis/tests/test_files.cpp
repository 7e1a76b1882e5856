// Campaign walk, ".mp" reading, result tables and the cross-section geometry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fixture.hpp"
#include "mp_series.hpp"
#include "result_table.hpp"
#include "section.hpp"

using fixture::TempDir;
using testsupport::write_file;

namespace {

// Each test writes its input into a TempDir of its own, calls the reader, walker or geometry
// function under test and compares the return code, the filled structure and, for failures,
// usually the exact text in AnalysisStatus. The functions return 0 or -1 and fill storage the
// caller owns, so the large structures sit on the heap and may be reused from case to case. Status
// is cleared before each expected failure, which ties the message to that one call. The order runs
// from names and numbers through point files, the campaign walk and result tables to the section,
// where the wet stretch found first is what the outline is built from.
TEST(LamellaName, ParsePrintAndPosition) {
  struct Case {
    const char* text;
    // The name holds a whole number j and the two decimal digits k and l, so 12_05 gives 12, 0 and
    // 5 and the position 12 + 0/10 + 5/100 = 12.05.
    int ok, j, k, l;
    double position;
  };
  // Exactly two digits must follow the underscore and one or two must precede it. The rejected
  // names break one rule each: nothing before the underscore, one or three digits after it, a
  // letter, another separator, three digits in front, or a trailing character.
  const Case cases[] = {
      {"0_00", 0, 0, 0, 0, 0.0},  {"3_17", 0, 3, 1, 7, 3.17}, {"12_05", 0, 12, 0, 5, 12.05},
      {"25_99", 0, 25, 9, 9, 25.99}, {"", -1, 0, 0, 0, 0},     {"_00", -1, 0, 0, 0, 0},
      {"1_0", -1, 0, 0, 0, 0},    {"1_000", -1, 0, 0, 0, 0},  {"a_00", -1, 0, 0, 0, 0},
      {"1-00", -1, 0, 0, 0, 0},   {"123_00", -1, 0, 0, 0, 0}, {"1_0x", -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting j, k and l at -1 exposes a field the parser leaves unset, because each accepted
    // case expects values of 0 or more.
    PointId id{-1, -1, -1, 4};
    EXPECT_EQ(parse_lamella_name(c.text, &id), c.ok) << c.text;
    if (c.ok != 0) continue;
    EXPECT_EQ(id.j, c.j) << c.text;
    EXPECT_EQ(id.k, c.k) << c.text;
    EXPECT_EQ(id.l, c.l) << c.text;
    EXPECT_NEAR(lamella_position(&id), c.position, 1e-12) << c.text;
    char name[16];
    // Printing must undo parsing exactly, including the zero in 12_05, since these names are also
    // the directory names of a campaign.
    lamella_name(&id, name, sizeof name);
    EXPECT_STREQ(name, c.text);
  }
}

TEST(ParseNumbers, SameNumbersAndRestAsStrtod) {
  // The separators (blanks, tabs, a comma after the first number) and strtod's reading of each
  // number: the reference below is that rule written with strtod; the reader must give the
  // same count, the same bits and the same rest for every line.
  auto reference = [](const char* text, double* out, int count, const char** rest) {
    const char* p = text;
    int got = 0;
    while (got < count) {
      while (*p == ' ' || *p == '\t' || (*p == ',' && got > 0)) ++p;
      char* end = nullptr;
      double v = strtod(p, &end);
      // No progress means no number at this place. Because p has already moved past the
      // separators, the rest of "1 2 3 x" begins at the x and not at the blank before it. In ",1
      // 2" the leading comma is not skipped, so the count is 0 and the rest is the whole line.
      if (end == p) break;
      out[got++] = v;
      p = end;
    }
    *rest = p;
    return got;
  };
  // The lines collect the corners of strtod: in "+.5 -0 1e 2" the incomplete exponent leaves "e 2"
  // as rest after three numbers, "0x 7" yields 0 and stops at the x, and "1.5.5" is read as 1.5
  // and .5. The last numeric line covers a subnormal, an overflow to infinity and an underflow to
  // negative zero. The vertical tab is skipped by strtod itself, not by the separator loop.
  const char* const lines[] = {"0.020000\t0.120000\t0.050000\t30.1\t-1.5\t0.2",
                               "1,2, 3 ,4", ",1 2", "+.5 -0 1e 2", "1e+ 5", "0x1p3 0x 7",
                               "inf nan(3) -infinity", "1 2 3 x", "  \v1", "4e-320 1e999 -1e-400",
                               "12abc", "1.5.5", "", "   "};
  for (const char* line : lines) {
    double want[8], got[8];
    const char* want_rest = nullptr;
    const char* rest = nullptr;
    const int nwant = reference(line, want, 8, &want_rest);
    const int ngot = parse_numbers(line, got, 8, &rest);
    EXPECT_EQ(ngot, nwant) << "[" << line << "]";
    EXPECT_EQ(rest - line, want_rest - line) << "[" << line << "]";
    // Comparing bytes instead of values is deliberate here: == would accept 0 for -0 and would
    // reject a NaN that matches its reference. Bounding the loop by both counts keeps it off array
    // elements that were never filled.
    for (int i = 0; i < nwant && i < ngot; ++i)
      EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(double)), 0) << "[" << line << "] " << i;
  }
}

TEST(ReadPointSeries, LinesAndErrors) {
  struct Case {
    const char* text;
    int rc, n;
    const char* message;  // expected failure text after the path, or nullptr
  };
  const std::string six = " (time, lamella, height, vx, vy, vz)";
  // This line does have six fields, so the field count cannot be what rejects it; the expected
  // message is about length alone. The string needs a name because the case table keeps only its
  // c_str pointer, which must stay valid through the loop.
  const std::string long_line = "0.02 0.025 15 1 2 " + std::string(600, '3') + "\n";
  // Blank lines, carriage returns and a missing final newline are accepted, while a heading, five
  // or seven numbers and a nan are not. Decimal commas fail as well: a comma separates numbers, so
  // "0,02" counts as two and the line holds twelve instead of six.
  const Case cases[] = {
      {"0.020000\t0.025000\t15.000000\t31.5\t-1.25\t0.5\n0.060000\t0.025000\t15.000000\t32.5\t-1.75\t1.5\n", 0, 2,
       nullptr},
      {"\n0.02 0.025 15 31.5 -1.25 0.5\r\n  \n0.06 0.025 15 32.5 -1.75 1.5", 0, 2, nullptr},
      {"", 0, 0, nullptr},
      {"time vx vy vz\n0.02 0.025 15 1 2 3\n", -1, 0, " line 1: expected six numbers"},
      {"0.02 0.025 15 1 2\n", -1, 0, " line 1: expected six numbers"},
      {"0.02 0.025 15 1 2 3\n0.06 0.025 15 1 2 3 4\n", -1, 0, " line 2: expected six numbers"},
      {"0.02 0.025 15 1 nan 3\n", -1, 0, " line 1: expected six numbers"},
      {"0,02\t0,025\t15,0\t1,0\t2,0\t3,0\n", -1, 0, " line 1: expected six numbers"},
      {long_line.c_str(), -1, 0, " line 1: line too long"},
  };
  // One series serves all cases, so the empty file, which follows two good ones, also proves that
  // the reader resets n, y and z instead of keeping the values of the previous point.
  auto series = std::make_unique<PointSeries>();
  for (const Case& c : cases) {
    TempDir dir;
    mkdir((dir.path + "/0_25").c_str(), 0755);
    write_file(dir.path + "/0_25/3.mp", c.text);
    // The first three numbers select the directory 0_25 and the fourth the file 3.mp, matching the
    // path written above.
    PointId id{0, 2, 5, 3};
    AnalysisStatus st;
    status_clear(&st);
    EXPECT_EQ(read_point_series(dir.path.c_str(), &id, series.get(), &st), c.rc) << c.text;
    if (c.rc == 0) {
      EXPECT_EQ(series->n, c.n) << c.text;
      if (c.n == 2) {
        // Position and height are stored once per series, from columns two and three. Velocities
        // are indexed by component first and sample second, so v[0][1] is vx of the second line,
        // 32.5, and v[1][0] is vy of the first, -1.25.
        EXPECT_DOUBLE_EQ(series->y, 0.025);
        EXPECT_DOUBLE_EQ(series->z, 15.0);
        EXPECT_DOUBLE_EQ(series->t[1], 0.06);
        EXPECT_DOUBLE_EQ(series->v[0][1], 32.5);
        EXPECT_DOUBLE_EQ(series->v[1][0], -1.25);
        EXPECT_DOUBLE_EQ(series->v[2][1], 1.5);
      } else {
        // An empty file is a valid point without samples, not an error. It has no line to take a
        // position from, hence NaN for both.
        EXPECT_TRUE(std::isnan(series->y) && std::isnan(series->z));
      }
    } else {
      std::string want = dir.path + "/0_25/3.mp" + c.message;
      if (want.find("six") != std::string::npos) want += six;
      EXPECT_EQ(std::string(st.message), want);
    }
  }
}

TEST(ListCampaignPoints, WalkOrderAndLimits) {
  TempDir dir;
  // Created out of order; 26_00 and point 26 lie outside the walk.
  const char* files[] = {"10_00/1.mp", "2_00/3.mp", "2_00/1.mp", "0_05/25.mp", "25_99/2.mp", "26_00/1.mp",
                         "0_00/26.mp", "0_00/1.vel"};
  for (const char* f : files) {
    std::string p = dir.path + "/" + f;
    // The directory is the part of the path before the last slash. For 2_00 the second mkdir finds
    // it already there, and its result is ignored on purpose.
    mkdir(p.substr(0, p.rfind('/')).c_str(), 0755);
    // The files are empty because the walk goes by names alone and does not read samples.
    write_file(p, "");
  }
  auto list = std::make_unique<PointList>();
  AnalysisStatus st;
  status_clear(&st);
  ASSERT_EQ(list_campaign_points(dir.path.c_str(), list.get(), &st), 0) << st.message;
  // The order is numeric, so 2_00 comes before 10_00, which sorting by text would reverse. Point
  // 25 and lamella 25_99 show that the upper limits themselves belong to the walk, and 0_00 drops
  // out because it holds only point 26 and a .vel file.
  const char* expected[] = {"0_05/25", "2_00/1", "2_00/3", "10_00/1", "25_99/2"};
  ASSERT_EQ(list->n, 5);
  for (int i = 0; i < 5; ++i) {
    char name[16];
    lamella_name(&list->id[i], name, sizeof name);
    EXPECT_EQ(std::string(name) + "/" + std::to_string(list->id[i].m), expected[i]);
  }
}

TEST(ListCampaignPoints, Failures) {
  auto list = std::make_unique<PointList>();
  AnalysisStatus st;
  {
    status_clear(&st);
    EXPECT_EQ(list_campaign_points("/nonexistent/campaign", list.get(), &st), -1);
    EXPECT_STREQ(st.message, "campaign directory /nonexistent/campaign does not exist");
  }
  {
    // A campaign directory that exists but yields no point is a failure, so callers never go on
    // with an empty list.
    TempDir dir;
    mkdir((dir.path + "/0_00").c_str(), 0755);
    write_file(dir.path + "/0_00/1.vel", "1 2 3\n");
    status_clear(&st);
    EXPECT_EQ(list_campaign_points(dir.path.c_str(), list.get(), &st), -1);
    EXPECT_EQ(std::string(st.message), "no .mp files in campaign directory " + dir.path);
  }
  {
    TempDir dir;
    mkdir((dir.path + "/0_00").c_str(), 0755);
    // An entry with a valid point name that turns out to be a directory stops the walk with an
    // error instead of being passed over.
    mkdir((dir.path + "/0_00/2.mp").c_str(), 0755);
    status_clear(&st);
    EXPECT_EQ(list_campaign_points(dir.path.c_str(), list.get(), &st), -1);
    EXPECT_EQ(std::string(st.message), dir.path + "/0_00/2.mp is not a file");
  }
  {
    TempDir dir;
    std::string file = dir.path + "/plain";
    write_file(file, "x");
    status_clear(&st);
    EXPECT_EQ(list_campaign_points(file.c_str(), list.get(), &st), -1) << "a file is no campaign directory";
  }
}

TEST(ResultTable, WriteThenReadKeepsEveryField) {
  TempDir dir;
  auto t = std::make_unique<ResultTable>();
  t->nrows = 2;
  t->nvalues = 3;
  // A row is the point id (j, k, l and point number), then y, z in cm and the values. The three
  // values test rounding, a small negative exponent and a NaN, which has to survive the trip
  // through text.
  t->row[0] = ResultRow{{12, 0, 5, 25}, 0.1205, 7.5, {1.0 / 3.0, -2.5e-7, NAN}};
  t->row[1] = ResultRow{{0, 0, 0, 1}, 0.0, 15.0, {31.25, 0.0, 123456.789}};
  std::string path = dir.path + "/r.std";
  AnalysisStatus st;
  status_clear(&st);
  // The caller passes the heading without "# " or a newline; the writer adds both, and the reader
  // skips the line by its mark.
  ASSERT_EQ(write_result_table(path.c_str(), "lamella\tpoint\ty\tz_cm\ta\tb\tc", t.get(), &st), 0);
  EXPECT_EQ(testsupport::file_text(path),
            "# lamella\tpoint\ty\tz_cm\ta\tb\tc\n"
            "12_05\t25\t0.120500\t7.500000\t0.333333333\t-2.5e-07\tnan\n"
            "0_00\t1\t0.000000\t15.000000\t31.25\t0\t123456.789\n");
  auto back = std::make_unique<ResultTable>();
  ASSERT_EQ(read_result_table(path.c_str(), back.get(), &st), 0) << st.message;
  ASSERT_EQ(back->nrows, 2);
  // The number of values is not stored in the file: the reader takes it from the columns after the
  // first four, here seven less four.
  EXPECT_EQ(back->nvalues, 3);
  EXPECT_EQ(back->row[0].id.j, 12);
  EXPECT_EQ(back->row[0].id.l, 5);
  EXPECT_EQ(back->row[0].id.m, 25);
  EXPECT_DOUBLE_EQ(back->row[0].z, 7.5);
  // Values are written with nine significant digits, so 1/3 comes back as 0.333333333, about
  // 3.3e-10 off and within the tolerance.
  EXPECT_NEAR(back->row[0].value[0], 1.0 / 3.0, 1e-9);
  EXPECT_TRUE(std::isnan(back->row[0].value[2]));
  EXPECT_DOUBLE_EQ(back->row[1].value[2], 123456.789);
  PointId want{0, 0, 0, 1}, missing{0, 0, 0, 2};
  // The search compares the point number as well as the lamella: 0_00/1 is found at index 1,
  // 0_00/2 is not. Index 0 is a valid hit, so only a negative result means missing.
  EXPECT_EQ(find_result_row(back.get(), &want), 1);
  EXPECT_EQ(find_result_row(back.get(), &missing), -1);
}

TEST(ResultTable, MalformedFilesFail) {
  struct Case {
    const char* text;
    const char* message;  // after the path
  };
  // The first data line fixes the number of values and later lines must agree with it. Point
  // numbers are whole and start at 1, at least one value is needed, and text after the last value
  // spoils the line.
  const Case cases[] = {
      {"# only a header\n", " holds no measuring point"},
      {"0_25\t1\t0.025\t5\t1\t2\n0_25\t2\t0.025\t10\t1\n", " line 2: 1 values where earlier lines have 2"},
      {"0_25\t0\t0.025\t5\t1\n", " line 1: expected lamella, point, lamella number, height and values"},
      {"0_25\t1.5\t0.025\t5\t1\n", " line 1: expected lamella, point, lamella number, height and values"},
      {"x_25\t1\t0.025\t5\t1\n", " line 1: expected lamella, point, lamella number, height and values"},
      {"0_25\t1\t0.025\t5\n", " line 1: expected lamella, point, lamella number, height and values"},
      {"0_25\t1\t0.025\t5\t1\tcm\n", " line 1: expected lamella, point, lamella number, height and values"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string path = dir.path + "/r.tz";
    write_file(path, c.text);
    auto t = std::make_unique<ResultTable>();
    AnalysisStatus st;
    status_clear(&st);
    EXPECT_EQ(read_result_table(path.c_str(), t.get(), &st), -1) << c.text;
    EXPECT_EQ(std::string(st.message), path + c.message);
  }
}

// Profile used below (stations m from VP, elevations m HN), water surface at 101.0 - 0.8:
//   0.0 100.5 | 0.5 99.8 | 1.0 99.5 | 2.0 99.6 | 2.5 100.5
// Left edge:  0 + (100.2-100.5)/(99.8-100.5) * 0.5 = 0.3/0.7*0.5 = 0.2142857
// Right edge: 2 + (100.2-99.6)/(100.5-99.6) * 0.5 = 0.6/0.9*0.5 + 2 = 2.3333333
const char* const kProfile = "# Testprofil\n\n101.0\n0.0 100.5\n0.5\t99.8\n1.0 99.5\n2.0 99.6\n2.5 100.5\n";

TEST(Section, ProfileAndBaseDataFiles) {
  TempDir dir;
  std::string path = dir.path + "/prof.txt";
  write_file(path, kProfile);
  auto p = std::make_unique<SectionProfile>();
  AnalysisStatus st;
  status_clear(&st);
  // The first line that is neither blank nor a comment gives the survey point elevation; each
  // further one is a station and a bed elevation, separated by blanks or tabs.
  ASSERT_EQ(read_section_profile(path.c_str(), p.get(), &st), 0) << st.message;
  EXPECT_DOUBLE_EQ(p->vp_elevation, 101.0);
  ASSERT_EQ(p->n, 5);
  EXPECT_DOUBLE_EQ(p->station[1], 0.5);
  EXPECT_DOUBLE_EQ(p->bed[1], 99.8);
  double e = 0.0;
  // Between stations the bed is interpolated linearly: 1.5 lies halfway between 99.5 and 99.6,
  // which gives 99.55. Both ends of the profile belong to it, but there is no extrapolation, so
  // -0.01 and 2.51 fail.
  EXPECT_EQ(bed_elevation_at(p.get(), 1.5, &e), 0);
  EXPECT_NEAR(e, 99.55, 1e-12);
  EXPECT_EQ(bed_elevation_at(p.get(), 2.5, &e), 0);
  EXPECT_DOUBLE_EQ(e, 100.5);
  EXPECT_EQ(bed_elevation_at(p.get(), -0.01, &e), -1);
  EXPECT_EQ(bed_elevation_at(p.get(), 2.51, &e), -1);

  struct Bad {
    const char* text;
    const char* message;
  };
  // Stations must increase strictly, because two equal ones would leave a segment of zero length
  // to interpolate over. The last case has no line number, since too few points is only known at
  // the end of the file.
  const Bad bad[] = {
      {"0 100\n1 99\n", " line 1: expected the elevation of the survey point"},
      {"101\n0 100\n0 99\n", " line 3: stations must increase"},
      {"101\n0 100\n1\n", " line 3: expected station and bed elevation"},
      {"101\n0 100\n", ": a profile needs at least two points"},
  };
  for (const Bad& b : bad) {
    write_file(path, b.text);
    status_clear(&st);
    EXPECT_EQ(read_section_profile(path.c_str(), p.get(), &st), -1) << b.text;
    EXPECT_EQ(std::string(st.message), path + b.message);
  }

  // The front end writes "%s\t%f\t%f\t%f\t%f\t%f\n"; the directory may hold blanks.
  std::string base = dir.path + "/Grunddaten.txt";
  // The blank inside the directory name shows that fields are split at tabs only; splitting at
  // blanks would shift all five numbers.
  write_file(base, "/home/mess/Hellbach/adv/010203_I 4\t0.800000\t0.500000\t0.100000\t0.200000\t7.000000\n");
  BaseData b{};
  status_clear(&st);
  ASSERT_EQ(read_base_data(base.c_str(), &b, &st), 0) << st.message;
  EXPECT_DOUBLE_EQ(b.dz_wsp, 0.8);
  EXPECT_DOUBLE_EQ(b.dy_vp, 0.5);
  EXPECT_DOUBLE_EQ(b.dy_l, 0.1);
  EXPECT_DOUBLE_EQ(b.dy_r, 0.2);
  EXPECT_DOUBLE_EQ(b.dz_omp, 7.0);
  write_file(base, "/c\t0.8\t0.5\t0.1\t0.2\n");
  status_clear(&st);
  EXPECT_EQ(read_base_data(base.c_str(), &b, &st), -1);
  EXPECT_EQ(std::string(st.message), base + ": expected the campaign directory and five numbers");
  // Field numbers in messages start at 1 with the directory, so the x after 0.8 is field 3.
  write_file(base, "/c\t0.8\tx\t0.1\t0.2\t7\n");
  status_clear(&st);
  EXPECT_EQ(read_base_data(base.c_str(), &b, &st), -1);
  EXPECT_EQ(std::string(st.message), base + ": field 3 is not a number");
}

TEST(Section, WetStretchAroundTheVerticals) {
  TempDir dir;
  std::string path = dir.path + "/prof.txt";
  // Second profile with an island: bed above the water between 3.0 and 4.0, and a right end
  // still under water (a wall at 6.0).
  write_file(path, std::string(kProfile) + "3.0 100.6\n4.0 100.4\n5.0 99.0\n6.0 99.2\n");
  auto p = std::make_unique<SectionProfile>();
  AnalysisStatus st;
  status_clear(&st);
  ASSERT_EQ(read_section_profile(path.c_str(), p.get(), &st), 0) << st.message;
  const double wsp = 100.2;
  struct Case {
    // The point inside picks the channel, and the search goes outwards from it to the nearest
    // water edge on either side. The other two values are the lengths without flow to cut off at
    // the left and right edge.
    double inside, dy_l, dy_r;
    int rc;
    double left, right;
    const char* why;
  };
  // With the water at 100.2 the main channel is about 2.119 wide, so cutting 0.3 and 0.5 leaves
  // 0.5143 to 1.8333, while 1.5 and 1.0 together exceed the width and must fail.
  const Case cases[] = {
      {1.2, 0.0, 0.0, 0, 0.3 / 0.7 * 0.5, 2.0 + 0.6 / 0.9 * 0.5, "main channel"},
      {0.3, 0.0, 0.0, 0, 0.3 / 0.7 * 0.5, 2.0 + 0.6 / 0.9 * 0.5, "inside point in the first wet segment"},
      // from (4.0, 100.4) down to (5.0, 99.0): 4 + 0.2/1.4; right end under water: the wall
      {5.5, 0.0, 0.0, 0, 4.0 + 0.2 / 1.4, 6.0, "second channel ends at the profile end"},
      {1.2, 0.3, 0.5, 0, 0.3 / 0.7 * 0.5, 2.0 + 0.6 / 0.9 * 0.5, "no-flow stretches at both edges"},
      {3.5, 0.0, 0.0, -1, 0, 0, "verticals on the island"},
      {7.0, 0.0, 0.0, -1, 0, 0, "verticals outside the profile"},
      {1.2, 1.5, 1.0, -1, 0, 0, "no-flow stretches overlap"},
  };
  for (const Case& c : cases) {
    WetSection w{};
    status_clear(&st);
    EXPECT_EQ(find_wet_section(p.get(), wsp, c.inside, c.dy_l, c.dy_r, &w, &st), c.rc) << c.why;
    if (c.rc != 0) {
      EXPECT_TRUE(st.failed) << c.why;
      continue;
    }
    EXPECT_NEAR(w.left, c.left, 1e-12) << c.why;
    EXPECT_NEAR(w.right, c.right, 1e-12) << c.why;
    // The cuts move only from and to; left and right remain the true water edges, which the
    // relative frame still needs as its origin.
    EXPECT_NEAR(w.from, c.left + c.dy_l, 1e-12) << c.why;
    EXPECT_NEAR(w.to, c.right - c.dy_r, 1e-12) << c.why;
  }
}

TEST(Section, OutlineInBothFrames) {
  TempDir dir;
  std::string path = dir.path + "/prof.txt";
  write_file(path, kProfile);
  auto p = std::make_unique<SectionProfile>();
  AnalysisStatus st;
  status_clear(&st);
  ASSERT_EQ(read_section_profile(path.c_str(), p.get(), &st), 0);
  const double wsp = 100.2, left = 0.3 / 0.7 * 0.5, right = 2.0 + 0.6 / 0.9 * 0.5;
  auto poly = std::make_unique<Polygon>();
  struct Case {
    double dy_l, dy_r;
    int absolute;
    std::vector<std::pair<double, double>> expected;
    const char* why;
  };
  // Cut at stations 0.5142857 and 1.8333333 only the profile point at station 1.0 lies between.
  // Bed at the cut stations: 0.2142857+0.3 = 0.5142857 on 0.5..1.0: 99.8 - 0.6*0.0142857 = 99.7914286;
  // 2.3333333-0.5 = 1.8333333 on 1.0..2.0: 99.5 + 0.1*0.8333333 = 99.5833333.
  const double fl = left + 0.3, tr = right - 0.5, ef = 99.8 - 0.6 * (fl - 0.5), et = 99.5 + 0.1 * (tr - 1.0);
  // The outline runs along the bed from left to right, returns along the surface and repeats its
  // first vertex to close. Three profile points lie in the full section, giving 2 edges + 3 + 3 +
  // 1 = 9 vertices; the cut section has one profile point but two corners on each wall, so 4 + 1 +
  // 1 + 1 = 7. In the relative frame the bed lies at 0 and the depth is drawn upwards, for example
  // 100.2 - 99.5 = 0.7 at station 1.0.
  const Case cases[] = {
      {0.0, 0.0, 1,
       {{left - 0.5, wsp}, {0.0, 99.8}, {0.5, 99.5}, {1.5, 99.6}, {right - 0.5, wsp}, {1.5, wsp}, {0.5, wsp},
        {0.0, wsp}, {left - 0.5, wsp}},
       "absolute: tape positions and m HN, water edges touch the surface"},
      {0.0, 0.0, 0,
       {{0.0, 0.0}, {0.5 - left, 0.0}, {1.0 - left, 0.0}, {2.0 - left, 0.0}, {right - left, 0.0},
        {2.0 - left, 0.6}, {1.0 - left, 0.7}, {0.5 - left, 0.4}, {0.0, 0.0}},
       "relative: from the left edge, depth above a flat bed"},
      {0.3, 0.5, 1,
       {{fl - 0.5, ef}, {0.5, 99.5}, {tr - 0.5, et}, {tr - 0.5, wsp}, {0.5, wsp}, {fl - 0.5, wsp}, {fl - 0.5, ef}},
       "cut edges are vertical walls from the bed to the surface"},
  };
  for (const Case& c : cases) {
    WetSection w{};
    ASSERT_EQ(find_wet_section(p.get(), wsp, 1.2, c.dy_l, c.dy_r, &w, &st), 0);
    // The 0.5 is the station of the tape zero and is subtracted in the absolute frame only, so
    // station 1.0 becomes tape position 0.5.
    section_outline(p.get(), wsp, &w, c.absolute, 0.5, poly.get());
    // The count has to stop the test when it differs, because the loop below uses the polygon's
    // size to index the expected vertices.
    ASSERT_EQ(poly->n, static_cast<int>(c.expected.size())) << c.why;
    for (int i = 0; i < poly->n; ++i) {
      EXPECT_NEAR(poly->x[i], c.expected[i].first, 1e-9) << c.why << " vertex " << i;
      EXPECT_NEAR(poly->y[i], c.expected[i].second, 1e-9) << c.why << " vertex " << i;
    }
  }
}

}  // namespace
