// The height correction table without windows: rows and point numbers read from a campaign, cell
// texts, and the rewrite of point files with corrected heights.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign_tree.hpp"
#include "nivello_table.hpp"

namespace {

namespace fs = std::filesystem;

// One ".mp" line as the heights programs write it.
std::string mp_line(const char* t, const char* y, const char* z, const char* v) {
  return std::string(t) + "\t" + y + "\t" + z + "\t" + v + "\n";
}

// Three points in 0_00, two in 3_17, one in 25_00 (outside the table), one in 12_05.
std::string make_table_campaign() {
  std::string c = make_campaign_dir("nivello");
  put_file(c, "0_00/1.mp", mp_line("0.020000", "0.000000", "15.000000", "1.000000\t2.000000\t3.000000") +
                               mp_line("0.060000", "0.000000", "15.000000", "4.000000\t5.000000\t6.000000"));
  put_file(c, "0_00/2.mp", mp_line("0.020000", "0.000000", "17.500000", "1.000000\t1.000000\t1.000000"));
  put_file(c, "0_00/5.mp", mp_line("0.020000", "0.000000", "20.125000", "1.000000\t1.000000\t1.000000"));
  put_file(c, "3_17/1.mp", mp_line("0.020000", "0.317000", "3.000000", "1.000000\t1.000000\t1.000000"));
  put_file(c, "3_17/2.mp", mp_line("0.020000", "0.317000", "5.750000", "1.000000\t1.000000\t1.000000"));
  put_file(c, "12_05/1.mp", mp_line("0.020000", "0.120500", "7.000000", "1.000000\t1.000000\t1.000000"));
  put_file(c, "25_00/1.mp", mp_line("0.020000", "0.250000", "30.000000", "1.000000\t1.000000\t1.000000"));
  return c;
}

TEST(PointTable, RowsInWalkOrderWithPointNumbers) {
  std::string c = make_table_campaign();
  std::vector<PointRow> rows = read_point_table(c.c_str());
  struct Want {
    const char* rel;
    const char* cells[3];
  } want[] = {
      {"0_00/1.mp", {"0.00", "1", "15.000"}},  {"0_00/2.mp", {"0.00", "2", "17.500"}},
      {"0_00/5.mp", {"0.00", "3", "20.125"}},  {"3_17/1.mp", {"0.32", "1", "3.000"}},
      {"3_17/2.mp", {"0.32", "2", "5.750"}},   {"12_05/1.mp", {"0.12", "1", "7.000"}},
  };
  ASSERT_EQ(rows.size(), std::size(want));  // 25_00 is not part of the table
  for (size_t i = 0; i < rows.size(); i++) {
    EXPECT_EQ(rows[i].path, c + "/" + want[i].rel);
    RowCells cells;
    format_row_cells(rows[i], &cells);
    EXPECT_STREQ(cells.lamella, want[i].cells[0]) << want[i].rel;
    EXPECT_STREQ(cells.point, want[i].cells[1]) << want[i].rel;
    EXPECT_STREQ(cells.height, want[i].cells[2]) << want[i].rel;
  }
  remove_tree(c);
}

TEST(PointTable, PointNumbersRestartWhenTheLamellaNumberChanges) {
  struct Case {
    std::vector<double> y;
    std::vector<int> points;
    const char* why;
  } cases[] = {
      {{0.0, 0.0, 0.0, 0.317, 0.317}, {1, 2, 3, 1, 2}, "three and two points"},
      {{0.1, 0.2, 0.1}, {1, 1, 1}, "equal y apart does not continue"},
      {{0.1205, 0.12050000000000001}, {1, 1}, "compared exactly"},
      {{}, {}, "no rows"},
  };
  for (const Case& c : cases) {
    std::vector<PointRow> rows;
    for (double y : c.y) rows.push_back({"", y, 0.0, 0});
    number_points(&rows);
    std::vector<int> got;
    for (const PointRow& r : rows) got.push_back(r.point);
    EXPECT_EQ(got, c.points) << c.why;
  }
}

// A cell holds the whole "%.2lf" / "%.3lf" text of any double: a height cell is read back on
// saving, so a cut text would show and store another number. Digit counts by hand: 1e70 has 71
// integer digits, 1e80 81, the largest double 309; integral values print exactly, so the texts
// parse back to the same doubles.
TEST(PointTable, CellTextsOfHugeNumbersAreNotCut) {
  struct Case {
    double y, z;
    size_t lamella_len, height_len;
  } cases[] = {
      {1e70, -1e80, 71 + 3, 1 + 81 + 4},
      {-DBL_MAX, DBL_MAX, 1 + 309 + 3, 309 + 4},
  };
  for (const Case& c : cases) {
    RowCells cells;
    format_row_cells({"", c.y, c.z, 7}, &cells);
    std::string lamella = cells.lamella, height = cells.height;
    EXPECT_EQ(lamella.size(), c.lamella_len) << c.y;
    EXPECT_EQ(height.size(), c.height_len) << c.z;
    EXPECT_TRUE(lamella.ends_with(".00")) << lamella;
    EXPECT_TRUE(height.ends_with(".000")) << height;
    EXPECT_EQ(strtod(cells.lamella, nullptr), c.y);
    EXPECT_EQ(strtod(cells.height, nullptr), c.z);
    EXPECT_STREQ(cells.point, "7");
  }
}

TEST(PointTable, MoreThan255FilesAreAllRead) {
  std::string c = make_campaign_dir("nivello-many");
  int n = 0;
  for (int k = 0; k <= 1; k++)
    for (int l = 0; l <= 9; l++)
      for (int m = 1; m <= 25 && n < 300; m++, n++)
        put_file(c, "1_" + std::to_string(k) + std::to_string(l) + "/" + std::to_string(m) + ".mp",
                 mp_line("0.020000", "0.010000", "1.000000", "1.000000\t1.000000\t1.000000"));
  std::vector<PointRow> rows = read_point_table(c.c_str());
  ASSERT_EQ(rows.size(), 300u);
  EXPECT_EQ(rows[255].path, c + "/1_10/6.mp");  // the 256th file
  EXPECT_EQ(rows.back().path, c + "/1_11/25.mp");
  EXPECT_EQ(rows.back().point, 300);  // one lamella number throughout
  remove_tree(c);
}

TEST(PointTable, EmptyUnreadableAndOddFiles) {
  std::string c = make_campaign_dir("nivello-odd");
  put_file(c, "0_00/1.mp", "");                          // emptied point: a row with 0 and 0
  put_file(c, "0_00/2.mp", "0.02 0.5\n");                // two fields: y only
  put_file(c, "0_00/3.mp/x", "");                        // a directory: no row
  put_file(c, "0_01", "a file where a lamella belongs\n");
  put_file(c, "0_02/1.mp", std::string(10000, '7') + "\n");  // one long number: time only
  std::vector<PointRow> rows = read_point_table(c.c_str());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].path, c + "/0_00/1.mp");
  EXPECT_EQ(rows[0].y, 0.0);
  EXPECT_EQ(rows[0].z, 0.0);
  EXPECT_EQ(rows[1].y, 0.5);
  EXPECT_EQ(rows[1].z, 0.0);
  EXPECT_EQ(rows[2].path, c + "/0_02/1.mp");
  EXPECT_EQ(rows[2].y, 0.0);
  EXPECT_EQ(rows[2].point, 1);  // y 0.5 before it
  remove_tree(c);

  std::string empty = make_campaign_dir("nivello-none");
  EXPECT_TRUE(read_point_table(empty.c_str()).empty());
  EXPECT_TRUE(read_point_table((empty + "/missing").c_str()).empty());
  remove_tree(empty);
}

