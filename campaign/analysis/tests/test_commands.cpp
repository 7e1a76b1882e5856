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

using fixture::bin;
using fixture::data_lines;
using fixture::num;
using fixture::run;
using fixture::TempDir;
using testsupport::write_file;

namespace {

// Each row starts one program as its own process. Status 1 stands for a failure met in files or
// directories, status 2 for a command line refused as such, and 0 for success. The directories are
// shared by the rows, so the missing, empty, damaged and good campaigns are set up once.
TEST(Commands, FailuresGiveOneLineAndStatus) {
  TempDir tmp;
  const std::string none = tmp.path + "/none";
  // An existing directory without lamella directories, so that "no .mp files" can be told apart
  // from "does not exist".
  const std::string empty = tmp.path + "/empty";
  mkdir(empty.c_str(), 0755);
  const std::string bad = tmp.path + "/bad";
  mkdir(bad.c_str(), 0755);
  mkdir((bad + "/0_00").c_str(), 0755);
  write_file(bad + "/0_00/1.mp", "0.02 0.0 15 1 2 3\nZu viele grosse Luecken => Geloescht!\n");
  const std::string good = tmp.path + "/good";
  mkdir(good.c_str(), 0755);
  // Twenty samples with vx cycling through 30, 31, 32. This campaign must be valid, because the
  // rows using it test a bad target, a missing means file or a bad flag, and the last two rows
  // expect success.
  fixture::write_mp(good, "0_50", 1, 0.05, 10.0, 20, 0.04, [](int i, double, double v[3]) {
    v[0] = 30 + i % 3, v[1] = 1, v[2] = 0;
  });
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    // The star form serves messages whose usage text is not spelled out here.
    std::string err;  // whole standard error, or only its start when it ends in "*"
  };
  // velmean, tscale and shearxyz must report the damaged line with the same words after their own
  // name, so the text is built once.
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
    // The row that runs velmean without arguments has an empty list, so args[0] may be read only
    // after this check.
    std::string what = c.program + " " + (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    // back() on an empty string is undefined, hence the emptiness test first. An empty expectation
    // falls to the exact comparison below, which makes any output of a successful run a failure.
    if (!c.err.empty() && c.err.back() == '*') {
      EXPECT_EQ(r.err.substr(0, c.err.size() - 1), c.err.substr(0, c.err.size() - 1)) << what;
      // A prefix match says nothing about the rest of the output, so the single line end is
      // counted here. The exact branch needs no count because its expected text includes the line
      // end.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what;
    } else {
      EXPECT_EQ(r.err, c.err) << what;
    }
  }
}

