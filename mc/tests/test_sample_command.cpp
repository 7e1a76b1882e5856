// kavo-mc sample and merge on the bundled tracer example, as a user runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "mc/samples_table.hpp"
#include "test_helpers.hpp"

namespace {

using mctest::copy_example;
using testsupport::file_text;
using testsupport::lines_of;
using testsupport::write_file;
using mctest::run;
using mctest::temp_dir;

// Runs the command-line programs as child processes and judges them by exit status, standard error
// and the files they leave. A typical test copies the example run directory, writes a spec, runs
// the sample command and reads back samples.csv or sensitivity.csv; one also merges shards and
// another runs the engine itself for comparison. The tests share no state, because each works in
// folders made under its own tag. This spec text is a printf format whose %d takes the sample
// count, so it reaches the disk through spec_file.
const char* const kFourReaches =
    "[run]\nsamples=%d\nseed=11\nbehavioural=0.1\n"
    "[reach.1.dispersion]\ndistribution=loguniform\nlow=0.1\nhigh=1.5\n"
    "[reach.2.storage_area]\ndistribution=uniform\nlow=0.1\nhigh=0.6\n"
    "[reach.3.exchange]\ndistribution=loguniform\nlow=1e-5\nhigh=1e-4\n"
    "[reach.4.dispersion]\ndistribution=uniform\nlow=0.3\nhigh=1.2\n";

// fmt must contain a single int conversion, and the expanded text must fit in 2047 characters plus
// the terminator.
std::string spec_file(const std::string& dir, const char* fmt, int samples) {
  char text[2048];
  std::snprintf(text, sizeof text, fmt, samples);
  const std::string path = dir + "/spec.ini";
  write_file(path, text);
  return path;
}

// Every file of a run directory with its content.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  // Keyed by path, so comparing two snapshots shows added and removed files as well as changed
  // bytes; a new empty folder goes unseen.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().string()] = file_text(e.path().string());
  return files;
}

