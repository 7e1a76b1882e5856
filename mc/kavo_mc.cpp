// kavo-mc: Monte Carlo sampling, sensitivity and bootstrap of kavo's
// transport parameters on a run directory, in forked workers.
//
//   kavo-mc sample RUNDIR SPEC [-j N] [--shard K/N] [--out OUT]
//   kavo-mc merge OUT... [--out DIR]
//   kavo-mc bootstrap RUNDIR [-n B] [-j N] [--seed S] [--out OUT]
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mc/bootstrap.hpp"
#include "mc/merge_outputs.hpp"
#include "mc/model_run.hpp"
#include "mc/sample_task.hpp"
#include "mc/sample_spec.hpp"
#include "mc/samples_table.hpp"
#include "mc/worker_pool.hpp"
#include "program_info.hpp"
#include "report/atomic_file.hpp"

namespace {

// Printed on standard error after the message of every usage error, and handed to
// program_info_option in main. The limits and defaults it states are set in the command functions
// below, so a change there has to be made here too.
const char* const kUsage =
    "usage: kavo-mc sample RUNDIR SPEC [-j N] [--shard K/N] [--out OUT]\n"
    "       kavo-mc merge OUT... [--out DIR]\n"
    "       kavo-mc bootstrap RUNDIR [-n B] [-j N] [--seed S] [--out OUT]\n"
    "       kavo-mc --help | --version\n"
    "\n"
    "Monte Carlo and bootstrap uncertainty of kavo's reach parameters on the run directory\n"
    "RUNDIR (control.inp and the files it names; none of them is changed).\n"
    "\n"
    "sample     draws the parameters of the sampling file SPEC ([run] samples=, seed=,\n"
    "           behavioural=; [reach.R.NAME] distribution=uniform|loguniform, low=, high=),\n"
    "           simulates every sample and writes OUT/samples.csv with the weighted sums of\n"
    "           squares per reach group and in total; without --shard also the results of merge.\n"
    "  -j N         N worker processes (default: the number of processors)\n"
    "  --shard K/N  only the samples i with i mod N = K-1 (default OUT RUNDIR/mc/shard-K-of-N)\n"
    "  --out OUT    output folder (default RUNDIR/mc)\n"
    "merge      joins shard outputs into DIR (default the first OUT): samples.csv,\n"
    "           sensitivity.csv, dotty.png\n"
    "bootstrap  fits the run as kavo does, then refits B data sets made of the fitted values\n"
    "           plus resampled residuals: OUT/bootstrap.csv, OUT/intervals.csv\n"
    "  -n B         replicates (default 100)\n"
    "  --seed S     seed of the resampling (default 1)\n"
    "  -j N, --out OUT as for sample\n"
    "--help, --version  this text, the version\n";

// Gives exit status 2 for a wrong command line, where fail() gives 1 for a run that went wrong.
int usage_error(const char* what) {
  std::fprintf(stderr, "kavo-mc: %s\n%s", what, kUsage);
  return 2;
}

// Accepts s only when strtol consumes all of it and the result lies in lo..hi: "12x" stops at the
// x and "" converts nothing. errno is cleared first because strtol sets it on overflow but never
// resets it. *v is overwritten even when the answer is false, so callers must give up then.
bool whole_number(const char* s, long lo, long hi, long* v) {
  char* end = nullptr;
  errno = 0;
  *v = std::strtol(s, &end, 10);
  return end != s && *end == '\0' && errno == 0 && *v >= lo && *v <= hi;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "kavo-mc: %s\n", message.c_str());
  return 1;
}

