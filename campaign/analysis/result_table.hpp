// Result tables exchanged between the analysis programs.
//
// Every result file is plain text: comment lines start with "#" (the first line names the
// columns), every other line is one measuring point, fields separated by a tab:
//   lamella name (j_kl), point number m, lamella number y, height z (cm above the bed),
//   value 1, value 2, ... (as many as the file kind has; the same number on every line)
// Values that cannot be computed are written as "nan".
#pragma once

#include <cstdio>

#include "mp_series.hpp"
#include "status.hpp"

constexpr int MAXVALUES = 16;

struct ResultRow {
  PointId id;
  double y, z;
  double value[MAXVALUES];
};

struct ResultTable {
  int nrows;
  int nvalues;
  ResultRow row[MAXPOINTS];
};

// Opens `path` for writing (created or replaced) and writes the comment line "# " + columns.
// Returns the file, or nullptr with a failure.
FILE* create_result_file(const char* path, const char* columns, AnalysisStatus* st);

// Writes one row with nvalues values.
void write_result_row(FILE* f, const ResultRow* row, int nvalues);

// Closes a result file written by the two routines above; fails when a write failed.
int close_result_file(FILE* f, const char* path, AnalysisStatus* st);

// Writes v with "%.9g", NaN and infinities as "nan".
void write_value(FILE* f, double v);

// Reads a result table. Fails when the file cannot be opened, a line is malformed, the lines
// differ in their number of values, or the file holds no point.
int read_result_table(const char* path, ResultTable* t, AnalysisStatus* st);

// Index of the row of point `id`, or -1.
int find_result_row(const ResultTable* t, const PointId* id);

// Joins base + ext into buf. Returns 0, or -1 with a failure when it does not fit.
int join_path(const char* base, const char* ext, char* buf, size_t size, AnalysisStatus* st);

// True when path names an existing file.
bool file_exists(const char* path);

// Writes a whole table to path (created or replaced): the column line, then every row.
int write_result_table(const char* path, const char* columns, const ResultTable* t, AnalysisStatus* st);
