// Synthetic campaigns for the despiker tests: smooth synthetic points and their velocity and
// correlation files, and the start of a despiker binary with the gnuplot recorder first on PATH,
// its output and the plot calls it recorded.
#include "spiko_fixture.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testing/child_run.hpp"

// Builds throwaway campaigns on disk and runs a binary against them. The samples of a PointData
// are rendered to text by velocity_text and correlation_text and stored by write_point under the
// paths that make_campaign put into the Campaign. The campaign must therefore exist before
// write_point, and both must precede run_program, which is run_argv with one argument and standard
// output dropped. Afterwards recorded_calls and campaign_snapshot read the results back from the
// same paths.
extern char** environ;

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened gives the same empty list as an empty one.
  if (!d) return names;
  while (struct dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
  }
  closedir(d);
  // readdir promises no order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string campaign_snapshot(const Campaign& c) {
  std::string all;
  for (const std::string& d : {c.dir, c.lamella_dir})
    for (const auto& name : list_dir(d)) all += name + "\n" + file_text(d + "/" + name) + "\n";
  return all;
}

PointData smooth_point(int n, double noise) {
  PointData p;
  p.n = n;
  // Samples count from 1, so n + 1 elements are needed; n = 0 leaves just the unused index 0.
  p.vx.assign(n + 1, 0.0);
  p.vy = p.vz = p.corx = p.cory = p.corz = p.vx;
  unsigned state = 2024u;
  for (int i = 1; i <= n; i++) {
    p.vx[i] = 25.0 + 2.0 * sin(2.0 * M_PI * i / 150.0);
    p.vy[i] = 1.5 + 3.0 * sin(2.0 * M_PI * i / 100.0);
    if (noise > 0.0) {
      // The fixed seed and the unsigned wrap-around give the same noise in each run.
      state = state * 1664525u + 1013904223u;
      // The shift leaves 24 bits and 16777216 is 2^24, so the factor lies in [-1, 1): 0 gives -1,
      // 8388608 gives 0.
      p.vy[i] += noise * (2.0 * ((state >> 8) / 16777216.0) - 1.0);
    }
    p.vz[i] = -0.5 + 1.0 * cos(2.0 * M_PI * i / 120.0);
    // The files hold six decimals: keep exactly the values a reader gets back.
    for (double* v : {&p.vx[i], &p.vy[i], &p.vz[i]}) {
      char text[64];
      snprintf(text, sizeof text, "%lf", *v);
      *v = strtod(text, nullptr);
    }
    p.corx[i] = p.cory[i] = p.corz[i] = 90.0;
  }
  return p;
}

Campaign make_campaign(const std::string& name, int point, int component) {
  Campaign c;
  c.root = testsupport::make_temp_dir("spiko_test_");
  if (c.root.empty()) abort();
  c.dir = c.root + "/" + name;
  c.lamella_dir = c.dir + "/0_00";
  c.base = c.lamella_dir + "/" + std::to_string(point);
  c.rec = c.root + "/rec";
  c.bin = c.root + "/bin";
  // Parents come first, as mkdir creates one level only. The recorder folder c.rec is named but
  // not created here.
  mkdir(c.dir.c_str(), 0755);
  mkdir(c.lamella_dir.c_str(), 0755);
  mkdir(c.bin.c_str(), 0755);
  std::string recorder = std::string(KAVO_TOOLS_DIR) + "/gnuplot-recorder";
  // "$@" passes arguments with blanks unsplit, and exec makes the recorder's exit status that of
  // gnuplot.
  write_file(c.bin + "/gnuplot", "#!/bin/sh\nexec sh '" + recorder + "' \"$@\"\n");
  chmod((c.bin + "/gnuplot").c_str(), 0755);
  char line[64];
  snprintf(line, sizeof line, "0_00\t%d\t%d\n", point, component);
  write_file(c.dir + "/SPIKOdaten.txt", line);
  return c;
}

std::string velocity_text(const PointData& p, bool with_header) {
  std::string s = with_header ? "Zeit Status Nr Vx Vy Vz\n" : "";
  char line[256];
  for (int i = 1; i <= p.n; i++) {
    // Time stamps start at 0.02 in steps of 0.04, so sample 11 is written as 0.42.
    snprintf(line, sizeof line, "%.2lf\t0\t0\t%lf\t%lf\t%lf\n", 0.02 + 0.04 * (i - 1), p.vx[i], p.vy[i],
             p.vz[i]);
    s += line;
  }
  return s;
}

std::string correlation_text(const PointData& p) {
  // The header is unconditional, which puts sample i on line i + 1.
  std::string s = "Zeit Status Nr Cx Cy Cz\n";
  char line[256];
  for (int i = 1; i <= p.n; i++) {
    snprintf(line, sizeof line, "0\t0\t0\t%lf\t%lf\t%lf\n", p.corx[i], p.cory[i], p.corz[i]);
    s += line;
  }
  return s;
}

void write_point(const Campaign& c, const PointData& p, bool with_header) {
  write_file(c.base + ".vel", velocity_text(p, with_header));
  write_file(c.base + ".cor", correlation_text(p));
}

int run_argv(const std::vector<std::string>& argv, const Campaign& c, std::string* out,
             std::string* err, const std::vector<std::string>& extra_env) {
  testsupport::ChildRun how;
  how.argv = argv;
  how.unset.push_back("PATH");
  for (char** e = environ; *e; e++) {
    // Recorder settings inherited from the caller's shell would otherwise leak into the test;
    // strcspn cuts the entry down to its name.
    if (strncmp(*e, "GNUPLOT_RECORD_", 15) == 0) how.unset.emplace_back(*e, strcspn(*e, "="));
  }
  const char* path = getenv("PATH");
  bool own_path = false;
  for (const auto& e : extra_env) own_path = own_path || e.compare(0, 5, "PATH=") == 0;
  if (!own_path) how.env.push_back("PATH=" + c.bin + ":" + (path ? path : "/usr/bin:/bin"));
  how.env.push_back("GNUPLOT_RECORD_DIR=" + c.rec);
  how.env.push_back("GNUPLOT_RECORD_DATA=1");
  for (const auto& e : extra_env) how.env.push_back(e);
  const testsupport::ChildResult r = testsupport::run_child(how);
  // Returns before *err and *out are assigned, so they keep their former contents.
  if (!r.started) return -1;
  if (err) *err = r.err;
  if (out) *out = r.out;
  return r.exit_code;
}

int run_program(const std::string& program, const std::string& arg, const Campaign& c,
                std::string* err, const std::vector<std::string>& extra_env) {
  return run_argv({program, arg}, c, nullptr, err, extra_env);
}

std::vector<std::string> recorded_calls(const Campaign& c) {
  return testsupport::lines_of(file_text(c.rec + "/calls.log"));
}