// Checks one row against an independent run of the engine: the sampled values are read back from
// samples.csv, written into a second copy of the example, and compared through the residual sums
// that kavo reports.
TEST(SampleCommand, SumsAreThoseKavoComputesForTheSampledValues) {
  const std::string rundir = copy_example("sums");
  const std::string spec = spec_file(temp_dir("sums_spec"), kFourReaches, 3);
  const std::string out = temp_dir("sums_out");
  // Must be taken before the run; the results go to a separate folder, so even one new file in the
  // run directory fails the comparison.
  const auto before = snapshot(rundir);
  std::string err;
  ASSERT_EQ(run({KAVO_MC_BIN, "sample", rundir, spec, "-j", "2", "--out", out}, &err), 0) << err;
  EXPECT_EQ(snapshot(rundir), before) << "no file of the run directory may change";

  const std::vector<std::string> rows = lines_of(file_text(out + "/samples.csv"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0],
            "index,reach.1.dispersion [L^2/s],reach.2.storage_area [L^2],reach.3.exchange [1/s],"
            "reach.4.dispersion [L^2/s],wss.reach_1 [-],wss.reach_2 [-],wss.reach_3 [-],"
            "wss.reach_4 [-],wss.total [-],message");
  // The header takes row 0, so sample 2 is row 3. Its 11 fields are the index, four parameters (1
  // to 4), four reach sums (5 to 8), the total (9) and the message (10).
  const std::vector<std::string> f = mc::split_csv(rows[3]);   // sample 2
  ASSERT_EQ(f.size(), 11u);
  ASSERT_EQ(f[0], "2");
  const double d1 = std::atof(f[1].c_str()), a2 = std::atof(f[2].c_str()),
               x3 = std::atof(f[3].c_str()), d4 = std::atof(f[4].c_str());

  // The same values written into the parameter file of a kavo run whose only estimated
  // parameter (storage zone decay) does nothing in a conservative run: the engine's residual
  // sum of squares for the input values of every reach is the sample's sum of that reach.
  const std::string kdir = copy_example("sums_kavo");
  std::string params = file_text(kdir + "/params.inp");
  // Finds a record by its leading text, keeps its first 5 + 13 columns and rewrites the rest of
  // the line with three numbers. A failed ASSERT in here leaves only the lambda, not the test.
  auto set_record = [&](const char* start, double disp, double area, double alpha) {
    const size_t at = params.find(start);
    ASSERT_NE(at, std::string::npos) << start;
    const size_t eol = params.find('\n', at);
    const std::string old = params.substr(at, eol - at);
    const std::string n = old.substr(0, 5);
    const std::string len = old.substr(5, 13);
    char rec[200];
    // A positive value such as 3.5000000e-05 fills its 13 columns exactly, so neighbouring fields
    // touch; a minus sign would push the later fields out of their columns.
    std::snprintf(rec, sizeof rec, "%s%s%13.7e%13.7e%13.7e", n.c_str(), len.c_str(), disp, area,
                  alpha);
    params.replace(at, eol - at, rec);
  };
  // The first record is found by two columns alone. The other three share those columns, so their
  // search text goes on to the dispersion, which tells them apart. Each call passes one sampled
  // value and two constants.
  set_record("   30         150.", d1, 0.130, 3.5e-5);
  set_record("   50         250.         0.52", 0.52, a2, 7.0e-5);
  set_record("   50         250.         0.39", 0.39, 0.104, x3);
  set_record("   50         250.         0.65", d4, 0.26, 5.6e-5);
  write_file(kdir + "/params.inp", params);
  std::string est = file_text(kdir + "/estimation.inp");
  for (const char* p : {"dispersion", "storage zone area", "exchange coefficient"}) {
    const std::string from = std::string("    0          0.0  ") + p;
    const size_t at = est.find(from);
    ASSERT_NE(at, std::string::npos) << p;
    // The matched text starts with four blanks, so offset 4 is the flag digit; 1 takes the
    // parameter out of the estimation.
    est[at + 4] = '1';
  }
  const size_t sd = est.find("    1          0.0  storage decay");
  ASSERT_NE(sd, std::string::npos);
  // The opposite switch: 0 makes storage decay the parameter to be estimated.
  est[sd + 4] = '0';
  write_file(kdir + "/estimation.inp", est);
  // kavo gets no arguments and finds its input through the working directory, hence kdir as the
  // third argument.
  ASSERT_EQ(run({KAVO_BIN}, &err, kdir), 0) << err;
  const std::vector<std::string> report = lines_of(file_text(kdir + "/estimation_report.out"));
  std::vector<double> rss;
  // Gathers the sums in report order, which has to be reach order for the comparison below; the
  // number is parsed from just after the word VALUES.
  for (const std::string& l : report)
    if (l.find("RESIDUAL SUM OF SQUARES FOR INPUT PARAMETER VALUES") != std::string::npos)
      rss.push_back(std::atof(l.substr(l.find("VALUES") + 6).c_str()));
  ASSERT_EQ(rss.size(), 4u);
  for (size_t g = 0; g < 4; ++g) {
    const double ours = std::atof(f[5 + g].c_str());
    // The report prints 4 significant digits; the parameter file carries 8.
    const double half_digit = 0.5 * std::pow(10.0, std::floor(std::log10(rss[g])) - 3);
    EXPECT_NEAR(ours, rss[g], half_digit * 1.01) << "reach " << g + 1;
  }
  EXPECT_NEAR(std::atof(f[9].c_str()),
              std::atof(f[5].c_str()) + std::atof(f[6].c_str()) + std::atof(f[7].c_str()) +
                  std::atof(f[8].c_str()),
              1e-9);
}

