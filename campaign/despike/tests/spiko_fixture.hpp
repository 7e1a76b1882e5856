// Synthetic campaigns for the despiker tests: a campaign directory with SPIKOdaten.txt and one
// point's files, a gnuplot recorder first on PATH, and a runner for the program binaries.  Files,
// folders and the child run are those of the shared test support (testing/).
#pragma once

#include <string>
#include <vector>

#include "testing/file_text.hpp"
#include "testing/golden.hpp"
#include "testing/temp_dir.hpp"

using testsupport::file_exists;
using testsupport::file_text;
using testsupport::golden_difference;
using testsupport::remove_tree;
using testsupport::write_file;

// Names in a directory, sorted (without "." and "..").
std::vector<std::string> list_dir(const std::string& dir);

// One synthetic point: three velocity components and three correlations, samples 1..n
// (index 0 unused).
struct PointData {
  int n = 0;
  std::vector<double> vx, vy, vz, corx, cory, corz;
};

// Smooth components without spikes (amplitudes a few cm/s, periods of 100 samples and more) and
// correlations of 90 %; `noise` adds a deterministic uniform noise of that half-width to vy.
PointData smooth_point(int n, double noise = 0.0);

struct Campaign {
  std::string root;  // temporary folder holding everything of the test
  std::string dir;   // campaign directory
  std::string lamella_dir;
  std::string base;  // lamella_dir + "/" + point
  std::string rec;   // recorder folder
  std::string bin;   // folder put first on PATH
};

// Creates a campaign below a new temporary folder (the test removes c.root); `name` is the campaign directory's own name
// (may hold blanks and quotes). Writes SPIKOdaten.txt with the lamella "0_00", `point`, `component`.
Campaign make_campaign(const std::string& name, int point, int component);

// Every file of the campaign directory and of its lamella folder, by name with its bytes, so a
// test sees whether a refused run changed anything.
std::string campaign_snapshot(const Campaign& c);

// Velocity file lines "%.2lf\t0\t0\t%lf\t%lf\t%lf" (with a header line unless `header` is empty and
// `with_header` false) and correlation lines "0\t0\t0\t%lf\t%lf\t%lf" after a header line.
void write_point(const Campaign& c, const PointData& p, bool with_header = true);
std::string velocity_text(const PointData& p, bool with_header);
std::string correlation_text(const PointData& p);

// Runs `program` with the single argument `arg`, gnuplot being the recorder (GNUPLOT_RECORD_DATA=1).
// Returns the exit status (-1 if not exited normally); *err receives the standard error text.
// `extra_env` entries ("NAME=value") are added to the environment (a PATH given there replaces
// the one with the recorder folder first).
int run_program(const std::string& program, const std::string& arg, const Campaign& c,
                std::string* err, const std::vector<std::string>& extra_env = {});

// Runs `argv` (argv[0] the program path) with the same environment; *out and *err (may be null)
// receive standard output and standard error.
int run_argv(const std::vector<std::string>& argv, const Campaign& c, std::string* out,
             std::string* err, const std::vector<std::string>& extra_env = {});

// Recorded gnuplot calls of the recorder folder (lines of calls.log).
std::vector<std::string> recorded_calls(const Campaign& c);

