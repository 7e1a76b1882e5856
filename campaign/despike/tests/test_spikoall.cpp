// Tests of the campaign despiker through the real program: results against the single-point
// despiker run component by component, the quality table, the protocol on standard output,
// parallel runs, refused points and campaigns, the command line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "spikoall.hpp"
#include "spiko_fixture.hpp"

namespace {

const char* const MARKER = "Mehr als 10 % interpoliert\n";

void write_split(const std::string& dir, const std::string& lamella, int point, const PointData& p) {
  std::string lam = dir + "/" + lamella;
  mkdir(lam.c_str(), 0755);
  std::string base = lam + "/" + std::to_string(point);
  write_file(base + ".vel", velocity_text(p, true));
  write_file(base + ".cor", correlation_text(p));
}

// Low x correlations on samples [from, to] flag them in every component.
PointData with_low_cor(PointData p, int from, int to) {
  for (int i = from; i <= to; i++) p.corx[i] = 10.0;
  return p;
}

// Noise and velocity spikes of different sizes in all three components.
PointData spiky_point(int n, unsigned seed) {
  PointData p = smooth_point(n, 0.3);
  unsigned state = seed;
  for (int k = 0; k < 12; k++) {
    state = state * 1664525u + 1013904223u;
    int i = 5 + static_cast<int>((state >> 8) % static_cast<unsigned>(n - 10));
    double size = 6.0 + (state >> 28);
    std::vector<double>* comp[] = {&p.vx, &p.vy, &p.vz};
    (*comp[k % 3])[i] += (k % 2 ? size : -size);
  }
  return p;
}

// Every file below `dir`, with its path relative to `dir` and its content, in name order.
std::string tree_text(const std::string& dir, const std::string& rel = "") {
  std::string all;
  for (const auto& name : list_dir(dir + rel)) {
    std::string path = rel + "/" + name;
    struct stat st;
    lstat((dir + path).c_str(), &st);
    if (S_ISDIR(st.st_mode))
      all += tree_text(dir, path);
    else if (S_ISLNK(st.st_mode))
      all += path + " -> link\n";
    else
      all += path + "\n" + file_text(dir + path) + "\n";
  }
  return all;
}

class Spikoall : public testing::Test {
 protected:
  void SetUp() override { c = make_campaign("camp", 1, 1); }
  void TearDown() override { remove_tree(c.root); }

  // spikoall with `args` after the campaign directory `dir`.
  int spikoall(const std::string& dir, std::vector<std::string> args, std::string* out,
               std::string* err) {
    std::vector<std::string> argv{SPIKOALL_BIN, dir};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_argv(argv, c, out, err);
  }

  // The single-point despiker on each component of one point in turn, with the marker line
  // decided once: a marker written by one component is taken back before the next component
  // runs (so that run is not skipped) and set at the end when any component wrote one.
  void spiko_sequence(const std::string& dir, const std::string& lamella, int point,
                      const std::vector<int>& components) {
    std::string vel = dir + "/" + lamella + "/" + std::to_string(point) + ".vel";
    if (file_text(vel).rfind(MARKER, 0) == 0) return;  // skipped as a whole
    bool marked = false;
    for (int comp : components) {
      write_file(dir + "/SPIKOdaten.txt", lamella + " " + std::to_string(point) + " " +
                                              std::to_string(comp) + "\n");
      std::string err;
      ASSERT_EQ(run_program(SPIKO_BIN, dir, c, &err), 0) << err;
      std::string text = file_text(vel);
      if (text.rfind(MARKER, 0) == 0) {
        marked = true;
        text = "\n" + text.substr(strlen(MARKER));
        write_file(vel, text);
      }
      if (text.find("Zu viele grosse Luecken => Geloescht!") != std::string::npos) break;
    }
    if (marked) write_file(vel, MARKER + file_text(vel).substr(1));
  }