TEST(Rewrite, EveryLineGetsTheNewHeight) {
  struct Case {
    const char* why;
    std::string before;
    const char* height;
    std::string after;
  } cases[] = {
      {"unchanged 15 written with six decimals",
       "0.020000\t0.000000\t15.000000\t1.000000\t2.000000\t3.000000\n"
       "0.060000\t0.000000\t15.000000\t4.000000\t5.000000\t6.000000\n",
       "15.000",
       "0.020000\t0.000000\t15.000000\t1.000000\t2.000000\t3.000000\n"
       "0.060000\t0.000000\t15.000000\t4.000000\t5.000000\t6.000000\n"},
      {"edited to 12.5",
       "0.020000\t0.120500\t7.750000\t-1.500000\t2.000000\t0.125000\n"
       "1234.560059\t0.120500\t7.750000\t0.000000\t-0.000001\t99.999999\n",
       "12.5",
       "0.020000\t0.120500\t12.500000\t-1.500000\t2.000000\t0.125000\n"
       "1234.560059\t0.120500\t12.500000\t0.000000\t-0.000001\t99.999999\n"},
      {"height in single precision (0.1 -> 0.100000001490116)",
       "1 2 3 4 5 6\n", "0.1", "1.000000\t2.000000\t0.100000\t4.000000\t5.000000\t6.000000\n"},
      {"single precision shows in six decimals (1234.567 -> 1234.567017)",
       "1 2 3 4 5 6\n", "1234.567", "1.000000\t2.000000\t1234.567017\t4.000000\t5.000000\t6.000000\n"},
      {"no number in the cell gives 0", "1 2 3 4 5 6\n", "abc",
       "1.000000\t2.000000\t0.000000\t4.000000\t5.000000\t6.000000\n"},
      {"last line without line feed is kept byte for byte",
       "1 2 3 4 5 6\n7 8 9 10 11 12", "2",
       "1.000000\t2.000000\t2.000000\t4.000000\t5.000000\t6.000000\n7 8 9 10 11 12"},
      {"lines that do not hold six numbers are kept byte for byte, in place",
       "header\n1 2 3 4 5 6\n7 8 9 10 11\n\n 7 8 9\r\n", "2",
       "header\n1.000000\t2.000000\t2.000000\t4.000000\t5.000000\t6.000000\n7 8 9 10 11\n\n"
       " 7 8 9\r\n"},
      {"text after the six numbers: not a measurement line, kept",
       "1 2 3 4 5 6 cm\n1 2 3 4 5 6 7\n1 2 3 4 5 6 \t\n", "2",
       "1 2 3 4 5 6 cm\n1 2 3 4 5 6 7\n"
       "1.000000\t2.000000\t2.000000\t4.000000\t5.000000\t6.000000\n"},
      {"a NUL byte in a line is kept with everything behind it",
       std::string("1 2 3 4 5 6\0junk\n", 17), "2", std::string("1 2 3 4 5 6\0junk\n", 17)},
      {"despiker marker line in front of the data",
       "Mehr als 10 % interpoliert\n0.020000\t0.000000\t15.000000\t1.000000\t2.000000\t3.000000\n",
       "9", "Mehr als 10 % interpoliert\n"
       "0.020000\t0.000000\t9.000000\t1.000000\t2.000000\t3.000000\n"},
      {"empty file stays empty", "", "2", ""},
      {"a file without line feed stays as it was", "no data", "2", "no data"},
  };
  std::string dir = make_campaign_dir("rewrite");
  for (const Case& c : cases) {
    put_file(dir, "0_00/1.mp", c.before);
    std::string message;
    EXPECT_EQ(rewrite_point_file(dir + "/0_00/1.mp", c.height, &message), REWRITE_DONE) << c.why;
    EXPECT_EQ(file_text(dir + "/0_00/1.mp"), c.after) << c.why;
    EXPECT_EQ(dir_entries(dir + "/0_00"), std::vector<std::string>{"1.mp"}) << c.why;
  }
  remove_tree(dir);
}

