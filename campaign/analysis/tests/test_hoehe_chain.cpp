// The chain hoehe -> velmean -> PMV -> bedgrid on a synthetic campaign of probe velocity and
// control files. Needs the heights program in the same bin directory; without it the test
// reports itself skipped (exit status 77).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "fixture.hpp"

using fixture::bin;
using fixture::data_lines;
using fixture::num;
using fixture::run;
using fixture::TempDir;
using testsupport::write_file;

namespace {

// Velocity file lines "time int int vx vy vz" after a header line, and a control file whose
// line 26 gives the height above the bed in its fourth field.
void write_probe_point(const std::string& campaign, const std::string& lamella, int m, double z, double vx) {
  std::string dir = campaign + "/" + lamella;
  mkdir(dir.c_str(), 0755);
  std::string vel = "Zeit Nr Status vx vy vz\n";
  char line[128];
  for (int i = 0; i < 100; ++i) {
    snprintf(line, sizeof line, "%.2f %d %d %.3f %.3f %.3f\n", 0.04 * i, i + 1, 0, vx + (i % 2 ? -1.5 : 1.5), 2.0,
             -0.5);
    vel += line;
  }
  write_file(dir + "/" + std::to_string(m) + ".vel", vel);
  std::string ctl;
  for (int l = 1; l <= 28; ++l) {
    if (l == 26) {
      snprintf(line, sizeof line, "26 0.0 Abstand %.1f cm\n", z);
      ctl += line;
    } else {
      ctl += "Kontrollzeile " + std::to_string(l) + "\n";
    }
  }
  write_file(dir + "/" + std::to_string(m) + ".ctl", ctl);
}

TEST(HoeheChain, ProbeFilesToContourData) {
  TempDir tmp;
  const std::string campaign = tmp.path + "/Hellbach/adv/000000_I4";
  for (const std::string& d : {tmp.path + "/Hellbach", tmp.path + "/Hellbach/adv", campaign}) mkdir(d.c_str(), 0755);
  write_probe_point(campaign, "0_50", 1, 5.0, 20.0);
  write_probe_point(campaign, "0_50", 2, 15.0, 30.0);
  write_probe_point(campaign, "1_00", 1, 8.0, 26.0);
  write_file(campaign + "/Grunddaten.txt", campaign + "\t0.300000\t0.000000\t0.000000\t0.000000\t7.000000\n");
  // VP at 50.60 m HN, water surface at 50.30; flat bed at 50.00 between stations 0.2 and 1.8.
  write_file(tmp.path + "/Hellbachprof4.txt", "50.60\n0.0 50.60\n0.2 50.00\n1.8 50.00\n2.0 50.60\n");

  fixture::RunResult h = run(bin("hoehe"), {campaign});
  ASSERT_EQ(h.status, 0) << h.err;
  ASSERT_TRUE(fixture::target_exists(campaign + "/0_50/1.mp"));
  ASSERT_EQ(run(bin("velmean"), {campaign}).status, 0);
  auto means = data_lines(campaign + "/Punktmittel");
  ASSERT_EQ(means.size(), 3u);
  // Lamella numbers as the heights program writes them: "0." + j k l.
  EXPECT_NEAR(num(means[0][2]), 0.050, 1e-9);
  EXPECT_NEAR(num(means[2][2]), 0.100, 1e-9);
  EXPECT_NEAR(num(means[1][3]), 15.0, 1e-9);
  EXPECT_NEAR(num(means[1][4]), 30.0, 1e-9);
  EXPECT_EQ(means[0][7], "100");

  const std::string target = tmp.path + "/Mittel";
  ASSERT_EQ(run(bin("PMV"), {campaign, target}).status, 0);
  fixture::RunResult b = run(bin("bedgrid"), {target + ".pmv", tmp.path + "/Hellbachprof4.txt", target,
                                              campaign + "/Grunddaten.txt", "0.010000", "1", "0"});
  ASSERT_EQ(b.status, 0) << b.err;
  // Left water edge 0.2 · 0.3/0.6 = 0.1 from VP; tape zero at VP; bed 50.00 under every vertical.
  auto abs = data_lines(target + "_abs.dat");
  ASSERT_EQ(abs.size(), 3u);
  const double x[3] = {0.5, 0.5, 1.0}, h_abs[3] = {50.05, 50.15, 50.08}, vx[3] = {0.20, 0.30, 0.26};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(num(abs[i][0]), x[i], 1e-6) << i;
    EXPECT_NEAR(num(abs[i][1]), h_abs[i], 1e-6) << i;
    EXPECT_NEAR(num(abs[i][2]), vx[i], 1e-9) << i;
    EXPECT_NEAR(num(abs[i][3]), 0.02, 1e-9) << i;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (access((std::string(ANALYSIS_BIN_DIR) + "/hoehe").c_str(), X_OK) != 0) {
    std::printf("hoehe is not built in %s: chain test skipped\n", ANALYSIS_BIN_DIR);
    return 77;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