// Whole files are compared as text, so values, row order and number formatting must agree no
// matter which worker finished first.
TEST(SampleCommand, ResultsAreTheSameForEveryJobCountAndSplit) {
  const std::string rundir = copy_example("split");
  const std::string spec = spec_file(temp_dir("split_spec"), kFourReaches, 24);
  const std::string base = temp_dir("split_out");
  std::string err;
  ASSERT_EQ(run({KAVO_MC_BIN, "sample", rundir, spec, "-j", "1", "--out", base + "/j1"}, &err), 0) << err;
  ASSERT_EQ(run({KAVO_MC_BIN, "sample", rundir, spec, "-j", "8", "--out", base + "/j8"}, &err), 0) << err;
  for (const char* k : {"1", "2", "3"})
    ASSERT_EQ(run({KAVO_MC_BIN, "sample", rundir, spec, "--shard", std::string(k) + "/3", "-j", "2",
                   "--out", base + "/s" + k},
                  &err),
              0)
        << err;
  // a shard holds only its own indices
  const std::vector<std::string> s2 = lines_of(file_text(base + "/s2/samples.csv"));
  // The header plus 24 / 3 = 8 samples.
  ASSERT_EQ(s2.size(), 9u);
  // Shard 2/3 holds the indices 1, 4, ..., 22, which leave remainder 1. atol stops at the first
  // comma, so the whole row can be passed to it.
  for (size_t i = 1; i < s2.size(); ++i) EXPECT_EQ(std::atol(s2[i].c_str()) % 3, 1) << s2[i];
  // The shards are named out of order on purpose: the merged file equals the single run only if
  // merge restores index order.
  ASSERT_EQ(run({KAVO_MC_BIN, "merge", base + "/s3", base + "/s1", base + "/s2", "--out",
                 base + "/merged"},
                &err),
            0)
      << err;
  const std::string j1 = file_text(base + "/j1/samples.csv");
  ASSERT_EQ(lines_of(j1).size(), 25u);
  EXPECT_EQ(file_text(base + "/j8/samples.csv"), j1);
  EXPECT_EQ(file_text(base + "/merged/samples.csv"), j1);
  // The ranking behind this table spans all 24 samples, so it cannot be obtained by joining the
  // tables of the shards.
  EXPECT_EQ(file_text(base + "/merged/sensitivity.csv"), file_text(base + "/j1/sensitivity.csv"));
  // The size only rules out an empty or stub image; the picture itself is not compared.
  EXPECT_TRUE(std::filesystem::file_size(base + "/merged/dotty.png") > 1000);

  // merge refuses gaps and overlaps
  struct Case {
    // The first case lacks the eight indices of shard 3, the second has all 24 but shard 1 twice,
    // and the third pairs shard 1 with the full run, which already holds its indices.
    std::vector<std::string> outs;
    const char* message;
  } cases[] = {
      {{base + "/s1", base + "/s2"}, "missing"},
      {{base + "/s1", base + "/s2", base + "/s3", base + "/s1"}, "overlapping"},
      {{base + "/s1", base + "/j1"}, "overlapping"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {KAVO_MC_BIN, "merge"};
    argv.insert(argv.end(), c.outs.begin(), c.outs.end());
    argv.push_back("--out");
    argv.push_back(base + "/refused");
    EXPECT_EQ(run(argv, &err), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(lines_of(err).size(), 1u) << err;
    // A refused merge must not leave a table behind that could pass for a complete one.
    EXPECT_FALSE(std::filesystem::exists(base + "/refused/samples.csv"));
  }
}

// Samples one parameter that shapes the fit together with one that cannot affect it, so both ends
// of the classification come out of a single run.
TEST(SampleCommand, DispersionIsIdentifiableAndAnIneffectiveSedimentIsNot) {
  // Sorption switched on with every rate 0: the accessible sediment multiplies a zero rate.
  const std::string rundir = copy_example("ident");
  std::string params = file_text(rundir + "/params.inp");
  const std::string solute = "    1    0    0  one solute, no decay, no sorption";
  const size_t at = params.find(solute);
  ASSERT_NE(at, std::string::npos);
  std::string sorption = "    1    0    1  one solute, sorption with all rates 0\n";
  // One sorption record for each of the four reaches.
  for (int r = 0; r < 4; ++r) sorption += "          0.0          0.0          2.0          1.0          0.0\n";
  // The extra character is the old newline: the replacement ends with its own, and keeping both
  // would leave a blank line in the file.
  params.replace(at, solute.size() + 1, sorption);
  write_file(rundir + "/params.inp", params);
  const std::string spec = temp_dir("ident_spec") + "/spec.ini";
  write_file(spec,
        "[run]\nsamples=200\nseed=3\n"
        "[reach.1.dispersion]\ndistribution=loguniform\nlow=0.05\nhigh=2.0\n"
        "[reach.1.sediment]\ndistribution=uniform\nlow=0\nhigh=5\n");
  const std::string out = temp_dir("ident_out");
  std::string err;
  ASSERT_EQ(run({KAVO_MC_BIN, "sample", rundir, spec, "-j", "4", "--out", out}, &err), 0) << err;
  const std::vector<std::string> rows = lines_of(file_text(out + "/sensitivity.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0],
            "parameter,behavioural,others,ks_distance [-],ks_p [-],spearman_total [-],"
            "identifiability");
  EXPECT_EQ(mc::split_csv(rows[1])[0], "reach.1.dispersion");
  EXPECT_EQ(mc::split_csv(rows[1])[6], "identifiable") << rows[1];
  EXPECT_EQ(mc::split_csv(rows[2])[0], "reach.1.sediment");
  // Even a parameter without effect falls below p = 0.05 for roughly one seed in twenty, so this
  // expectation depends on the fixed seed; changing the seed or the sample count can flip it.
  EXPECT_EQ(mc::split_csv(rows[2])[6], "not") << rows[2];
}

// The range -0.1 to 0.1 makes about half of the storage areas unusable. The command must still
// exit with 0 and write a row for every sample, failed ones included.
TEST(SampleCommand, AnInvalidSampleIsRecordedAndTheRunGoesOn) {
  const std::string rundir = copy_example("invalid");
  const std::string spec = temp_dir("invalid_spec") + "/spec.ini";
  write_file(spec, "[run]\nsamples=12\nseed=1\n[reach.2.storage_area]\ndistribution=uniform\nlow=-0.1\nhigh=0.1\n");
  const std::string out = temp_dir("invalid_out");
  std::string err;
  ASSERT_EQ(run({KAVO_MC_BIN, "sample", rundir, spec, "-j", "3", "--out", out}, &err), 0) << err;
  const std::vector<std::string> rows = lines_of(file_text(out + "/samples.csv"));
  ASSERT_EQ(rows.size(), 13u);
  int failed = 0, good = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = mc::split_csv(rows[i]);
    // Index, one parameter, four reach sums, total (6) and message (7).
    ASSERT_EQ(f.size(), 8u) << rows[i];
    // Zero counts as failed too, since the engine demands an area greater than zero.
    const bool negative = std::atof(f[1].c_str()) <= 0.0;
    if (negative) {
      ++failed;
      EXPECT_EQ(f[6], "") << rows[i];
      EXPECT_NE(f[7].find("Error: The storage area specified must be greater than zero."),
                std::string::npos)
          << rows[i];
    } else {
      ++good;
      EXPECT_GT(std::atof(f[6].c_str()), 0.0) << rows[i];
      EXPECT_EQ(f[7], "") << rows[i];
    }
  }
  // Without at least one sample of each kind, one of the branches above would have checked
  // nothing.
  EXPECT_GT(failed, 0);
  EXPECT_GT(good, 0);
}

TEST(SampleCommand, BadSpecFilesNameTheGroup) {
  const std::string rundir = copy_example("badspec");
  const std::string dir = temp_dir("badspec");
  // A valid run group, so that the reach group appended to it is the only reason for a refusal.
  const std::string run_group = "[run]\nsamples=5\nseed=1\n";
  struct Case {
    const char* groups;
    const char* message;
  } cases[] = {
      {"[reach.1.porosity]\ndistribution=uniform\nlow=0\nhigh=1\n", "[reach.1.porosity] unknown parameter porosity"},
      {"[reach.2.dispersion]\ndistribution=uniform\nlow=2\nhigh=1\n", "[reach.2.dispersion] low is above high"},
      {"[reach.1.exchange]\ndistribution=loguniform\nlow=0\nhigh=1e-3\n", "[reach.1.exchange] loguniform needs low > 0"},
      {"[reach.1.exchange]\ndistribution=loguniform\nlow=-1\nhigh=1e-3\n", "[reach.1.exchange] loguniform needs low > 0"},
      {"[reach.5.dispersion]\ndistribution=uniform\nlow=0.1\nhigh=1\n", "[reach.5.dispersion] reach 5 out of range: the run has 4 reaches"},
      {"[reach.0.dispersion]\ndistribution=uniform\nlow=0.1\nhigh=1\n", "[reach.0.dispersion] reach 0 out of range"},
      {"[reach.1.dispersion]\ndistribution=normal\nlow=0.1\nhigh=1\n", "[reach.1.dispersion] distribution=normal is neither"},
      {"[reach.1.dispersion]\ndistribution=uniform\nhigh=1\n", "[reach.1.dispersion] low= missing"},
  };
  for (const Case& c : cases) {
    const std::string spec = dir + "/spec.ini";
    write_file(spec, run_group + c.groups);
    std::string err;
    EXPECT_EQ(run({KAVO_MC_BIN, "sample", rundir, spec, "--out", dir + "/out"}, &err), 1) << c.groups;
    // rfind with position 0 is a prefix test: the error must begin with the program, the spec path
    // and the group, but may go on after the listed text.
    EXPECT_EQ(err.rfind("kavo-mc: " + spec + ": " + c.message, 0), 0u) << err;
    EXPECT_EQ(lines_of(err).size(), 1u) << err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/samples.csv"));
  }
}

// Usage errors exit with 2, whereas a refused spec, merge or run directory exits with 1. The cases
// cover no command, too few arguments, a shard number above the shard count, zero jobs and an
// unknown command.
TEST(SampleCommand, WrongCommandLinesGiveTheUsage) {
  const std::vector<std::vector<std::string>> lines = {
      {KAVO_MC_BIN},
      {KAVO_MC_BIN, "sample", "/tmp"},
      {KAVO_MC_BIN, "sample", "/tmp", "spec", "--shard", "4/3"},
      {KAVO_MC_BIN, "sample", "/tmp", "spec", "-j", "0"},
      {KAVO_MC_BIN, "frobnicate"},
  };
  for (const auto& argv : lines) {
    std::string err;
    EXPECT_EQ(run(argv, &err), 2) << argv.size();
    EXPECT_NE(err.find("usage: kavo-mc sample RUNDIR SPEC"), std::string::npos) << err;
  }
}

}  // namespace

namespace {

TEST(SampleCommand, RunDirectoryProblemsEndWithOneLine) {
  struct Case {
    // A plain function pointer, which the lambdas convert to because they capture nothing.
    void (*spoil)(const std::string& rundir);
    const char* command;
    const char* message;   // after "kavo-mc: RUNDIR/"
  } cases[] = {
      {[](const std::string& d) { std::filesystem::remove(d + "/params.inp"); }, "sample",
       "control.inp: the run ends with: Error: Input File Not Found. Missing Input File: params.inp"},
      {[](const std::string& d) { std::filesystem::remove(d + "/control.inp"); }, "bootstrap",
       "control.inp: cannot be read"},
      {[](const std::string& d) {
         std::string c = testsupport::file_text(d + "/control.inp");
         // The leading newline ties the match to the start of a record, and 14 is its length
         // together with the 13 letters of the name. If the record were absent, replace would
         // throw on npos.
         c.replace(c.find("\nestimates.out"), 14, "\n../estimates.out");
         testsupport::write_file(d + "/control.inp", c);
       },
       "sample", "control.inp: record 5 (../estimates.out) must be a relative name inside the run directory"},
  };
  for (const Case& c : cases) {
    // Each case damages its copy, so it needs a fresh one.
    const std::string rundir = mctest::copy_example("rundir");
    c.spoil(rundir);
    const std::string spec = mctest::temp_dir("rundir_spec") + "/spec.ini";
    testsupport::write_file(spec, "[run]\nsamples=3\nseed=1\n[reach.1.dispersion]\ndistribution=uniform\nlow=0.1\nhigh=1\n");
    std::vector<std::string> argv = {KAVO_MC_BIN, c.command, rundir};
    // bootstrap takes the run directory alone; an extra spec would be a different command line.
    if (std::string(c.command) == "sample") argv.push_back(spec);
    std::string err;
    EXPECT_EQ(mctest::run(argv, &err), 1) << c.message;
    // Compared in full, including the final newline, so a second line of output fails as well.
    EXPECT_EQ(err, "kavo-mc: " + rundir + "/" + c.message + "\n");
    // No --out is given here, so the refusal must also leave the run directory without an mc
    // folder or the echo file.
    EXPECT_FALSE(std::filesystem::exists(rundir + "/mc")) << c.message;
    EXPECT_FALSE(std::filesystem::exists(rundir + "/echo.out")) << c.message;
  }
}

}  // namespace
