// The height correction table: one row per measurement-point file (".mp") of a campaign, with
// its lamella number y, a running point number and its height z above the bed; and the rewrite
// of a point file with a corrected height.
//
// Files: campaign + "/" + j + "_" + k + l + "/" + m + ".mp" for j = 0..24, k = 0..9, l = 0..9,
// m = 1..25, walked with j outermost, each ascending (lamellae 25_xx are not part of the table).
// Lines: time, y, z, vx, vy, vz as written by the heights programs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct PointRow {
  std::string path;  // the point file this row was read from; saving writes back to it
  double y;          // lamella number: second field of the first line (0 if absent)
  double z;          // height: third field of the first line (0 if absent), cm above the bed
  int point;         // running point number within the lamella
  bool has_height = true;  // false when the first line yields no third field: z means nothing
};

// Reads the table of `campaign`: every point file that can be opened gives a row, in walk order.
// Point numbers are set as by number_points.
std::vector<PointRow> read_point_table(const char* campaign);

// Point numbers: 1 for the first row; previous + 1 when y equals the previous row's y exactly,
// else 1.
void number_points(std::vector<PointRow>* rows);

// Texts of the three cells of a row: y "%.2lf", point "%i", z "%.3lf" (an empty height cell for
// a row without height). The number cells hold the
// text of any double: the largest has 309 integer digits, with sign, point and three decimals 314
// characters.
struct RowCells {
  char lamella[320];
  char point[32];
  char height[320];
};
void format_row_cells(const PointRow& row, RowCells* cells);

enum RewriteStatus {
  REWRITE_DONE = 0,
  REWRITE_SKIPPED = 1,  // the point file cannot be opened: skipped without a message
  REWRITE_FAILED = 2,   // point file read-only, temporary file or rename failed: point file
                        // unchanged, *message set
};

// Rewrites point file `path` with the height `height_text` (its leading number in single
// precision, 0 if none): each line that holds six numbers (and nothing else but blanks) and ends
// with a line feed is written again as "%lf\t%lf\t%f\t%lf\t%lf\t%lf\n" (time, y, new height,
// vx, vy, vz); every other line (a header, a line of fewer numbers, a last line without line
// feed) is kept byte for byte, in the same order. The new content goes to a temporary file in
// the point file's directory that is then renamed over it.
RewriteStatus rewrite_point_file(const std::string& path, const char* height_text,
                                 std::string* message);

// Rewrites every row's file with the height text of that row (heights[i] for rows[i]). A row
// without height whose text holds no number (the user entered none) is not rewritten.
// Failures are reported on `messages`; returns their number.
int save_point_table(const std::vector<PointRow>& rows, const std::vector<std::string>& heights,
                     FILE* messages);