// Parses the options, probes the run, reads the sampling file against the probed shape, simulates
// the chosen indices in workers, and writes the output folder at the end. Any failure before that
// leaves the output folder untouched.
int command_sample(int argc, char** argv) {
  std::vector<const char*> pos;
  // shard_n stays 0 unless --shard is given. The default folder, the choice of indices and the
  // final merge all depend on that.
  long jobs = mc::processor_count(), shard_k = 0, shard_n = 0;
  std::string out;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value is matched only when another argument follows; as the last
    // argument it ends in the unknown option branch.
    if (a == "-j" && i + 1 < argc) {
      if (!whole_number(argv[++i], 1, 4096, &jobs)) return usage_error("-j needs a number from 1 to 4096");
    } else if (a == "--shard" && i + 1 < argc) {
      const std::string s = argv[++i];
      const size_t slash = s.find('/');
      // For "2/5" the slash is at 1, so K is read from "2" and N from "5". A second slash is
      // refused, as whole_number then finds text after the number.
      if (slash == std::string::npos ||
          !whole_number(s.substr(0, slash).c_str(), 1, 1000000, &shard_k) ||
          !whole_number(s.substr(slash + 1).c_str(), 1, 1000000, &shard_n) || shard_k > shard_n)
        return usage_error("--shard needs K/N with 1 <= K <= N");
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return usage_error(("unknown option " + a).c_str());
    } else {
      pos.push_back(argv[i]);
    }
  }
  if (pos.size() != 2) return usage_error("sample needs RUNDIR and SPEC");
  const std::string rundir = pos[0], spec_path = pos[1];
  if (out.empty())
    out = rundir + "/mc" +
          (shard_n > 0 ? "/shard-" + std::to_string(shard_k) + "-of-" + std::to_string(shard_n) : "");

  std::string err;
  mc::RunShape shape;
  // The order matters: the probe runs on the scratch copy, and its reach count then bounds the
  // reaches the sampling file may name. open_scratch_run also redirects standard output into the
  // scratch folder, so messages from here on must go to standard error.
  if (!mc::open_scratch_run(rundir, &err) || !mc::probe_run(rundir, &shape, &err)) return fail(err);
  mc::SampleSpec spec;
  std::string spec_text;
  if (!mc::read_sample_spec(spec_path, shape.nreach, &spec, &err, &spec_text)) return fail(err);
  // Parameter 1 is the channel area. The check comes before any worker starts, so the user gets
  // one clear message instead of a failure in the samples.
  for (const mc::SampledParam& p : spec.params)
    if (p.param == 1 && shape.unsteady)
      return fail(spec_path + ": [" + p.group +
                  "] the channel area comes from the flow records of an unsteady flow file and "
                  "cannot be sampled");

  std::vector<long> indices;
  // K counts from 1 and the remainder from 0: shard 2/5 takes the indices 1, 6, 11 and so on. The
  // N shards together hold each index exactly once, which merge_outputs insists on.
  for (long i = 0; i < spec.samples; ++i)
    if (shard_n == 0 || i % shard_n == shard_k - 1) indices.push_back(i);
  // The job holds a pointer to spec, so spec must stay alive and unchanged until run_workers
  // returns.
  mc::SampleJob job{rundir, &spec, shape.groups.size()};
  std::map<long, std::string> lines;
  if (!mc::run_workers(static_cast<int>(jobs), indices, mc::sample_task(&job), "kavo-mc sample",
                       &lines, &err))
    return fail(rundir + ": " + err);

  std::map<long, std::string> rows;
  // The workers' lines come without the index, which is put in front here as the first column of
  // samples.csv.
  for (auto& [index, tail] : lines) rows.emplace(index, std::to_string(index) + "," + tail);
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) return fail(out + ": cannot be created: " + ec.message());
  // Writes the text that was parsed above rather than reading the file again, so the copy matches
  // the samples even if SPEC is edited during the run. merge_outputs compares these copies byte
  // for byte.
  if (!kavoreport::replace_file(out + "/spec.ini", spec_text, &err) ||
      !kavoreport::replace_file(out + "/samples.csv",
                                mc::samples_text(mc::samples_header(spec, shape), rows), &err))
    return fail(err);
  // A shard lacks the other indices, so only an unsharded run is merged here. Even --shard 1/1
  // counts as a shard and needs a separate merge.
  if (shard_n == 0 && !mc::merge_outputs({out}, out, &err)) return fail(err);
  return 0;
}

int command_merge(int argc, char** argv) {
  std::vector<std::string> outs;
  std::string dir;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc)
      dir = argv[++i];
    else if (!a.empty() && a[0] == '-')
      return usage_error(("unknown option " + a).c_str());
    else
      outs.push_back(a);
  }
  if (outs.empty()) return usage_error("merge needs at least one OUT folder");
  // The joined files then replace those of the first OUT. That works because merge_outputs reads
  // and checks all its inputs before it writes.
  if (dir.empty()) dir = outs[0];
  std::string err;
  if (!mc::merge_outputs(outs, dir, &err)) return fail(err);
  return 0;
}

// Checks the command line and leaves the rest to run_bootstrap; without --out it uses the same
// folder as an unsharded sample run.
int command_bootstrap(int argc, char** argv) {
  std::vector<const char*> pos;
  long jobs = mc::processor_count(), replicates = 100;
  unsigned long long seed = 1;
  std::string out;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-j" && i + 1 < argc) {
      if (!whole_number(argv[++i], 1, 4096, &jobs)) return usage_error("-j needs a number from 1 to 4096");
    } else if (a == "-n" && i + 1 < argc) {
      if (!whole_number(argv[++i], 2, 1000000, &replicates))
        return usage_error("-n needs a number from 2 to 1000000");
    } else if (a == "--seed" && i + 1 < argc) {
      char* end = nullptr;
      const char* s = argv[++i];
      errno = 0;
      seed = std::strtoull(s, &end, 10);
      // strtoull accepts a minus sign and wraps the value, so "-1" would become the largest seed;
      // hence the test of the first character.
      if (end == s || *end != '\0' || errno != 0 || s[0] == '-')
        return usage_error("--seed needs a whole number >= 0");
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return usage_error(("unknown option " + a).c_str());
    } else {
      pos.push_back(argv[i]);
    }
  }
  if (pos.size() != 1) return usage_error("bootstrap needs RUNDIR");
  const std::string rundir = pos[0];
  if (out.empty()) out = rundir + "/mc";
  std::string err;
  if (!mc::run_bootstrap(rundir, replicates, static_cast<int>(jobs), seed, out, &err)) return fail(err);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A negative answer means that no information option was given; any other value is the exit
  // status. Asking before the count of arguments is checked lets --help work without a command.
  const int answered = program_info_option(argc, argv, "kavo-mc", kUsage);
  if (answered >= 0) return answered;
  if (argc < 2) return usage_error("a command is needed");
  const std::string cmd = argv[1];
  if (cmd == "sample") return command_sample(argc, argv);
  if (cmd == "merge") return command_merge(argc, argv);
  if (cmd == "bootstrap") return command_bootstrap(argc, argv);
  return usage_error(("unknown command " + cmd).c_str());
}
