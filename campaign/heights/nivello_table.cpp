// The height correction table: reading one row per .mp file of a campaign, numbering the points
// of each lamella, the texts of a row's cells, and rewriting a point file with a corrected
// height through a replacement file.
#include "nivello_table.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "number_text.hpp"
#include "point_files.hpp"

std::vector<PointRow> read_point_table(const char* campaign) {
  std::vector<PointRow> rows;
  for (int j = 0; j <= 24; j++)
    for (int k = 0; k <= 9; k++)
      for (int l = 0; l <= 9; l++) {
        std::string dir = lamella_directory(campaign, j, k, l);
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        for (int m = 1; m <= 25; m++) {
          std::string path = point_file(dir, m, ".mp");
          FILE* f = fopen(path.c_str(), "r");
          if (!f) continue;
          if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
            fclose(f);
            continue;
          }
          PointRow row{path, 0.0, 0.0, 0};
          std::string line;
          bool terminated = false;
          if (read_text_line(f, &line, &terminated)) {
            double v[6];
            int n = scan_doubles(line.c_str(), v, 6);
            if (n >= 2) row.y = v[1];
            if (n >= 3) row.z = v[2];
            row.has_height = n >= 3;
          } else {
            row.has_height = false;
          }
          fclose(f);
          rows.push_back(row);
        }
      }
  number_points(&rows);
  return rows;
}

void number_points(std::vector<PointRow>* rows) {
  for (size_t i = 0; i < rows->size(); i++) {
    PointRow& r = (*rows)[i];
    r.point = (i > 0 && r.y == (*rows)[i - 1].y) ? (*rows)[i - 1].point + 1 : 1;
  }
}

void format_row_cells(const PointRow& row, RowCells* cells) {
  snprintf(cells->lamella, sizeof cells->lamella, "%.2lf", row.y);
  snprintf(cells->point, sizeof cells->point, "%i", row.point);
  if (row.has_height)
    snprintf(cells->height, sizeof cells->height, "%.3lf", row.z);
  else
    cells->height[0] = '\0';
}

// "%lf%lf%f%lf%lf%lf": time, lamella, the old height (a float field, dropped), vx, vy, vz;
// returns how many fields were read; *end is the text after the sixth field when all six were.
static int scan_point_line(const char* p, double* t, double* y, double* vx, double* vy,
                           double* vz, const char** end) {
  float old_height;
  *end = nullptr;
  if (!(p = scan_double(p, t))) return 0;
  if (!(p = scan_double(p, y))) return 1;
  if (!(p = scan_float(p, &old_height))) return 2;
  if (!(p = scan_double(p, vx))) return 3;
  if (!(p = scan_double(p, vy))) return 4;
  if (!(p = scan_double(p, vz))) return 5;
  *end = p;
  return 6;
}

RewriteStatus rewrite_point_file(const std::string& path, const char* height_text,
                                 std::string* message) {
  FILE* in = fopen(path.c_str(), "r");
  if (!in) return REWRITE_SKIPPED;
  struct stat st;
  if (fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) {
    fclose(in);
    return REWRITE_SKIPPED;
  }
  if (access(path.c_str(), W_OK) != 0) {
    fclose(in);
    *message = "Datei " + path + " ist schreibgeschuetzt; sie bleibt unveraendert";
    return REWRITE_FAILED;
  }
  ReplacementFile tmp;
  int e = begin_replacement(path, &tmp);
  if (e != 0) {
    fclose(in);
    *message = "Temporaere Datei fuer " + path + " kann nicht angelegt werden: " + strerror(e) +
               "; die Datei bleibt unveraendert";
    return REWRITE_FAILED;
  }
  float height = parse_leading_number(height_text);
  std::string line;
  bool terminated = false;
  bool write_error = false;
  while (read_text_line(in, &line, &terminated)) {
    double t, y, vx, vy, vz;
    const char* after = nullptr;
    int n = scan_point_line(line.c_str(), &t, &y, &vx, &vy, &vz, &after);
    // Six numbers and nothing after them but blanks (the check runs over the whole line, so text
    // behind a NUL byte counts too); anything else is not a measurement line of this file.
    bool six = n == 6 && after != nullptr;
    size_t from = six ? static_cast<size_t>(after - line.c_str()) : line.size();
    for (size_t i = from; i < line.size(); i++)
      if (line[i] != ' ' && line[i] != '\t' && line[i] != '\r') six = false;
    if (six && terminated) {
      fprintf(tmp.out, "%lf\t%lf\t%f\t%lf\t%lf\t%lf\n", t, y, static_cast<double>(height), vx,
              vy, vz);
    } else {
      if (fwrite(line.data(), 1, line.size(), tmp.out) != line.size()) write_error = true;
      if (terminated) putc('\n', tmp.out);
    }
  }
  if (write_error || ferror(tmp.out)) {
    fclose(in);
    abandon_replacement(&tmp);
    *message = "Temporaere Datei fuer " + path + " kann nicht geschrieben werden; die Datei "
               "bleibt unveraendert";
    return REWRITE_FAILED;
  }
  bool read_error = ferror(in) != 0;
  fclose(in);
  if (read_error) {
    abandon_replacement(&tmp);
    *message = "Datei " + path + " kann nicht gelesen werden; sie bleibt unveraendert";
    return REWRITE_FAILED;
  }
  e = commit_replacement(&tmp);
  if (e != 0) {
    *message = "Datei " + path + " kann nicht ersetzt werden: " + strerror(e) +
               "; sie bleibt unveraendert";
    return REWRITE_FAILED;
  }
  return REWRITE_DONE;
}

int save_point_table(const std::vector<PointRow>& rows, const std::vector<std::string>& heights,
                     FILE* messages) {
  int failures = 0;
  for (size_t i = 0; i < rows.size() && i < heights.size(); i++) {
    if (!rows[i].has_height) {
      // A file that showed no height is rewritten only with a height the user typed.
      double typed = 0.0;
      if (read_double(heights[i].c_str(), &typed) == heights[i].c_str()) continue;
    }
    std::string message;
    if (rewrite_point_file(rows[i].path, heights[i].c_str(), &message) == REWRITE_FAILED) {
      fprintf(messages, "%s\n", message.c_str());
      failures++;
    }
  }
  return failures;
}