  Campaign c;
};

// A campaign whose points show every outcome of the table.
void outcome_campaign(const std::string& dir) {
  write_split(dir, "0_00", 1, smooth_point(600));
  PointData two = smooth_point(600);
  two = with_low_cor(with_low_cor(two, 50, 51), 200, 200);
  write_split(dir, "0_00", 2, two);
  write_split(dir, "0_00", 3, with_low_cor(smooth_point(600), 100, 111));
  // A large gap at 250..289: x drops samples 1..290; y then reads 310 samples whose correlation
  // lines are those of samples 1..310, so the same 40 samples are flagged in y (12.9 %, marked)
  // and cut off after sample 249; z reads 249 clean samples.
  write_split(dir, "1_05", 4, with_low_cor(smooth_point(600), 250, 289));
  // A large gap before n/2 followed by a filled one: the range is the whole series again.
  write_split(dir, "1_05", 5, with_low_cor(with_low_cor(smooth_point(600), 100, 139), 400, 400));
  write_split(dir, "12_30", 6, with_low_cor(with_low_cor(smooth_point(600), 100, 129), 400, 429));
  write_split(dir, "2_00", 7, smooth_point(100));
  write_file(dir + "/2_00/7.vel", MARKER + velocity_text(smooth_point(100), false));
  write_split(dir, "2_00", 8, smooth_point(100));
  unlink((dir + "/2_00/8.cor").c_str());
}

TEST_F(Spikoall, QualityTableRowsAndProtocol) {
  outcome_campaign(c.dir);
  std::string out, err;
  EXPECT_EQ(spikoall(c.dir, {"-j", "3"}, &out, &err), 1);
  EXPECT_EQ(file_text(c.dir + "/spikoall.csv"),
            "lamella,point,component,samples,flagged_percent,spline_fills,line_fills,large_gaps,first,last,result\n"
            "0_00,1,x,600,0.00,0,0,0,1,600,cleaned\n"
            "0_00,1,y,600,0.00,0,0,0,1,600,cleaned\n"
            "0_00,1,z,600,0.00,0,0,0,1,600,cleaned\n"
            "0_00,2,x,600,0.50,2,0,0,1,600,cleaned\n"
            "0_00,2,y,600,0.50,2,0,0,1,600,cleaned\n"
            "0_00,2,z,600,0.50,2,0,0,1,600,cleaned\n"
            "0_00,3,x,600,2.00,0,1,0,1,600,cleaned\n"
            "0_00,3,y,600,2.00,0,1,0,1,600,cleaned\n"
            "0_00,3,z,600,2.00,0,1,0,1,600,cleaned\n"
            "1_05,4,x,600,6.67,0,0,1,291,600,cleaned\n"
            "1_05,4,y,310,12.90,0,0,1,1,249,marked\n"
            "1_05,4,z,249,0.00,0,0,0,1,249,cleaned\n"
            "1_05,5,x,600,6.83,1,0,1,1,600,cleaned-with-gap\n"
            "1_05,5,y,600,6.83,1,0,1,1,600,cleaned-with-gap\n"
            "1_05,5,z,600,6.83,1,0,1,1,600,cleaned-with-gap\n"
            "2_00,7,x,,,,,,,,skipped\n"
            "2_00,7,y,,,,,,,,skipped\n"
            "2_00,7,z,,,,,,,,skipped\n"
            "2_00,8,x,,,,,,,,error\n"
            "2_00,8,y,,,,,,,,error\n"
            "2_00,8,z,,,,,,,,error\n"
            "12_30,6,x,600,10.00,0,0,2,1,399,deleted\n"
            "12_30,6,y,,,,,,,,deleted\n"
            "12_30,6,z,,,,,,,,deleted\n");
  // Standard output: the count, then one line per finished point, nothing else.
  std::istringstream lines(out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "points 8");
  std::set<std::string> points;
  int k = 0;
  while (std::getline(lines, line)) {
    k++;
    std::string prefix = "done " + std::to_string(k) + "/8 ";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    points.insert(line.substr(prefix.size()));
  }
  EXPECT_EQ(k, 8);
  EXPECT_EQ(points, (std::set<std::string>{"0_00 1", "0_00 2", "0_00 3", "1_05 4", "1_05 5",
                                           "2_00 7", "2_00 8", "12_30 6"}));
  // Errors and skipped points are named on standard error; no progress bar off a terminal.
  EXPECT_NE(err.find("spikoall: Datei kann nicht gelesen werden: " + c.dir + "/2_00/8.cor\n"),
            std::string::npos) << err;
  EXPECT_NE(err.find("spikoall: schon markiert, uebersprungen: " + c.dir + "/2_00/7.vel\n"),
            std::string::npos) << err;
  EXPECT_EQ(err.find('\r'), std::string::npos);
  EXPECT_EQ(file_text(c.dir + "/12_30/6.vel"), std::string(MARKER) + "Zu viele grosse Luecken => Geloescht!\n");
  EXPECT_EQ(file_text(c.dir + "/1_05/4.vel").rfind(MARKER, 0), 0u);  // marked by y, z still done
}

// The same campaign despiked by spikoall and by the single-point program run component by
// component: every file byte for byte the same (raw copies included), in the default order and
// in another one.
TEST_F(Spikoall, EqualsTheSinglePointDespikerComponentByComponent) {
  struct Case {
    std::vector<std::string> args;
    std::vector<int> components;
  } cases[] = {{{}, {1, 2, 3}}, {{"--components", "zx"}, {3, 1}}, {{"--components=y"}, {2}}};
  for (const auto& k : cases) {
    std::string ref = c.root + "/ref", all = c.root + "/all";
    for (const std::string& d : {ref, all}) {
      remove_tree(d);
      mkdir(d.c_str(), 0755);
      outcome_campaign(d);
      unlink((d + "/2_00/8.vel").c_str());  // the single-point program refuses that point
      write_split(d, "3_41", 1, spiky_point(3000, 11));
      write_split(d, "3_41", 2, spiky_point(3000, 12));
      write_split(d, "3_41", 3, with_low_cor(spiky_point(3000, 13), 2000, 2040));
    }
    for (const auto& [lamella, point] : std::vector<std::pair<std::string, int>>{
             {"0_00", 1}, {"0_00", 2}, {"0_00", 3}, {"1_05", 4}, {"1_05", 5}, {"2_00", 7},
             {"3_41", 1}, {"3_41", 2}, {"3_41", 3}, {"12_30", 6}})
      spiko_sequence(ref, lamella, point, k.components);
    unlink((ref + "/SPIKOdaten.txt").c_str());
    std::string out, err;
    ASSERT_EQ(spikoall(all, k.args, &out, &err), 0) << err;
    unlink((all + "/spikoall.csv").c_str());
    EXPECT_EQ(golden_difference(tree_text(ref), tree_text(all)), "");
  }
}

TEST_F(Spikoall, ResultsDoNotDependOnTheNumberOfWorkers) {
  std::string results[3];
  const char* jobs[] = {"1", "8", "3"};
  for (int r = 0; r < 3; r++) {
    std::string dir = c.root + "/j" + jobs[r];
    mkdir(dir.c_str(), 0755);
    for (int p = 1; p <= 12; p++)
      write_split(dir, p % 2 ? "0_00" : "4_12", p, spiky_point(2000, 100 + p));
    std::string out, err;
    ASSERT_EQ(spikoall(dir, {"-j", jobs[r]}, &out, &err), 0) << err;
    results[r] = tree_text(dir);
  }
  EXPECT_EQ(golden_difference(results[0], results[1]), "");
  EXPECT_EQ(golden_difference(results[0], results[2]), "");
}

TEST_F(Spikoall, CampaignPathWithBlanksAndQuotes) {
  std::string odd = c.root + "/Mess kampagne 'A' \"B\" $(touch pwned)";
  std::string plain = c.root + "/plain";
  for (const std::string& d : {odd, plain}) {
    mkdir(d.c_str(), 0755);
    write_split(d, "0_00", 1, spiky_point(1000, 5));
    write_split(d, "0_00", 2, with_low_cor(spiky_point(1000, 6), 300, 315));
  }
  std::string out, err;
  ASSERT_EQ(spikoall(odd, {}, &out, &err), 0) << err;
  ASSERT_EQ(spikoall(plain, {}, &out, &err), 0) << err;
  EXPECT_EQ(golden_difference(tree_text(plain), tree_text(odd)), "");
  EXPECT_FALSE(file_exists(c.root + "/pwned"));
  EXPECT_FALSE(file_exists("pwned"));
}

TEST_F(Spikoall, RawCopyIsKeptOnceOverRepeatedRuns) {
  PointData p = spiky_point(1500, 9);
  write_split(c.dir, "0_00", 3, p);
  std::string raw = file_text(c.dir + "/0_00/3.vel");
  std::string out, err;
  ASSERT_EQ(spikoall(c.dir, {}, &out, &err), 0) << err;
  std::string first = file_text(c.dir + "/0_00/3.vel");
  ASSERT_NE(first, raw);
  EXPECT_EQ(file_text(c.dir + "/0_00/3.vel.orig"), raw);
  ASSERT_EQ(spikoall(c.dir, {}, &out, &err), 0) << err;
  EXPECT_EQ(file_text(c.dir + "/0_00/3.vel.orig"), raw);
  EXPECT_EQ(list_dir(c.dir + "/0_00"), (std::vector<std::string>{"3.cor", "3.vel", "3.vel.orig"}));
}

// Points that cannot be read or must not be rewritten, among readable ones: each is named on
// standard error and left byte for byte as it was, the others are done, status 1.
TEST_F(Spikoall, BrokenPointsAmongReadableOnes) {
  struct Broken {
    int point;
    std::function<void(const std::string& base)> make;
    std::string message;  // after "spikoall: "; the file follows
    std::string file;     // suffix of the file named
  } broken[] = {
      {2, [](const std::string& b) { unlink((b + ".cor").c_str()); },
       "Datei kann nicht gelesen werden: ", ".cor"},
      {3, [](const std::string& b) { unlink((b + ".vel").c_str()); symlink("nowhere", (b + ".vel").c_str()); },
       "Datei kann nicht gelesen werden: ", ".vel"},
      {4, [](const std::string& b) { write_file(b + ".vel", std::string("\x01\x02garbage\0\xff", 11)); },
       "Binaerdaten an Byte 1, keine Messwerte, nichts geaendert: ", ".vel"},
      {5, [](const std::string& b) { chmod((b + ".vel").c_str(), 0444); },
       "Datei ist schreibgeschuetzt, nichts geaendert: ", ".vel"},
      {6, [](const std::string& b) { write_file(b + ".vel.orig", ""); },
       "Rohdatenkopie ist keine regulaere, nicht leere Datei, nichts geaendert: ", ".vel.orig"},
      {7, [](const std::string& b) {
         std::string v = file_text(b + ".vel");
         v.replace(v.find("25.083751"), 9, "inf");
         write_file(b + ".vel", v);
       },
       "Messwert 1 ist nan oder unendlich, nichts geaendert: ", ".vel"},
      // Samples 3 (flagged) and 5 (flagged), 4 unflagged: the gap 3..3 has one support point.
      {8, [](const std::string& b) {
         PointData p = with_low_cor(with_low_cor(smooth_point(100), 3, 3), 5, 5);
         write_file(b + ".cor", correlation_text(p));
       },
       "Punkt abgebrochen (Status 1), nichts geaendert: ", ".vel"},
  };
  write_split(c.dir, "0_00", 1, spiky_point(800, 1));
  for (const auto& b : broken) {
    write_split(c.dir, "0_00", b.point, smooth_point(100));
    b.make(c.dir + "/0_00/" + std::to_string(b.point));
  }
  write_split(c.dir, "0_00", 9, spiky_point(800, 9));
  std::vector<std::string> before;
  for (int p = 2; p <= 8; p++) {
    std::string base = c.dir + "/0_00/" + std::to_string(p);
    before.push_back(file_text(base + ".vel") + "|" + file_text(base + ".cor") + "|" +
                     std::to_string(file_exists(base + ".vel.orig")));
  }
  std::string out, err;
  EXPECT_EQ(spikoall(c.dir, {"-j", "4"}, &out, &err), 1);
  for (const auto& b : broken) {
    SCOPED_TRACE(b.point);
    std::string base = c.dir + "/0_00/" + std::to_string(b.point);
    EXPECT_NE(err.find("spikoall: " + b.message + base + b.file + "\n"), std::string::npos) << err;
    EXPECT_EQ(file_text(base + ".vel") + "|" + file_text(base + ".cor") + "|" +
                  std::to_string(file_exists(base + ".vel.orig")),
              before[b.point - 2]);
    std::string rows = file_text(c.dir + "/spikoall.csv");
    for (const char* comp : {"x", "y", "z"})
      EXPECT_NE(rows.find("0_00," + std::to_string(b.point) + "," + comp + ",,,,,,,,error\n"),
                std::string::npos);
  }
  for (int p : {1, 9}) {
    std::string base = c.dir + "/0_00/" + std::to_string(p);
    EXPECT_TRUE(file_exists(base + ".vel.orig")) << p;
    EXPECT_NE(file_text(base + ".vel"), file_text(base + ".vel.orig")) << p;
  }
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 9);
}