// velmean leaves Punktmittel in the campaign directory, PMV turns it into target.pmv, and bedgrid
// places those means in the cross-section. Each status is asserted at once, since the next program
// reads what the one before it wrote.
TEST(Commands, ChainVelmeanPmvBedgrid) {
  TempDir tmp;
  // Blanks, quotes and shell characters in the paths must reach the programs unchanged.
  const std::string campaign = tmp.path + "/Nebel/adv/010203_1 $(x);'a'";
  const std::string eval = tmp.path + "/Auswertung dir";
  // mkdir makes one level at a time, so parents stand before their children in this list.
  for (const std::string& d : {tmp.path + "/Nebel", tmp.path + "/Nebel/adv", campaign, eval}) {
    mkdir(d.c_str(), 0755);
  }
  // Two verticals, two points each; vx grows with height, vy and vz are constant.
  struct P {
    const char* lamella;
    int m;
    double y, z, vx;
  };
  // y is a tenth of the position expected further down, 0.04 for 0.4 m, and z is in cm. The rows
  // stand in the order expected in the output, because the checks compare row i of the files with
  // points[i].
  const P points[] = {{"0_40", 1, 0.04, 4.0, 20.0}, {"0_40", 2, 0.04, 14.0, 30.0},
                      {"1_20", 1, 0.12, 6.0, 25.0}, {"1_20", 2, 0.12, 16.0, 35.0}};
  for (const P& p : points) {
    double vx = p.vx;
    // The swing of plus and minus 2 cancels over the even number of 200 samples, so the mean of vx
    // is exactly the table value. The constant vy = -3 and vz = 1 contribute 9 + 1 = 10 to the
    // squared speed checked below.
    fixture::write_mp(campaign, p.lamella, p.m, p.y, p.z, 200, 0.04, [vx](int i, double, double v[3]) {
      v[0] = vx + (i % 2 == 0 ? 2.0 : -2.0);
      v[1] = -3.0;
      v[2] = 1.0;
    });
  }
  // The first number is the elevation of VP, 12.40; the pairs after it are station and bed
  // elevation.
  write_file(tmp.path + "/Nebelprof1.txt", "# Nebel, Profil 1\n12.40\n0.0 12.30\n1.0 11.60\n2.0 11.70\n3.0 12.50\n");
  // Water surface 12.40 - 0.50 = 11.90 m HN; tape zero 0.2 m from VP.
  write_file(campaign + "/Grunddaten.txt", campaign + "\t0.500000\t0.200000\t0.000000\t0.000000\t7.000000\n");

  ASSERT_EQ(run(bin("velmean"), {campaign}).status, 0);
  const std::string target = eval + "/010203_1";
  ASSERT_EQ(run(bin("PMV"), {campaign, target}).status, 0);
  // The factor 0.01 turns cm/s into m/s, reference 2 asks for both the _rel and the _abs files,
  // and the last 1 asks for the .vec files as well.
  fixture::RunResult r = run(bin("bedgrid"), {target + ".pmv", tmp.path + "/Nebelprof1.txt", target,
                                              campaign + "/Grunddaten.txt", "0.010000", "2", "1"});
  ASSERT_EQ(r.status, 0) << r.err;

  // Left water edge: 0 + (11.90 - 12.30)/(11.60 - 12.30) · 1.0 = 0.5714286.
  // Stations 0.6 (0_40) and 1.4 (1_20); bed 12.30 - 0.7·0.6 = 11.88 and 11.60 + 0.1·0.4 = 11.64.
  const double left = 0.4 / 0.7;
  auto rel = data_lines(target + "_rel.dat");
  auto abs = data_lines(target + "_abs.dat");
  // The row counts are asserted, not just expected, because the loop below indexes four rows
  // without a further check.
  ASSERT_EQ(rel.size(), 4u);
  ASSERT_EQ(abs.size(), 4u);
  // The _rel frame counts from the left water edge: station 1.4 gives 1.4 - 0.5714 = 0.8286.
  const double xrel[4] = {0.6 - left, 0.6 - left, 1.4 - left, 1.4 - left};
  // Heights in the _abs frame are elevations, the bed at the vertical plus z in metres: 11.64 +
  // 0.06 = 11.70 for the third point. The _rel frame keeps the height above the bed, 0.06.
  const double habs[4] = {11.88 + 0.04, 11.88 + 0.14, 11.64 + 0.06, 11.64 + 0.16};
  // The _abs frame counts from the tape zero, so the 0.2 m offset comes off the station: 0.6 - 0.2
  // = 0.4.
  const double xabs[4] = {0.4, 0.4, 1.2, 1.2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(num(rel[i][0]), xrel[i], 1e-6) << i;
    EXPECT_NEAR(num(rel[i][1]), points[i].z / 100.0, 1e-6) << i;
    EXPECT_NEAR(num(abs[i][0]), xabs[i], 1e-6) << i;
    EXPECT_NEAR(num(abs[i][1]), habs[i], 1e-6) << i;
    EXPECT_NEAR(num(rel[i][2]), points[i].vx / 100.0, 1e-9) << "mean vx in m/s";
    EXPECT_NEAR(num(rel[i][3]), -0.03, 1e-9);
    // The speed is that of the mean vector, not the mean of the sample speeds. For the first point
    // it is the root of 400 + 10, 20.2485 cm/s, while averaging the speeds at vx = 22 and 18 would
    // give about 20.2509; the tolerance separates the two.
    EXPECT_NEAR(num(rel[i][5]), std::sqrt(points[i].vx * points[i].vx + 10.0) / 100.0, 1e-9);
  }
  auto vec = data_lines(target + "_abs.vec");
  ASSERT_EQ(vec.size(), 4u);
  // Columns 2 and 3 of the .vec file are vy and vz, the components within the cross-section,
  // already scaled to m/s.
  EXPECT_NEAR(num(vec[3][2]), -0.03, 1e-9);
  EXPECT_NEAR(num(vec[3][3]), 0.01, 1e-9);
  // Outline: from the left edge along the bed (stations 1.0, 2.0) to the right edge
  // 2 + 0.2/0.8 = 2.25, back along the surface: 4 + 2 + closing vertex.
  std::string bln = testsupport::file_text(target + "_abs.bln");
  // The whole text is compared, so the six decimals and the vertex order count too. The x values
  // are stations less the tape offset: 0.571429 - 0.2 = 0.371429 and 2.25 - 0.2 = 2.05.
  EXPECT_EQ(bln,
            "7,0\n"
            "0.371429,11.900000\n0.800000,11.600000\n1.800000,11.700000\n2.050000,11.900000\n"
            "1.800000,11.900000\n0.800000,11.900000\n0.371429,11.900000\n");
}