TEST(Rewrite, LinesReadAsScanfReadsThem) {
  // Each line is read as "%lf%lf%f%lf%lf%lf" reads it: the lines rewritten and their values are
  // those sscanf gives, for numbers in every form the conversions take; a line that is not six
  // numbers followed by nothing but blanks is kept byte for byte.
  const char* const lines[] = {"0.02 0.1205 7.75 -1.5 2 0.125", "+.5 -0. 1e1 1E-3 0x1.8p1 3.",
                               "1 2 3 4 5", "1 2 x 4 5 6", "1 2 3 4 5 6x", "1 2 3e 4 5 6",
                               "inf -inf nan 1e999 -1e-400 4e-320", "\t 1\v2\f3\r4 5 6",
                               "1 2 0x 4 5 6", "123456789012345678901234567890 2 3 4 5 6"};
  std::string before, want;
  for (const char* line : lines) {
    before += std::string(line) + "\n";
    double t, y, vx, vy, vz;
    float old_height;
    int end = -1;
    const bool six = std::sscanf(line, "%lf%lf%f%lf%lf%lf%n", &t, &y, &old_height, &vx, &vy, &vz,
                                 &end) == 6 &&
                     std::strspn(line + end, " \t\r") == std::strlen(line + end);
    if (!six) {
      want += std::string(line) + "\n";
      continue;
    }
    char out[512];
    std::snprintf(out, sizeof out, "%lf\t%lf\t%f\t%lf\t%lf\t%lf\n", t, y, 2.0, vx, vy, vz);
    want += out;
  }
  std::string dir = make_campaign_dir("rewrite_scan");
  put_file(dir, "0_00/1.mp", before);
  std::string message;
  EXPECT_EQ(rewrite_point_file(dir + "/0_00/1.mp", "2", &message), REWRITE_DONE);
  EXPECT_EQ(file_text(dir + "/0_00/1.mp"), want);
  remove_tree(dir);
}