// Standard error a terminal: the progress bar is drawn there unless --quiet; standard output
// carries the protocol only.
TEST_F(Spikoall, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
  for (int p = 1; p <= 3; p++) write_split(c.dir, "0_00", p, spiky_point(300, p));
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    std::string out_path = c.root + "/out.txt";
    std::vector<std::string> args{SPIKOALL_BIN, c.dir, "-j", "2"};
    if (quiet) args.push_back("--quiet");
    // Started by hand, not through the shared child run: standard error must be a terminal.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int tty = open(slave.c_str(), O_RDWR);
      int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(tty, 2);
      dup2(out, 1);
      std::vector<char*> av;
      for (auto& a : args) av.push_back(a.data());
      av.push_back(nullptr);
      execv(av[0], av.data());
      _exit(127);
    }
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string err;
    char buf[4096];
    fcntl(master, F_SETFL, O_NONBLOCK);
    ssize_t got;
    while ((got = read(master, buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(got));
    close(master);
    if (quiet) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find("\r[##############################] 3/3 Punkte"), std::string::npos) << err;
      EXPECT_NE(err.find("\r[------------------------------] 0/3 Punkte"), std::string::npos) << err;
    }
    std::string out = file_text(out_path);
    EXPECT_EQ(out.substr(0, 9), "points 3\n");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4);
  }
}

