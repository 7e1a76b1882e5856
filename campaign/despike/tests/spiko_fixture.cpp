// Synthetic campaigns for the despiker tests: file helpers, smooth synthetic points and their
// velocity and correlation files, and the start of a despiker binary with the gnuplot recorder
// first on PATH, its output and the plot calls it recorded.
#include "spiko_fixture.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (struct dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

void remove_tree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    for (const auto& n : list_dir(path)) remove_tree(path + "/" + n);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

PointData smooth_point(int n, double noise) {
  PointData p;
  p.n = n;
  p.vx.assign(n + 1, 0.0);
  p.vy = p.vz = p.corx = p.cory = p.corz = p.vx;
  unsigned state = 2024u;
  for (int i = 1; i <= n; i++) {
    p.vx[i] = 25.0 + 2.0 * sin(2.0 * M_PI * i / 150.0);
    p.vy[i] = 1.5 + 3.0 * sin(2.0 * M_PI * i / 100.0);
    if (noise > 0.0) {
      state = state * 1664525u + 1013904223u;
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
  const char* tmp = getenv("TMPDIR");
  std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/spiko_test_XXXXXX";
  std::vector<char> buf(t.begin(), t.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) abort();
  c.root = buf.data();
  c.dir = c.root + "/" + name;
  c.lamella_dir = c.dir + "/0_00";
  c.base = c.lamella_dir + "/" + std::to_string(point);
  c.rec = c.root + "/rec";
  c.bin = c.root + "/bin";
  mkdir(c.dir.c_str(), 0755);
  mkdir(c.lamella_dir.c_str(), 0755);
  mkdir(c.bin.c_str(), 0755);
  std::string recorder = std::string(KAVO_TOOLS_DIR) + "/gnuplot-recorder";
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
    snprintf(line, sizeof line, "%.2lf\t0\t0\t%lf\t%lf\t%lf\n", 0.02 + 0.04 * (i - 1), p.vx[i], p.vy[i],
             p.vz[i]);
    s += line;
  }
  return s;
}

std::string correlation_text(const PointData& p) {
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
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    if (strncmp(*e, "PATH=", 5) && strncmp(*e, "GNUPLOT_RECORD_", 15)) env.push_back(*e);
  }
  const char* path = getenv("PATH");
  bool own_path = false;
  for (const auto& e : extra_env) own_path = own_path || e.compare(0, 5, "PATH=") == 0;
  if (!own_path) env.push_back("PATH=" + c.bin + ":" + (path ? path : "/usr/bin:/bin"));
  env.push_back("GNUPLOT_RECORD_DIR=" + c.rec);
  env.push_back("GNUPLOT_RECORD_DATA=1");
  for (const auto& e : extra_env) env.push_back(e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string err_path = c.root + "/stderr.txt";
  std::string out_path = c.root + "/stdout.txt";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = argv;
  std::vector<char*> av;
  for (auto& a : args) av.push_back(a.data());
  av.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, args[0].c_str(), &fa, nullptr, av.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status;
  if (waitpid(pid, &status, 0) < 0) return -1;
  if (err) *err = read_file(err_path);
  if (out) *out = read_file(out_path);
  unlink(err_path.c_str());
  unlink(out_path.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_program(const std::string& program, const std::string& arg, const Campaign& c,
                std::string* err, const std::vector<std::string>& extra_env) {
  return run_argv({program, arg}, c, nullptr, err, extra_env);
}

std::vector<std::string> recorded_calls(const Campaign& c) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(c.rec + "/calls.log"));
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

std::string first_difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  size_t line = 1, start = 0, k = 0;
  while (k < got.size() && k < want.size() && got[k] == want[k]) {
    if (got[k] == '\n') {
      line++;
      start = k + 1;
    }
    k++;
  }
  auto line_at = [&](const std::string& t) { return t.substr(start, t.find('\n', start) - start); };
  std::string ruler;
  for (size_t c = 1; c <= std::max(line_at(got).size(), line_at(want).size()); c++)
    ruler += c % 10 == 0 ? char('0' + c / 10 % 10) : '.';
  return "line " + std::to_string(line) + "\n  got:  [" + line_at(got) + "]\n  want: [" + line_at(want) +
         "]\n         " + ruler;
}
