// Parametric bootstrap of the estimation (see bootstrap.hpp).
#include "mc/bootstrap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "mc/counter_random.hpp"
#include "mc/linear_limits.hpp"
#include "mc/parameter_names.hpp"
#include "mc/samples_table.hpp"
#include "mc/worker_pool.hpp"
#include "report/atomic_file.hpp"
#include "report/general_number.hpp"

namespace mc {
namespace {

// Fits the run once, refits data resampled from that fit in worker processes, and sets the spread
// of the refitted estimates against the linear limits. run_bootstrap fills one BootstrapJob
// completely before run_workers starts, because work reads its fit, start values and free list for
// each replicate. Each replicate comes back as a piece of CSV text, which run_bootstrap both
// writes out as a row and parses back into one column per group and free parameter. The order of
// groups outside, free parameters inside must stay the same in work, the header and the column
// index.
struct BootstrapJob {
  std::string rundir;
  RunShape shape;
  Fit fit;                          // the fit of the observations
  std::vector<ParamValue> start;    // its estimates, for every reach of every group
  std::vector<int> free;            // free parameters (0..9)
  std::uint64_t seed;
};

std::string number(double v) { return kavoreport::general_number(v, 17); }

// A group of reaches 2 to 4 gives "reaches_2-4"; a group holding only reach 3 gives "reach_3".
std::string group_name(const ReachGroup& g) {
  return g.first == g.last ? "reach_" + std::to_string(g.last)
                           : "reaches_" + std::to_string(g.first) + "-" + std::to_string(g.last);
}

bool prepare(void* ctx, std::string* err) {
  return open_scratch_run(static_cast<BootstrapJob*>(ctx)->rundir, err);
}

// The result depends only on the job and b, since the draws are keyed by seed and b. The returned
// text has no replicate number; run_bootstrap puts it in front.
std::string work(void* ctx, long b) {
  const BootstrapJob* job = static_cast<BootstrapJob*>(ctx);
  const Fit f = fit_run(job->start,
                        bootstrap_data(job->fit, static_cast<int>(job->free.size()), job->seed, b));
  std::string s;
  const size_t ngroups = job->shape.groups.size();
  for (size_t g = 0; g < ngroups; ++g)
    for (int k : job->free) {
      if (!s.empty()) s += ",";
      if (f.ok && g < f.groups.size()) s += number(f.groups[g].par[k]);
    }
  // A failed fit must carry a non-empty message, because that is what keeps its row out of the
  // percentiles.
  if (!f.ok && f.message.empty()) return s + ",the fit did not complete";
  return s + "," + csv_field(f.message);
}

void finish(void*) { close_scratch_run(); }

}  // namespace

std::vector<std::vector<double>> bootstrap_data(const Fit& f, int q, std::uint64_t seed, long b) {
  std::vector<std::vector<double>> data;
  for (size_t g = 0; g < f.groups.size(); ++g) {
    const GroupFit& gf = f.groups[g];
    const size_t n = gf.y.size();
    std::vector<double> e(n), y(n);
    // With n = 20 and q = 4 the factor is sqrt(20/16) = 1.118. When n <= q it stays 1, which
    // avoids a zero divisor or a negative root.
    const double inflate =
        static_cast<int>(n) > q ? std::sqrt(static_cast<double>(n) / static_cast<double>(n - q)) : 1.0;
    for (size_t j = 0; j < n; ++j) e[j] = std::sqrt(gf.wt[j]) * (gf.y[j] - gf.pred[j]) * inflate;
    for (size_t j = 0; j < n; ++j) {
      // Group 1, observation 3 uses counter 1000003, so groups share no draw while each has at
      // most 1000000 observations. Here k counts from 0.
      const int k = counter_below(seed, static_cast<std::uint64_t>(b),
                                  1000000u * g + j, static_cast<int>(n));
      y[j] = gf.pred[j] + e[static_cast<size_t>(k)] / std::sqrt(gf.wt[j]);
    }
    data.push_back(y);
  }
  return data;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  // Five values at p = 97.5 give h = 3.9, so the result lies 0.9 of the way from v[3] to v[4].
  const double h = (static_cast<double>(v.size()) - 1.0) * p / 100.0;
  const size_t lo = static_cast<size_t>(std::floor(h));
  // At p = 100 lo is already the last index, so hi is held there.
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (h - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

bool run_bootstrap(const std::string& rundir, long replicates, int jobs, std::uint64_t seed,
                   const std::string& out, std::string* err) {
  BootstrapJob job;
  job.rundir = rundir;
  job.seed = seed;
  if (!open_scratch_run(rundir, err) || !probe_run(rundir, &job.shape, err)) return false;
  for (int k = 0; k < kParamCount; ++k)
    if (job.shape.ifixed[k] == 0) job.free.push_back(k);
  if (job.free.empty()) {
    *err = rundir + "/control.inp: the NLSQFIT input file fixes every parameter: nothing to fit";
    return false;
  }
  job.fit = fit_run({}, {});
  if (!job.fit.ok) {
    *err = rundir + "/control.inp: the fit ends with: " + job.fit.message;
    return false;
  }
  // Each reach of a group gets its own entry with the group's shared estimate: reaches 2 to 4 with
  // three free parameters make nine entries.
  for (size_t g = 0; g < job.shape.groups.size(); ++g)
    for (int r = job.shape.groups[g].first; r <= job.shape.groups[g].last; ++r)
      for (int k : job.free) job.start.push_back(ParamValue{r, k, job.fit.groups[g].par[k]});

  std::vector<long> indices;
  for (long b = 0; b < replicates; ++b) indices.push_back(b);
  std::map<long, std::string> lines;
  if (!run_workers(jobs, indices, WorkerTask{prepare, work, finish, &job}, "kavo-mc bootstrap",
                   &lines, err)) {
    *err = rundir + ": " + *err;
    return false;
  }

  std::string header = "replicate";
  for (const ReachGroup& g : job.shape.groups)
    for (int k : job.free)
      header += "," + group_name(g) + "." + kParamNames[k].name + " [" + kParamNames[k].unit + "]";
  header += ",message";
  std::map<long, std::string> rows;
  const size_t ncols = job.shape.groups.size() * job.free.size();
  std::vector<std::vector<double>> columns(ncols);
  for (const auto& [b, tail] : lines) {
    rows.emplace(b, std::to_string(b) + "," + tail);
    const std::vector<std::string> f = split_csv(tail);
    // Rows with a message or an unexpected field count still go to bootstrap.csv but add nothing
    // to the columns. The size test must come first, as it guards f[ncols].
    if (f.size() != ncols + 1 || !f[ncols].empty()) continue;
    for (size_t c = 0; c < ncols; ++c) columns[c].push_back(std::strtod(f[c].c_str(), nullptr));
  }

  const std::vector<LinearLimits> limits = read_linear_limits(job.fit.report);
  std::string iv =
      "group,parameter,unit,estimate,linear_lower,linear_upper,bootstrap_p2.5,bootstrap_p97.5,"
      "width_ratio [-],replicates\n";
  for (size_t g = 0; g < job.shape.groups.size(); ++g) {
    const ReachGroup& grp = job.shape.groups[g];
    for (size_t i = 0; i < job.free.size(); ++i) {
      const int k = job.free[i];
      // With three free parameters, group 1 and i = 2 select column 5.
      const std::vector<double>& col = columns[g * job.free.size() + i];
      std::string lower, upper, lo, hi, ratio;
      // NAN marks limits not found in the report; the lower, upper and ratio fields then stay
      // empty.
      double lin_lo = NAN, lin_hi = NAN;
      // Limits are matched on the last reach of the group.
      for (const LinearLimits& l : limits)
        if (l.reach == grp.last && l.param == k) {
          lin_lo = l.lower;
          lin_hi = l.upper;
        }
      if (std::isfinite(lin_lo)) {
        lower = number(lin_lo);
        upper = number(lin_hi);
      }
      if (!col.empty()) {
        const double p025 = percentile(col, 2.5), p975 = percentile(col, 97.5);
        lo = number(p025);
        hi = number(p975);
        // Percentiles 1.0 and 3.0 against limits 1.2 and 2.8 give 2.0 / 1.6 = 1.25. A zero linear
        // width leaves the field empty.
        if (std::isfinite(lin_lo) && lin_hi > lin_lo) ratio = number((p975 - p025) / (lin_hi - lin_lo));
      }
      // The last field counts the replicates used for the percentiles, which can be fewer than
      // were requested.
      iv += group_name(grp) + "," + kParamNames[k].name + "," + kParamNames[k].unit + "," +
            number(job.fit.groups[g].par[k]) + "," + lower + "," + upper + "," + lo + "," + hi +
            "," + ratio + "," + std::to_string(col.size()) + "\n";
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    *err = out + ": cannot be created: " + ec.message();
    return false;
  }
  // The && means intervals.csv is attempted only after bootstrap.csv has been replaced
  // successfully.
  return kavoreport::replace_file(out + "/bootstrap.csv", samples_text(header, rows), err) &&
         kavoreport::replace_file(out + "/intervals.csv", iv, err);
}

}  // namespace mc