TEST_F(Spikoall, UnreadableLamellaAmongReadableOnes) {
  write_split(c.dir, "0_00", 1, spiky_point(500, 1));
  write_split(c.dir, "6_00", 1, spiky_point(500, 2));
  ASSERT_EQ(symlink("gone", (c.dir + "/3_00").c_str()), 0);  // a lamella that cannot be opened
  write_file(c.dir + "/4_00", "a plain file of that name is no lamella\n");
  std::string out, err;
  EXPECT_EQ(spikoall(c.dir, {}, &out, &err), 1);
  EXPECT_EQ(err, "spikoall: Lamellenverzeichnis kann nicht gelesen werden: " + c.dir + "/3_00\n");
  EXPECT_EQ(out.substr(0, out.find('\n')), "points 2");
  EXPECT_TRUE(file_exists(c.dir + "/0_00/1.vel.orig"));
  EXPECT_TRUE(file_exists(c.dir + "/6_00/1.vel.orig"));
}

TEST_F(Spikoall, CampaignsThatAreRefusedAsAWhole) {
  std::string mixed = c.root + "/mixed", split = c.root + "/mixed2";
  for (const std::string& d : {mixed, split}) mkdir(d.c_str(), 0755);
  write_split(mixed, "0_00", 1, smooth_point(100));
  write_file(mixed + "/0_00/2_Probe_1_(A820).vel", "\n");
  write_split(split, "0_00", 1, smooth_point(100));
  mkdir((split + "/0_01").c_str(), 0755);
  write_file(split + "/0_01/2_Probe_1_(A820).vel", "\n");
  write_file(c.root + "/file", "");
  struct Case {
    std::string dir, message;
  } cases[] = {
      {mixed, "spikoall: Lamelle enthaelt Punktdateien (N.vel) und Sondendateien "
              "(N_Probe_1_(A820).vel), nichts geaendert: " + mixed + "/0_00\n"},
      {split, "spikoall: Kampagne enthaelt Punktdateien und Sondendateien (" + split + "/0_00 und " +
                  split + "/0_01), nichts geaendert: " + split + "\n"},
      {c.root + "/none", "spikoall: Kampagnenverzeichnis nicht gefunden: " + c.root + "/none\n"},
      {c.root + "/file", "spikoall: Kampagnenverzeichnis ist kein Verzeichnis: " + c.root + "/file\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.dir);
    std::string before = tree_text(k.dir);
    std::string out, err;
    EXPECT_EQ(spikoall(k.dir, {}, &out, &err), 1);
    EXPECT_EQ(err, k.message);
    EXPECT_EQ(out, "");
    EXPECT_EQ(tree_text(k.dir), before);
  }
}

TEST_F(Spikoall, WalkFindsLamellaeAndPointsInNumericOrder) {
  for (const char* lam : {"10_00", "2_19", "2_05", "0_00", "01_00", "2_5", "x_00", "3_001"})
    mkdir((c.dir + "/" + lam).c_str(), 0755);
  for (const char* f : {"/2_05/10.vel", "/2_05/9.vel", "/2_05/09.vel", "/2_05/9.vel.orig",
                        "/10_00/1.vel", "/2_19/3.vel", "/01_00/1.vel", "/2_5/1.vel", "/x_00/1.vel",
                        "/2_05/1.mp", "/0_00/1.cor"})
    write_file(c.dir + f, "");
  SpikoallWalk w;
  ASSERT_EQ(spikoall_walk(c.dir.c_str(), &w), 0);
  EXPECT_EQ(w.kind, SPIKOALL_SPLIT);
  std::vector<std::string> got;
  for (const auto& p : w.points) got.push_back(p.lamella + "/" + std::to_string(p.point));
  EXPECT_EQ(got, (std::vector<std::string>{"2_05/9", "2_05/10", "2_19/3", "10_00/1"}));
}

TEST_F(Spikoall, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;  // first line of standard error
  } cases[] = {
      {{}, 2, "spikoall: kein Kampagnenverzeichnis angegeben\n"},
      {{"a", "b"}, 2, "spikoall: mehr als ein Kampagnenverzeichnis: b\n"},
      {{"CAMP", "-j", "0"}, 2, "spikoall: -j braucht eine Zahl von 1 bis 4096: 0\n"},
      {{"CAMP", "-j"}, 2, "spikoall: -j braucht eine Zahl von 1 bis 4096\n"},
      {{"CAMP", "-j", "2x"}, 2, "spikoall: -j braucht eine Zahl von 1 bis 4096: 2x\n"},
      {{"CAMP", "--components", "xx"}, 2, "spikoall: --components braucht x, y und/oder z, jede einmal: xx\n"},
      {{"CAMP", "--components", "xa"}, 2, "spikoall: --components braucht x, y und/oder z, jede einmal: xa\n"},
      {{"CAMP", "--components", ""}, 2, "spikoall: --components braucht x, y und/oder z: \n"},
      {{"CAMP", "--passes", "-1"}, 2, "spikoall: --passes braucht eine Zahl von 1 bis 1000: -1\n"},
      {{"CAMP", "--plots"}, 2, "spikoall: --plots braucht einen Ordner\n"},
      {{"CAMP", "--fast"}, 2, "spikoall: unbekannte Option: --fast\n"},
      {{"CAMP", "-j4", "--quiet", "--passes=3", "--components", "zyx"}, 0, ""},
      {{"-j", "2", "--", "CAMP"}, 0, ""},
  };
  for (const auto& k : cases) {
    std::vector<std::string> argv{SPIKOALL_BIN};
    for (const auto& a : k.args) argv.push_back(a == "CAMP" ? c.dir : a);
    std::string out, err;
    EXPECT_EQ(run_argv(argv, c, &out, &err), k.status) << argv.size();
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), k.err_start);
    if (k.status == 2) {
      EXPECT_NE(err.find("Aufruf: spikoall KAMPAGNE [-j N] [--components xyz] [--passes K] [--plots ORDNER] [--quiet]\n"),
                std::string::npos);
      EXPECT_EQ(out, "");
    }
  }
  std::string out, err;
  EXPECT_EQ(run_argv({SPIKOALL_BIN, "--version"}, c, &out, &err), 0);
  EXPECT_EQ(out, "spikoall (kavo toolkit) 1.0.0\n");
  EXPECT_EQ(run_argv({SPIKOALL_BIN, "--help"}, c, &out, &err), 0);
  EXPECT_NE(out.find("points N"), std::string::npos);
  EXPECT_NE(out.find("done K/N LAMELLE PUNKT"), std::string::npos);
}