// The argument lists the Analyse window builds with the paths it proposes after the base data:
// the point-means target is campaign + "/Punktmittel" (the file velmean writes, so PMV writes
// beside it), the other targets lie in an evaluation folder. Every program must find what the
// one before it wrote, and bedgrid must read every result under target + extension.
TEST(Commands, ArgumentListsOfTheAnalyseWindowConnect) {
  TempDir tmp;
  const std::string campaign = tmp.path + "/Hellbach/adv/000000_I4";
  const std::string eval = tmp.path + "/Auswertung";
  for (const std::string& d : {tmp.path + "/Hellbach", tmp.path + "/Hellbach/adv", campaign, eval}) {
    mkdir(d.c_str(), 0755);
  }
  for (int m = 1; m <= 2; ++m) {
    // Over 100 samples the period of 2 in vx and vz and the period of 4 in vy both come out even,
    // so the means are exactly 20 m, 0 and 0.
    fixture::write_mp(campaign, "0_50", m, 0.05, 5.0 * m, 100, 0.04, [m](int i, double, double v[3]) {
      v[0] = 20.0 * m + (i % 2 == 0 ? 1.0 : -1.0);
      v[1] = (i % 4 < 2 ? 0.5 : -0.5);
      v[2] = (i % 2 == 0 ? -0.25 : 0.25);
    });
  }
  const std::string geo = tmp.path + "/Hellbachprof4.txt", base = campaign + "/Grunddaten.txt";
  write_file(geo, "101.00\n0.0 101.2\n1.0 100.2\n3.0 100.0\n4.0 101.2\n");
  write_file(base, campaign + "\t0.500000\t1.000000\t0.000000\t0.000000\t7.000000\n");
  const std::string means = campaign + "/Punktmittel";
  // Targets carry no extension; each program adds its own, and the same stem later serves as the
  // bedgrid target.
  const std::string t_std = eval + "/Turbulenzintensitaet_000000_I4", t_tz = eval + "/Zeitskale_000000_I4",
                    t_ld = eval + "/Laengenskale_000000_I4", t_tau = eval + "/Schubspannung_xyz_000000_I4",
                    t_sek = eval + "/Schubspannung_xr_000000_I4";
  struct Step {
    std::string program;
    std::vector<std::string> args;
    std::string writes;
  };
  // The order matters: PMV needs the file of velmean, turbint needs the means, and eddysize needs
  // both the means and the time scales of tscale.
  const Step steps[] = {
      {"velmean", {campaign}, means},
      {"PMV", {campaign, means}, means + ".pmv"},
      {"turbint", {campaign, t_std, means}, t_std + ".std"},
      {"tscale", {campaign, t_tz, "1"}, t_tz + ".tz"},
      {"eddysize", {means, t_tz, t_ld}, t_ld + ".ld"},
      {"shearxyz", {campaign, t_tau, "1"}, t_tau + ".tau"},
      {"shearxr", {campaign, t_sek}, t_sek + ".sek"},
  };
  for (const Step& s : steps) {
    fixture::RunResult r = run(bin(s.program), s.args);
    ASSERT_EQ(r.status, 0) << s.program << ": " << r.err;
    ASSERT_TRUE(fixture::target_exists(s.writes)) << s.program;
  }
  EXPECT_TRUE(fixture::target_exists(t_tz + "_0_50_1.akf"));
  EXPECT_TRUE(fixture::target_exists(t_tz + "_0_50_2.akf"));
  // Length scale of point 2 by hand: vy and vz average to zero, so |v| = 40 cm/s; Tx of an
  // alternating series is dt/2 · 1/(1 + 0.99) (lag-1 coefficient -99/100).
  auto ld = data_lines(t_ld + ".ld");
  ASSERT_EQ(ld.size(), 2u);
  // Row 1 is point 2. With dt = 0.04 s the time scale is 0.02 / 1.99 s, and 40 cm/s times that
  // gives about 0.402 cm.
  EXPECT_NEAR(num(ld[1][4]), 40.0 * 0.02 / 1.99, 1e-8);

  struct Export {
    std::string target, ext, factor, extra;
    size_t values;  // value columns of the result
  };
  // Only the point means are scaled, from cm/s to m/s, and only they ask for vector files; the
  // other results pass through with factor 1.
  const Export exports[] = {
      {means, ".pmv", "0.010000", "1", 4}, {t_std, ".std", "1.000000", "0", 6}, {t_tz, ".tz", "1.000000", "0", 3},
      {t_ld, ".ld", "1.000000", "0", 3},   {t_tau, ".tau", "1.000000", "0", 6}, {t_sek, ".sek", "1.000000", "0", 4},
  };
  for (const Export& e : exports) {
    fixture::RunResult r = run(bin("bedgrid"), {e.target + e.ext, geo, e.target, base, e.factor, "2", e.extra});
    ASSERT_EQ(r.status, 0) << e.ext << ": " << r.err;
    for (const char* frame : {"_rel", "_abs"}) {
      auto rows = data_lines(e.target + frame + ".dat");
      ASSERT_EQ(rows.size(), 2u) << e.ext << frame;
      // Two coordinate columns precede the values, so a .std row has 2 + 6 = 8 fields.
      EXPECT_EQ(rows[0].size(), 2 + e.values) << e.ext << frame;
      EXPECT_TRUE(fixture::target_exists(e.target + frame + ".bln")) << e.ext;
      // Comparing the two truth values checks both directions: a .vec file must be there with
      // extra 1 and must be absent with extra 0.
      EXPECT_EQ(fixture::target_exists(e.target + frame + ".vec"), e.extra == "1") << e.ext;
    }
  }
}

