// Measuring points of a campaign and their ".mp" files.
//
// A campaign directory holds one directory per lamella (vertical of the cross-section), named
// j + "_" + k + l with j = 0..25 and k, l = 0..9 in decimal (for example 0_00, 3_17, 12_05); the
// name reads as the lamella's position across the section in metres, j.kl m. Each lamella holds
// the measuring points m = 1..25 as m + ".mp", one sample per line:
//   time (s), lamella number, height z above the bed (cm), vx, vy, vz (cm/s)
// six numbers separated by blanks or tabs. Points are visited in walk order: j, k, l, m ascending,
// j outermost.
#pragma once

#include <cstddef>
#include <cstdio>

#include "status.hpp"

constexpr int MAXSAMPLES = 262144;  // samples of one point (87 min at 50 Hz)
constexpr int MAXPOINTS = 2600;     // measuring points of one campaign
constexpr int MAXPATH = 4096;       // characters of a path, terminator included

struct PointId {
  int j, k, l;  // lamella directory j_kl
  int m;        // point number in the lamella, 1..25
};

struct PointList {
  int n;
  PointId id[MAXPOINTS];
};

struct PointSeries {
  PointId id;
  int n;         // samples read
  double y;      // lamella number of the first sample line
  double z;      // height above the bed of the first sample line, cm
  double t[MAXSAMPLES];
  double v[3][MAXSAMPLES];  // vx, vy, vz in cm/s
};

// Lamella directory name "j_kl" into buf (at least 16 characters).
void lamella_name(const PointId* id, char* buf, size_t size);

// Position of the lamella across the section, j.kl metres.
double lamella_position(const PointId* id);

// Parses a lamella name "j_kl" (j = 0..99, k and l single digits). Returns 0 or -1.
int parse_lamella_name(const char* text, PointId* id);

// Path of the point's ".mp" file. Returns 0, or -1 with a failure when the path is too long.
int point_file_path(const char* campaign, const PointId* id, char* buf, size_t size, AnalysisStatus* st);

// Lists every ".mp" file of the campaign in walk order.
// Fails when the campaign directory is missing, when an ".mp" entry exists but is no readable
// file, when there are more than MAXPOINTS points, and when there is no point at all.
int list_campaign_points(const char* campaign, PointList* out, AnalysisStatus* st);

// Reads the samples of one point. Blank lines are passed over; any other line must hold six
// finite numbers. An empty file gives n = 0 (y and z are then NaN).
int read_point_series(const char* campaign, const PointId* id, PointSeries* s, AnalysisStatus* st);

// Reads the next text line of f into buf, without its line end ("\n" or "\r\n"); a last line
// without line end counts. Returns 1 for a line, 0 at the end of the file, -1 with a failure
// when a line does not fit into buf (size - 1 characters), holds a NUL byte or the read fails.
int read_text_line(FILE* f, char* buf, size_t size, const char* path, int lineno, AnalysisStatus* st);

// Parses up to `count` numbers separated by blanks, tabs or commas from text into out.
// Returns the number parsed; *rest is set behind the last number parsed.
int parse_numbers(const char* text, double* out, int count, const char** rest);

// True when text holds nothing but blanks, tabs and a carriage return.
bool blank_text(const char* text);