// The real gnuplot with the pngcairo terminal, no display: one PNG per point and component; an
// entry already under a picture's name (here a link to a raw file) is replaced, never written
// through; no private folder is left.
TEST_F(Spikoall, PlotsArePngFilesOfTheirOwnName) {
  if (system("gnuplot -e 'set terminal pngcairo' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no gnuplot with pngcairo";
  write_split(c.dir, "0_00", 1, spiky_point(500, 3));
  write_split(c.dir, "3_17", 2, with_low_cor(spiky_point(500, 4), 100, 104));
  std::string plots = c.root + "/bilder";
  mkdir(plots.c_str(), 0755);
  write_file(c.root + "/raw.orig", "raw\n");
  ASSERT_EQ(symlink((c.root + "/raw.orig").c_str(), (plots + "/3_17_2_y.png").c_str()), 0);
  std::vector<std::string> argv{SPIKOALL_BIN, c.dir, "--plots", plots};
  // The real gnuplot: the recorder folder comes last on PATH.
  std::vector<std::string> env{"PATH=/usr/bin:/bin"};
  std::string out, err;
  ASSERT_EQ(run_argv(argv, c, &out, &err, env), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(list_dir(plots), (std::vector<std::string>{"0_00_1_x.png", "0_00_1_y.png", "0_00_1_z.png",
                                                       "3_17_2_x.png", "3_17_2_y.png", "3_17_2_z.png"}));
  for (const auto& name : list_dir(plots)) {
    std::string png = file_text(plots + "/" + name);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    EXPECT_GT(png.size(), 5000u) << name;
  }
  EXPECT_EQ(file_text(c.root + "/raw.orig"), "raw\n");
}

TEST_F(Spikoall, FailedPlotIsStatusOneAfterThePointWasWritten) {
  write_split(c.dir, "0_00", 1, spiky_point(500, 3));
  std::string plots = c.root + "/bilder";
  std::string out, err;
  EXPECT_EQ(run_argv({SPIKOALL_BIN, c.dir, "--plots", plots}, c, &out, &err), 1);
  // The recorder draws nothing, so no picture appears.
  EXPECT_NE(err.find("spikoall: Plot kann nicht angelegt werden: " + plots + "/0_00_1_x.png\n"),
            std::string::npos) << err;
  EXPECT_TRUE(file_exists(c.dir + "/0_00/1.vel.orig"));
  EXPECT_NE(file_text(c.dir + "/0_00/1.vel"), file_text(c.dir + "/0_00/1.vel.orig"));
  EXPECT_EQ(list_dir(plots), std::vector<std::string>{});
}

// The hand-over between components relies on this being exactly the value read back from
// "%lf": checked against the C library's own formatting and reading, on ties of binary fractions
// (k / 128 has its seventh decimal at exactly 5), on values just beside ties, across magnitudes
// and signs, and on a million pseudo-random values.
TEST(SpikoallRound6, EqualsWritingAndReadingSixDecimals) {
  auto via_text = [](double x) {
    char text[512];
    snprintf(text, sizeof text, "%lf", x);
    return strtod(text, nullptr);
  };
  std::vector<double> xs = {0.0, -0.0, 1e-9, -1e-9, 4e-7, -4e-7, 5e-7, -5e-7, 6e-7, 0.0000015,
                            25.083751, -1.366025, 999999999.9999995, 1e9, -1e9, 1e12 + 0.3, 1e300,
                            123456.0000005, 0.1, 0.7, 2.675, -2.675};
  for (int k = -4096; k <= 4096; k++) {
    double tie = k / 128.0;
    xs.push_back(tie);
    xs.push_back(std::nextafter(tie, 1e300));
    xs.push_back(std::nextafter(tie, -1e300));
    xs.push_back(k / 1048576.0 + 3.0);
  }
  unsigned long long state = 88172645463325252ull;
  for (int k = 0; k < 1000000; k++) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double unit = (state >> 11) * (1.0 / 9007199254740992.0);
    double scale = std::pow(10.0, static_cast<int>(state % 14) - 4);  // 1e-4 .. 1e9
    xs.push_back((unit - 0.5) * 2.0 * scale);
  }
  int wrong = 0;
  for (double x : xs) {
    double want = via_text(x), got = spikoall_round6(x);
    if (std::memcmp(&want, &got, sizeof want) != 0 && wrong++ < 10)
      ADD_FAILURE() << std::hexfloat << x << ": got " << got << ", want " << want;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
