// The analysis programs as commands: arguments, exit status and the one-line failure message,
// and the chain velmean -> PMV -> bedgrid on a campaign whose paths hold blanks and shell
// characters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fixture.hpp"

using fixture::data_lines;
using fixture::num;
using fixture::run;
using fixture::TempDir;
using fixture::write_file;

namespace {

std::string bin(const std::string& name) { return std::string(ANALYSIS_BIN_DIR) + "/" + name; }

TEST(Commands, FailuresGiveOneLineAndStatus) {
  TempDir tmp;
  const std::string none = tmp.path + "/none";
  const std::string empty = tmp.path + "/empty";
  mkdir(empty.c_str(), 0755);
  const std::string bad = tmp.path + "/bad";
  mkdir(bad.c_str(), 0755);
  mkdir((bad + "/0_00").c_str(), 0755);
  write_file(bad + "/0_00/1.mp", "0.02 0.0 15 1 2 3\nZu viele grosse Luecken => Geloescht!\n");
  const std::string good = tmp.path + "/good";
  mkdir(good.c_str(), 0755);
  fixture::write_mp(good, "0_50", 1, 0.05, 10.0, 20, 0.04, [](int i, double, double v[3]) {
    v[0] = 30 + i % 3, v[1] = 1, v[2] = 0;
  });
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string err;  // whole standard error, or only its start when it ends in "*"
  };
  const std::string badline = bad + "/0_00/1.mp line 2: expected six numbers (time, lamella, height, vx, vy, vz)";
  const Case cases[] = {
      {"velmean", {none}, 1, "velmean: campaign directory " + none + " does not exist\n"},
      {"velmean", {empty}, 1, "velmean: no .mp files in campaign directory " + empty + "\n"},
      {"velmean", {bad}, 1, "velmean: " + badline + "\n"},
      {"PMV", {none, tmp.path + "/t"}, 1, "PMV: cannot open " + none + "/Punktmittel: No such file or directory\n"},
      {"turbint", {none, tmp.path + "/t", none}, 1, "turbint: campaign directory " + none + " does not exist\n"},
      {"turbint", {good, tmp.path + "/t", none}, 1, "turbint: neither " + none + " nor " + none + ".pmv exists\n"},
      {"tscale", {empty, tmp.path + "/t", "0"}, 1, "tscale: no .mp files in campaign directory " + empty + "\n"},
      {"tscale", {bad, tmp.path + "/t", "1"}, 1, "tscale: " + badline + "\n"},
      {"tscale", {good, none + "/t", "0"}, 1, "tscale: cannot create " + none + "/t.tz: No such file or directory\n"},
      {"eddysize", {none, none, tmp.path + "/t"}, 1, "eddysize: neither " + none + " nor " + none + ".pmv exists\n"},
      {"shearxyz", {none, tmp.path + "/t", "1"}, 1, "shearxyz: campaign directory " + none + " does not exist\n"},
      {"shearxyz", {bad, tmp.path + "/t", "0"}, 1, "shearxyz: " + badline + "\n"},
      {"shearxr", {empty, tmp.path + "/t"}, 1, "shearxr: no .mp files in campaign directory " + empty + "\n"},
      {"bedgrid", {none + ".pmv", none, tmp.path + "/t", none, "0.010000", "0", "1"}, 1,
       "bedgrid: cannot open " + none + ".pmv: No such file or directory\n"},
      // Wrong command lines.
      {"velmean", {}, 2, "velmean: wrong number of arguments; usage: velmean CAMPAIGN\n"},
      {"PMV", {good}, 2, "PMV: wrong number of arguments; usage: PMV CAMPAIGN TARGET\n"},
      {"shearxr", {good, "a", "b"}, 2, "shearxr: wrong number of arguments*"},
      {"tscale", {good, tmp.path + "/t", "2"}, 2, "tscale: the flag must be 0 or 1; usage: tscale CAMPAIGN TARGET 0|1\n"},
      {"shearxyz", {good, tmp.path + "/t", "yes"}, 2, "shearxyz: the flag must be 0 or 1*"},
      {"bedgrid", {"r", "g", "t", "b", "1,5", "0", "0"}, 2, "bedgrid: the factor must be a number*"},
      {"bedgrid", {"r", "g", "t", "b", "1.0", "3", "0"}, 2, "bedgrid: the reference must be 0, 1 or 2*"},
      {"bedgrid", {"r", "g", "t", "b", "1.0", "0", ""}, 2, "bedgrid: extra must be 0 or 1*"},
      // Success is silent.
      {"velmean", {good}, 0, ""},
      {"shearxr", {good, tmp.path + "/t"}, 0, ""},
  };
  for (const Case& c : cases) {
    fixture::RunResult r = run(bin(c.program), c.args);
    std::string what = c.program + " " + (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    if (!c.err.empty() && c.err.back() == '*') {
      EXPECT_EQ(r.err.substr(0, c.err.size() - 1), c.err.substr(0, c.err.size() - 1)) << what;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what;
    } else {
      EXPECT_EQ(r.err, c.err) << what;
    }
  }
}

TEST(Commands, ChainVelmeanPmvBedgrid) {
  TempDir tmp;
  // Blanks, quotes and shell characters in the paths must reach the programs unchanged.
  const std::string campaign = tmp.path + "/Nebel/adv/010203_1 $(x);'a'";
  const std::string eval = tmp.path + "/Auswertung dir";
  for (const std::string& d : {tmp.path + "/Nebel", tmp.path + "/Nebel/adv", campaign, eval}) {
    mkdir(d.c_str(), 0755);
  }
  // Two verticals, two points each; vx grows with height, vy and vz are constant.
  struct P {
    const char* lamella;
    int m;
    double y, z, vx;
  };
  const P points[] = {{"0_40", 1, 0.04, 4.0, 20.0}, {"0_40", 2, 0.04, 14.0, 30.0},
                      {"1_20", 1, 0.12, 6.0, 25.0}, {"1_20", 2, 0.12, 16.0, 35.0}};
  for (const P& p : points) {
    double vx = p.vx;
    fixture::write_mp(campaign, p.lamella, p.m, p.y, p.z, 200, 0.04, [vx](int i, double, double v[3]) {
      v[0] = vx + (i % 2 == 0 ? 2.0 : -2.0);
      v[1] = -3.0;
      v[2] = 1.0;
    });
  }
  write_file(tmp.path + "/Nebelprof1.txt", "# Nebel, Profil 1\n12.40\n0.0 12.30\n1.0 11.60\n2.0 11.70\n3.0 12.50\n");
  // Water surface 12.40 - 0.50 = 11.90 m HN; tape zero 0.2 m from VP.
  write_file(campaign + "/Grunddaten.txt", campaign + "\t0.500000\t0.200000\t0.000000\t0.000000\t7.000000\n");

  ASSERT_EQ(run(bin("velmean"), {campaign}).status, 0);
  const std::string target = eval + "/010203_1";
  ASSERT_EQ(run(bin("PMV"), {campaign, target}).status, 0);
  fixture::RunResult r = run(bin("bedgrid"), {target + ".pmv", tmp.path + "/Nebelprof1.txt", target,
                                              campaign + "/Grunddaten.txt", "0.010000", "2", "1"});
  ASSERT_EQ(r.status, 0) << r.err;

  // Left water edge: 0 + (11.90 - 12.30)/(11.60 - 12.30) · 1.0 = 0.5714286.
  // Stations 0.6 (0_40) and 1.4 (1_20); bed 12.30 - 0.7·0.6 = 11.88 and 11.60 + 0.1·0.4 = 11.64.
  const double left = 0.4 / 0.7;
  auto rel = data_lines(target + "_rel.dat");
  auto abs = data_lines(target + "_abs.dat");
  ASSERT_EQ(rel.size(), 4u);
  ASSERT_EQ(abs.size(), 4u);
  const double xrel[4] = {0.6 - left, 0.6 - left, 1.4 - left, 1.4 - left};
  const double habs[4] = {11.88 + 0.04, 11.88 + 0.14, 11.64 + 0.06, 11.64 + 0.16};
  const double xabs[4] = {0.4, 0.4, 1.2, 1.2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(num(rel[i][0]), xrel[i], 1e-6) << i;
    EXPECT_NEAR(num(rel[i][1]), points[i].z / 100.0, 1e-6) << i;
    EXPECT_NEAR(num(abs[i][0]), xabs[i], 1e-6) << i;
    EXPECT_NEAR(num(abs[i][1]), habs[i], 1e-6) << i;
    EXPECT_NEAR(num(rel[i][2]), points[i].vx / 100.0, 1e-9) << "mean vx in m/s";
    EXPECT_NEAR(num(rel[i][3]), -0.03, 1e-9);
    EXPECT_NEAR(num(rel[i][5]), std::sqrt(points[i].vx * points[i].vx + 10.0) / 100.0, 1e-9);
  }
  auto vec = data_lines(target + "_abs.vec");
  ASSERT_EQ(vec.size(), 4u);
  EXPECT_NEAR(num(vec[3][2]), -0.03, 1e-9);
  EXPECT_NEAR(num(vec[3][3]), 0.01, 1e-9);
  // Outline: from the left edge along the bed (stations 1.0, 2.0) to the right edge
  // 2 + 0.2/0.8 = 2.25, back along the surface: 4 + 2 + closing vertex.
  std::string bln = fixture::read_file(target + "_abs.bln");
  EXPECT_EQ(bln,
            "7,0\n"
            "0.371429,11.900000\n0.800000,11.600000\n1.800000,11.700000\n2.050000,11.900000\n"
            "1.800000,11.900000\n0.800000,11.900000\n0.371429,11.900000\n");
}

}  // namespace
