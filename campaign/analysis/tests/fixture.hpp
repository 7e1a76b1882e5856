// Small synthetic campaigns for the tests: a temporary directory with lamella directories and
// ".mp" files written in the layout the heights program uses.  Folders, files and program runs
// are those of the shared test support.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_run.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

namespace fixture {

// A private directory "analysisXXXXXX" removed with its contents when the object ends.
struct TempDir {
  testsupport::TempDir dir{"analysis"};
  std::string path = dir.path();
};

using testsupport::target_exists;

// Velocity of sample i at time t: fills v[0..2] in cm/s.
using Velocity = std::function<void(int i, double t, double v[3])>;

// Writes lamella/m.mp under dir with n samples taken every dt seconds, lamella number y and
// height z (cm), lines as "%f\t%f\t%f\t%f\t%f\t%f\n".
inline void write_mp(const std::string& dir, const std::string& lamella, int m, double y, double z, int n,
                     double dt, const Velocity& vel) {
  std::string ldir = dir + "/" + lamella;
  mkdir(ldir.c_str(), 0755);
  FILE* f = fopen((ldir + "/" + std::to_string(m) + ".mp").c_str(), "w");
  for (int i = 0; i < n; ++i) {
    double t = i * dt, v[3];
    vel(i, t, v);
    fprintf(f, "%f\t%f\t%f\t%f\t%f\t%f\n", t, y, z, v[0], v[1], v[2]);
  }
  fclose(f);
}

// Data lines of a text file (comment lines starting with "#" left out), split at tabs.
inline std::vector<std::vector<std::string>> data_lines(const std::string& path) {
  std::vector<std::vector<std::string>> out;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, '\t')) fields.push_back(field);
    out.push_back(fields);
  }
  return out;
}

inline double num(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

struct RunResult {
  int status;         // exit status, or -1 when the program could not run
  std::string err;    // standard error
};

// Runs program with the arguments (no shell, standard input empty); standard error is captured.
inline RunResult run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "") {
  testsupport::ChildRun how;
  how.argv.push_back(program);
  how.argv.insert(how.argv.end(), args.begin(), args.end());
  how.dir = cwd;
  const testsupport::ChildResult c = testsupport::run_child(how);
  return RunResult{c.started ? c.exit_code : -1, c.err};
}

// The path of the analysis program `name` (in the tests that run the programs, built with
// ANALYSIS_BIN_DIR, the programs' folder).
#ifdef ANALYSIS_BIN_DIR
inline std::string bin(const std::string& name) { return std::string(ANALYSIS_BIN_DIR) + "/" + name; }
#endif

}  // namespace fixture
