// Despiking of a whole campaign in one run: every point of every lamella directory, every chosen
// velocity component, with the rules of the single-point despikers, in parallel worker
// processes, with a quality table of one row per point and component.
#pragma once

#include <string>
#include <vector>

#include "despike.hpp"

// Which point files a campaign holds.
enum SpikoallKind {
  SPIKOALL_NONE = 0,   // no point found
  SPIKOALL_SPLIT = 1,  // N.vel / N.cor pairs: the rules of spiko
  SPIKOALL_PROBE = 2,  // N_Probe_1_(A820).vel probe files: the rules of spiko2
};

struct SpikoallOptions {
  std::string campaign;
  int jobs;               // worker processes at once
  int components[3];      // 1 = x, 2 = y, 3 = z, in the order given
  int ncomponents;
  int passes;             // detection passes per component of a probe file
  std::string plots;      // folder for the PNG plots, empty for none
  bool quiet;
};

// One point of the walk. The lamella directory is named j_kl (j, k, l in decimal, k and l one
// digit each, no leading zeros in j).
struct SpikoallPoint {
  std::string lamella;  // "1_23"
  int j, k, l;
  int point;
};

struct SpikoallWalk {
  SpikoallKind kind;
  std::vector<SpikoallPoint> points;  // lamella ascending by j, k, l; point ascending
};

// The usage text of --help and of a wrong command line.
extern const char* const SPIKOALL_USAGE;

// Reads the command line (argv[0] the program). Returns 0, or 2 after writing what is wrong and
// the usage to the standard error stream. Defaults: jobs = number of online processors,
// components x, y, z, passes 1, no plots, not quiet.
int spikoall_parse(int argc, char** argv, SpikoallOptions* o);

// Whether `name` is a lamella directory name j_kl; on success sets *j, *k, *l.
bool spikoall_lamella_name(const char* name, int* j, int* k, int* l);

// Finds the points of the campaign directory `dir`. Returns 0; 1 when a lamella directory could
// not be read (named on the standard error stream; the others are walked); -1 after a one-line
// message on the standard error stream when the campaign directory cannot be read or holds both
// kinds of point files (the message names the directory).
int spikoall_walk(const char* dir, SpikoallWalk* w);

// Outcome of one component of one point, one row of the quality table.
struct SpikoallRow {
  int component;        // 1..3
  const char* result;   // cleaned, cleaned-with-gap, marked, deleted, skipped, error
  bool figures;         // the numbers below were computed
  int samples;
  double percent;       // 100 count / n
  int spline_fills, line_fills, large_gaps;
  int first, last;      // range written
};

constexpr const char* SPIKOALL_TABLE = "spikoall.csv";
constexpr const char* SPIKOALL_HEADER =
    "lamella,point,component,samples,flagged_percent,spline_fills,line_fills,large_gaps,first,last,"
    "result";

// The CSV row of `r` for point `p` (without line feed); numbers that were not computed are empty.
std::string spikoall_row_text(const SpikoallPoint& p, const SpikoallRow& r);

// The rows of a point that could not be worked on: every component `error`.
std::vector<SpikoallRow> spikoall_error_rows(const SpikoallOptions& o);

// Status of a point's work.
enum SpikoallPointStatus {
  SPIKOALL_WORKED = 0,      // worked on (whatever its result)
  SPIKOALL_FAILED = 1,      // could not be read or written; nothing changed
  SPIKOALL_PLOT_FAILED = 2, // worked on and written, but a plot could not be made
};

// Works on one point: despikes the chosen components in order (each on the series the earlier
// ones left), decides the marker line once, keeps the raw file once as <file>.orig and replaces
// the point file atomically; makes the PNG plots when o.plots is set. `s` is work storage.
// Messages go to the standard error stream. Errors of the spline end the process (nrerror),
// which is why the caller runs each point in its own process.
int spikoall_point(const SpikoallOptions& o, SpikoallKind kind, const SpikoallPoint& p,
                   SpikeSeries* s, std::vector<SpikoallRow>* rows);

// One component's plot: the series as read (raw), the despiked series over the written range
// first..last (NaN elsewhere) and the flagged samples. Writes `png` through a private folder
// made inside the folder of `png`; nothing is written through an existing link. Returns 0, or -1
// after a message.
struct SpikoallPlot {
  int n;
  const double* raw;       // [1..n]
  const double* clean;     // [1..n]
  const bool* flagged;     // [1..n]
  int first, last;
  std::string title;
};
int spikoall_plot(const SpikoallPlot& p, const std::string& png);

// The value x takes when written with "%lf" and read back (the six decimals of the point files).
double spikoall_round6(double x);

// The whole run. Returns the exit status: 0 when every point was worked on, 1 when a point
// could not be read or written, a plot failed, or the campaign cannot be walked.
int spikoall_run(const SpikoallOptions& o);
