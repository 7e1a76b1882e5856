// Small synthetic campaigns for the tests: a temporary directory with lamella directories and
// ".mp" files written in the layout the heights program uses.
#pragma once

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fixture {

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/analysisXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path + "'";
    if (std::system(cmd.c_str()) != 0) std::perror("rm");
  }
};

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline bool exists(const std::string& path) {
  struct stat sb;
  return stat(path.c_str(), &sb) == 0;
}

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

// Runs program with the arguments (no shell); standard error is captured.
inline RunResult run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "") {
  char errpath[] = "/tmp/analysis-errXXXXXX";
  int fd = mkstemp(errpath);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd, 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", 0, 0);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  RunResult r{-1, ""};
  if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  close(fd);
  r.err = read_file(errpath);
  unlink(errpath);
  return r;
}

}  // namespace fixture