TEST(Rewrite, KeepsPermissionsAndSkipsMissingFiles) {
  std::string dir = make_campaign_dir("rewrite-mode");
  put_file(dir, "1.mp", "1 2 3 4 5 6\n");
  ASSERT_EQ(chmod((dir + "/1.mp").c_str(), 0640), 0);
  std::string message;
  ASSERT_EQ(rewrite_point_file(dir + "/1.mp", "9", &message), REWRITE_DONE);
  EXPECT_EQ(fs::status(dir + "/1.mp").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(rewrite_point_file(dir + "/2.mp", "9", &message), REWRITE_SKIPPED);
  EXPECT_EQ(message, "");
  EXPECT_EQ(dir_entries(dir), std::vector<std::string>{"1.mp"});
  remove_tree(dir);
}

// When no further file can be opened, the point file can be read but no temporary file created:
// the point file must stay as it was and the failure be reported.
TEST(Rewrite, TemporaryFileThatCannotBeCreatedLeavesThePointFile) {
  std::string dir = make_campaign_dir("rewrite-fail");
  std::string before = "1 2 3 4 5 6\n";
  put_file(dir, "1.mp", before);
  int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
  struct rlimit tight = old_limit;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free) + 1;  // room for the point file only
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::string message;
  RewriteStatus s = rewrite_point_file(dir + "/1.mp", "9", &message);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old_limit), 0);
  EXPECT_EQ(s, REWRITE_FAILED);
  EXPECT_EQ(message, "Temporaere Datei fuer " + dir +
                         "/1.mp kann nicht angelegt werden: Too many open files; die Datei "
                         "bleibt unveraendert");
  EXPECT_EQ(file_text(dir + "/1.mp"), before);
  EXPECT_EQ(dir_entries(dir), std::vector<std::string>{"1.mp"});
  remove_tree(dir);
}

// A first line that yields no height shows an empty cell (not 0), and the file is left as it was
// unless the user types a height into that cell.
TEST(Save, FileWithoutHeightIsShownEmptyAndKeptUnlessAHeightIsEntered) {
  struct Case {
    const char* why;
    std::string before;
    const char* cell;     // the height cell as read
    const char* entered;  // the height cell when saving
    std::string after;
  } cases[] = {
      {"header first, nothing entered", "Zeit y z vx vy vz\n1 2 3 4 5 6\n", "", "",
       "Zeit y z vx vy vz\n1 2 3 4 5 6\n"},
      {"header first, blanks or text entered", "Zeit y z vx vy vz\n1 2 3 4 5 6\n", "", " cm",
       "Zeit y z vx vy vz\n1 2 3 4 5 6\n"},
      {"header first, a height entered", "Zeit y z vx vy vz\n1 2 3 4 5 6\n", "", "4.5",
       "Zeit y z vx vy vz\n1.000000\t2.000000\t4.500000\t4.000000\t5.000000\t6.000000\n"},
      {"two fields on the first line", "0.02 0.5\n1 2 3 4 5 6\n", "", "",
       "0.02 0.5\n1 2 3 4 5 6\n"},
      {"empty file", "", "", "", ""},
      {"a height of zero is a height", "1 2 0 4 5 6\n", "0.000", "0.000",
       "1.000000\t2.000000\t0.000000\t4.000000\t5.000000\t6.000000\n"},
  };
  for (const Case& k : cases) {
    std::string c = make_campaign_dir("nivello-noheight");
    put_file(c, "0_00/1.mp", k.before);
    std::vector<PointRow> rows = read_point_table(c.c_str());
    ASSERT_EQ(rows.size(), 1u) << k.why;
    RowCells cells;
    format_row_cells(rows[0], &cells);
    EXPECT_STREQ(cells.height, k.cell) << k.why;
    EXPECT_EQ(save_point_table(rows, {k.entered}, stderr), 0) << k.why;
    EXPECT_EQ(file_text(c + "/0_00/1.mp"), k.after) << k.why;
    EXPECT_EQ(dir_entries(c + "/0_00"), std::vector<std::string>{"1.mp"}) << k.why;
    remove_tree(c);
  }
}