// Damaged input files and absurd option texts end every program with one line on standard error
// and a nonzero status; good files with CR LF line ends are read.
TEST(Commands, DamagedInputsEndWithOneLine) {
  TempDir tmp;
  // Builds a campaign with the single point 0_50/1 holding the given bytes, and returns its
  // directory.
  auto campaign_with = [&](const std::string& name, const std::string& mp) {
    const std::string dir = tmp.path + "/" + name;
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/0_50").c_str(), 0755);
    write_file(dir + "/0_50/1.mp", mp);
    return dir;
  };
  // The length is given because the text begins with a NUL byte; built from the bare literal, the
  // string would be empty.
  const std::string binary = campaign_with("binary", std::string("\0\x01\x02\xff", 4));
  // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be taken
  // into the escape.
  const std::string rubbish = campaign_with("rubbish", "\x7f" "ELF\x02\x01\x01\n\xff\xfe\n");
  // One well-formed sample: the file reads without error, yet tscale has no point with the two
  // samples it asks for.
  const std::string short_mp = campaign_with("short", "0.020000\t0.005000\t4.000000\t10\t1\t0\n");
  const std::string crlf = campaign_with("crlf",
                                         "0.0\t0.005\t4.0\t10\t1\t0\r\n0.1\t0.005\t4.0\t12\t3\t-1\r\n"
                                         "0.2\t0.005\t4.0\t10\t1\t0\r\n0.3\t0.005\t4.0\t8\t-1\t1\r\n");
  const std::string geo = tmp.path + "/prof.txt", pmv = tmp.path + "/M.pmv";
  write_file(geo, "101.00\n0.0 101.2\n1.0 100.2\n3.0 100.0\n4.0 101.2\n");
  // Written by hand so that the bedgrid rows do not depend on PMV. The last value is the root of
  // 100 + 1 + 0.
  write_file(pmv, "# lamella\tpoint\ty\tz_cm\tvx\tvy\tvz\tvmag\n0_50\t1\t0.005\t4\t10\t1\t0\t10.0498756\n");
  const std::string base = crlf + "/Grunddaten.txt";
  write_file(base, crlf + "\t0.500000\t1.000000\t0.000000\t0.000000\t7.000000\r\n");
  const std::string t = tmp.path + "/t";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string err;  // start of standard error; empty for success
  };
  // 1e999 lies beyond the range of a double, so it is refused as an argument with status 2. 1e308
  // is a finite number and passes that check; only its product with the first value, vx = 10,
  // overflows, which is a failure on the data with status 1.
  const Case cases[] = {
      {"velmean", {binary}, 1, "velmean: " + binary + "/0_50/1.mp line 1: binary data (NUL byte)"},
      {"shearxr", {rubbish, t}, 1, "shearxr: " + rubbish + "/0_50/1.mp line 1: expected six numbers"},
      {"tscale", {short_mp, t, "0"}, 1, "tscale: no point of " + short_mp + " has two samples"},
      {"turbint", {short_mp, t, short_mp + "/none"}, 1, "turbint: neither " + short_mp + "/none nor"},
      {"velmean", {crlf}, 0, ""},
      {"shearxyz", {crlf, t, "0"}, 0, ""},
      {"bedgrid", {pmv, geo, t, tmp.path + "/Grunddaten.txt", "0.010000", "0", "1"}, 1,
       "bedgrid: cannot open base data " + tmp.path + "/Grunddaten.txt: No such file or directory"},
      {"bedgrid", {pmv, geo, t, base, "0.010000", "2", "1"}, 0, ""},
      {"bedgrid", {pmv, geo, t, base, "1e999", "0", "0"}, 2, "bedgrid: the factor must be a number"},
      {"bedgrid", {pmv, geo, t, base, "nan", "0", "0"}, 2, "bedgrid: the factor must be a number"},
      {"bedgrid", {pmv, geo, t, base, "", "0", "0"}, 2, "bedgrid: the factor must be a number"},
      {"bedgrid", {pmv, geo, t, base, "0.01 m/s", "0", "0"}, 2, "bedgrid: the factor must be a number"},
      {"bedgrid", {pmv, geo, t, base, "1e308", "0", "0"}, 1,
       "bedgrid: " + pmv + ": point 0_50/1: value 1 times the factor 1e+308 overflows"},
  };
  for (const Case& c : cases) {
    fixture::RunResult r = run(bin(c.program), c.args);
    std::string what = c.program + " " + c.args[0];
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    // An empty expectation matches any output here, so for successful rows it is the count of zero
    // line ends below that catches a message.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << what;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.err.empty() ? 0 : 1) << what;
  }
  // The CR LF records give the hand values of the four-sample point: means 10, 1, 0, and
  // C(x,y) = 2 cm²/s², so τxy = -0.1 · 2 N/m².
  auto pm = data_lines(crlf + "/Punktmittel");
  ASSERT_EQ(pm.size(), 1u);
  // The fields are compared as text, so the number format counts as well: 10, not 10.000000.
  EXPECT_EQ(pm[0][4] + " " + pm[0][5] + " " + pm[0][6] + " " + pm[0][7], "10 1 0 4");
  auto tau = data_lines(t + ".tau");
  ASSERT_EQ(tau.size(), 1u);
  // The deviations are 0, 2, 0, -2 in both vx and vy, so the products sum to 8. Dividing by the 4
  // samples gives 2; dividing by 3 would give 2.67 and fail.
  EXPECT_NEAR(num(tau[0][4]), -0.2, 1e-12);
}

