// What kavo-report reads of a kavo run: the file names of control.inp, the reach table and the
// print locations of the parameter file, the flow of the flow file, the observation blocks of
// the data file, the estimation controls of the NLSQFIT input file and the output file of
// solute 1 (the final simulation).
//
// Every file is read with the record formats kavo itself uses (columns, implied decimal
// points, blank fields as 0), so every value is the one the run used.  Lines whose first
// character is "#" are passed over, as kavo does.
#pragma once

#include <string>
#include <vector>

namespace kavoreport {

struct Reach {
  int nseg;          // segments
  double length;     // [m]
  double disp;       // dispersion coefficient as read [m2/s]
  double astor;      // storage zone area as read [m2]
  double alpha;      // exchange coefficient as read [1/s]
  double area;       // channel area at the reach centre (first flow set) [m2]
  double flow;       // discharge at the reach centre (first flow set) [m3/s]
};

struct Observations {
  std::vector<double> x;   // time [h] (dynamic run) or distance [m] (steady state)
  std::vector<double> c;   // concentration
};

struct RunInput {
  std::string dir;                          // run directory
  std::string names[7];                     // control.inp records 1..7 (0-based)
  double dt = 0.0;                          // time step [h]; below 1e-10: steady state
  double tstart = 0.0, tfinal = 0.0, xstart = 0.0;
  int prtopt = 1;
  std::vector<Reach> reaches;
  std::vector<double> prloc;                // requested print locations [m]
  bool unsteady = false;
  std::vector<Observations> obs;            // per reach (empty blocks included)
  int iweight = 0;
  int ifixed[10] = {0};
  // Final simulation: column 0 time [h] (or distance [m]), then channel values per location.
  std::vector<std::vector<double>> output;

  bool steady_state() const { return dt < 1e-10; }
  std::string path(int record) const { return dir + "/" + names[record]; }
};

// Reads everything above from run directory `dir`.  Returns true, or false with `err` holding
// one line "FILE: what is wrong".
bool read_run(const std::string& dir, RunInput* run, std::string* err);

}  // namespace kavoreport