TEST(Save, WritesBackToTheRememberedFilesOnly) {
  std::string c = make_table_campaign();
  std::vector<PointRow> rows = read_point_table(c.c_str());
  ASSERT_EQ(rows.size(), 6u);
  // Between reading and saving, 0_00/2.mp vanishes and a new 0_00/1 sibling appears in front of
  // the later rows; the rows must still go to their own files.
  fs::remove(c + "/0_00/2.mp");
  put_file(c, "0_00/3.mp", "1 2 3 4 5 6\n");
  std::vector<std::string> heights = {"15.000", "1", "2", "12.5", "4", "5"};
  char* msg = nullptr;
  size_t len = 0;
  FILE* messages = open_memstream(&msg, &len);
  EXPECT_EQ(save_point_table(rows, heights, messages), 0);
  fclose(messages);
  EXPECT_STREQ(msg, "");
  free(msg);
  EXPECT_EQ(file_text(c + "/0_00/1.mp"),
            "0.020000\t0.000000\t15.000000\t1.000000\t2.000000\t3.000000\n"
            "0.060000\t0.000000\t15.000000\t4.000000\t5.000000\t6.000000\n");
  EXPECT_FALSE(fs::exists(c + "/0_00/2.mp"));
  EXPECT_EQ(file_text(c + "/0_00/3.mp"), "1 2 3 4 5 6\n");
  EXPECT_EQ(file_text(c + "/0_00/5.mp"), "0.020000\t0.000000\t2.000000\t1.000000\t1.000000\t1.000000\n");
  EXPECT_EQ(file_text(c + "/3_17/1.mp"), "0.020000\t0.317000\t12.500000\t1.000000\t1.000000\t1.000000\n");
  EXPECT_EQ(file_text(c + "/3_17/2.mp"), "0.020000\t0.317000\t4.000000\t1.000000\t1.000000\t1.000000\n");
  EXPECT_EQ(file_text(c + "/12_05/1.mp"), "0.020000\t0.120500\t5.000000\t1.000000\t1.000000\t1.000000\n");
  EXPECT_EQ(file_text(c + "/25_00/1.mp"), "0.020000\t0.250000\t30.000000\t1.000000\t1.000000\t1.000000\n");
  remove_tree(c);
}

}  // namespace

namespace {

struct PermissionSave {
  std::string campaign;
  std::string result;  // file the child writes the rows and messages to
};

int save_unprivileged(void* ctx) {
  PermissionSave* p = static_cast<PermissionSave*>(ctx);
  FILE* out = fopen(p->result.c_str(), "w");
  if (!out) return 98;
  std::vector<PointRow> rows = read_point_table(p->campaign.c_str());
  for (const PointRow& r : rows) fprintf(out, "row %s\n", r.path.c_str());
  int failures = save_point_table(rows, std::vector<std::string>(rows.size(), "8"), out);
  fclose(out);
  return failures;
}

// File permissions apply (run without root privileges): an unreadable point file is no row, a
// write-protected one is a row whose save is refused and reported, the others are saved.
TEST(Save, UnreadableAndWriteProtectedPointFiles) {
  std::string c = make_campaign_dir("nivello-perm");
  std::string line = "0.020000\t0.000000\t15.000000\t1.000000\t1.000000\t1.000000\n";
  put_file(c, "0_00/1.mp", line);
  put_file(c, "0_00/2.mp", line);
  put_file(c, "0_00/3.mp", line);
  ASSERT_EQ(chmod((c + "/0_00/1.mp").c_str(), 0), 0);
  ASSERT_EQ(chmod((c + "/0_00/2.mp").c_str(), 0444), 0);
  ASSERT_EQ(chmod((c + "/0_00/3.mp").c_str(), 0666), 0);  // writable by the unprivileged user
  std::string out = make_campaign_dir("nivello-perm-out");
  chmod(out.c_str(), 0777);
  PermissionSave p{c, out + "/result"};
  EXPECT_EQ(run_unprivileged(c, save_unprivileged, &p), 1);
  EXPECT_EQ(file_text(p.result), "row " + c + "/0_00/2.mp\nrow " + c + "/0_00/3.mp\nDatei " + c +
                                     "/0_00/2.mp ist schreibgeschuetzt; sie bleibt unveraendert\n");
  EXPECT_EQ(file_text(c + "/0_00/2.mp"), line);
  EXPECT_EQ(file_text(c + "/0_00/3.mp"),
            "0.020000\t0.000000\t8.000000\t1.000000\t1.000000\t1.000000\n");
  EXPECT_EQ(dir_entries(c + "/0_00"), (std::vector<std::string>{"1.mp", "2.mp", "3.mp"}));
  remove_tree(c);
  remove_tree(out);
}

}  // namespace