// An empty path (an entry of the Analyse window cleared by the user) made the programs write
// their results as hidden files such as ".pmv" or "_rel.dat" into the working directory.
TEST(Commands, EmptyPathArgumentIsRefusedNotAHiddenFileInTheWorkingDirectory) {
  // The programs run in a second, empty directory, so a file written under a bare extension would
  // show up there and not among the inputs.
  TempDir tmp, cwd;
  const std::string good = tmp.path + "/good";
  mkdir(good.c_str(), 0755);
  fixture::write_mp(good, "0_50", 1, 0.05, 10.0, 20, 0.04, [](int i, double, double v[3]) {
    v[0] = 30 + i % 3, v[1] = 1, v[2] = 0;
  });
  // Creates a real means file, so that the rows for turbint and eddysize that name it are not
  // refused for lack of it.
  ASSERT_EQ(run(bin("velmean"), {good}).status, 0);
  const std::string pm = good + "/Punktmittel";
  struct Case {
    std::string program;
    std::vector<std::string> args;
  };
  // The empty text takes different positions, inputs as well as targets. Some other paths, such as
  // those of bedgrid, do not exist; status 2 instead of 1 shows that the arguments are checked
  // before files are opened.
  const Case cases[] = {
      {"velmean", {""}},
      {"PMV", {good, ""}},
      {"turbint", {good, "", pm}},
      {"turbint", {good, tmp.path + "/t", ""}},
      {"tscale", {good, "", "1"}},
      {"eddysize", {pm, tmp.path + "/t", ""}},
      {"shearxyz", {good, "", "0"}},
      {"shearxr", {"", tmp.path + "/t"}},
      {"bedgrid", {pm, tmp.path + "/g", "", tmp.path + "/b", "1.000000", "0", "0"}},
  };
  for (const Case& c : cases) {
    fixture::RunResult r = run(bin(c.program), c.args, cwd.path);
    EXPECT_EQ(r.status, 2) << c.program;
    const std::string want = c.program + ": a path argument is empty; usage: " + c.program + " ";
    EXPECT_EQ(r.err.substr(0, want.size()), want) << c.program;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.program;
  }
  // These are the names that result when an extension or frame suffix is appended to an empty
  // target.
  for (const char* hidden : {".pmv", ".std", ".tz", ".ld", ".tau", ".sek", "_rel.dat", "_rel.bln"}) {
    EXPECT_FALSE(fixture::target_exists(cwd.path + "/" + hidden)) << hidden;
  }
}

}  // namespace
