// Joining shard outputs, sensitivity.csv and dotty.png (see merge_outputs.hpp).
#include "mc/merge_outputs.hpp"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "mc/dotty_plot.hpp"
#include "mc/sample_spec.hpp"
#include "mc/samples_table.hpp"
#include "mc/sensitivity.hpp"
#include "report/atomic_file.hpp"
#include "report/general_number.hpp"

namespace mc {
namespace {

std::string number(double v) { return kavoreport::general_number(v, 6); }

// Turns the joined rows into columns of values and totals, flags the behavioural samples, then
// writes sensitivity.csv and the plot from the same data. The header must hold the index, one
// column per parameter, the total and the message, hence at least np + 3 columns.
bool analyse(const SampleSpec& spec, const SamplesFile& joined, const std::string& dir,
             std::string* err) {
  const std::vector<std::string> head = split_csv(joined.header);
  const size_t np = spec.params.size();
  // Column 0 holds the index, so 0 can stand for "no total column found".
  size_t total_col = 0;
  for (size_t c = 0; c < head.size(); ++c)
    if (head[c].rfind("wss.total", 0) == 0) total_col = c;
  const size_t msg_col = head.size() - 1;
  if (total_col == 0 || head.size() < np + 3) {
    *err = dir + "/samples.csv: header without the columns of the sampling file";
    return false;
  }
  DottyData d;
  d.sum_label = head[total_col];
  for (size_t k = 0; k < np; ++k) {
    d.names.push_back(head[k + 1]);
    d.logx.push_back(spec.params[k].log);
  }
  d.values.assign(np, {});
  for (const auto& [index, line] : joined.rows) {
    const std::vector<std::string> f = split_csv(line);
    // A sample with a message or without a total has no usable simulation. It is skipped before
    // anything is stored, so that totals and every values[k] keep the same length and order.
    if (!f[msg_col].empty() || f[total_col].empty()) continue;
    const double total = std::strtod(f[total_col].c_str(), nullptr);
    if (!std::isfinite(total)) continue;
    d.totals.push_back(total);
    for (size_t k = 0; k < np; ++k) d.values[k].push_back(std::strtod(f[k + 1].c_str(), nullptr));
  }
  if (d.totals.size() < 2) {
    *err = dir + "/samples.csv: fewer than 2 samples with a simulation to analyse";
    return false;
  }
  d.behavioural = behavioural_flags(d.totals, spec.behavioural);
  size_t nb = 0;
  for (bool b : d.behavioural) nb += b ? 1 : 0;
  std::string csv =
      "parameter,behavioural,others,ks_distance [-],ks_p [-],spearman_total [-],identifiability\n";
  for (size_t k = 0; k < np; ++k) {
    const Sensitivity s = sensitivity_of(d.values[k], d.totals, d.behavioural);
    csv += spec.params[k].group + "," + std::to_string(nb) + "," +
           std::to_string(d.totals.size() - nb) + "," + number(s.ks_distance) + "," +
           number(s.ks_p) + "," + number(s.spearman) + "," + s.identifiability + "\n";
  }
  // Written before the plot, so the table is there even when gnuplot fails.
  if (!kavoreport::replace_file(dir + "/sensitivity.csv", csv, err)) return false;
  return draw_dotty(d, dir + "/dotty.png", err);
}

}  // namespace

// Binary mode keeps the bytes as they are, which the comparison of the spec.ini copies relies on.
bool read_file(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *text = ss.str();
  return true;
}

// Checks every folder against the first, collects the rows by index, makes sure none is missing,
// and only then writes. A failed check therefore leaves `dir` as it was, and `dir` may be one of
// the folders read.
bool merge_outputs(const std::vector<std::string>& outs, const std::string& dir, std::string* err) {
  std::string spec_text;
  SampleSpec spec;
  SamplesFile joined;
  std::map<long, std::string> origin;
  for (size_t i = 0; i < outs.size(); ++i) {
    const std::string spec_path = outs[i] + "/spec.ini";
    std::string text;
    if (!read_file(spec_path, &text)) {
      *err = spec_path + ": cannot be read (not an output folder of kavo-mc sample)";
      return false;
    }
    if (i == 0) {
      spec_text = text;
      // The number of reaches of the run is not known here, so the limit is INT_MAX; the sample
      // command applied the real one.
      if (!parse_sample_spec(text, spec_path, INT_MAX, &spec, err)) return false;
    } else if (text != spec_text) {
      *err = spec_path + ": differs from " + outs[0] + "/spec.ini (shards of another sampling file)";
      return false;
    }
    SamplesFile f;
    const std::string csv = outs[i] + "/samples.csv";
    if (!read_samples(csv, &f, err)) return false;
    if (i == 0) {
      joined.header = f.header;
    } else if (f.header != joined.header) {
      *err = csv + ": header differs from " + outs[0] + "/samples.csv";
      return false;
    }
    for (auto& [index, line] : f.rows) {
      if (index >= spec.samples) {
        *err = csv + ": index " + std::to_string(index) + " beyond samples=" +
               std::to_string(spec.samples);
        return false;
      }
      // emplace keeps the first entry, so for a duplicate it->second still names the file that
      // held the index before. The same folder given twice is caught here too.
      auto [it, fresh] = origin.emplace(index, csv);
      if (!fresh) {
        *err = csv + ": index " + std::to_string(index) + " also in " + it->second +
               " (overlapping shards)";
        return false;
      }
      joined.rows.emplace(index, std::move(line));
    }
  }
  for (long i = 0; i < spec.samples; ++i)
    if (joined.rows.find(i) == joined.rows.end()) {
      // Widens the gap so that one message covers its whole run. With samples=6 and rows 0, 1 and
      // 4, i is 2 and last becomes 3: indices 2..3 missing, 3 of 6 present. Later gaps are not
      // listed.
      long last = i;
      while (last + 1 < spec.samples && joined.rows.find(last + 1) == joined.rows.end()) ++last;
      *err = outs[0] + "/samples.csv: indices " + std::to_string(i) + ".." +
             std::to_string(last) + " missing from the shards given (" +
             std::to_string(joined.rows.size()) + " of " + std::to_string(spec.samples) + ")";
      return false;
    }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    *err = dir + ": cannot be created: " + ec.message();
    return false;
  }
  if (!kavoreport::replace_file(dir + "/spec.ini", spec_text, err)) return false;
  if (!kavoreport::replace_file(dir + "/samples.csv", samples_text(joined.header, joined.rows), err))
    return false;
  // The joined samples.csv is already in place by now, so it remains when the analysis fails, for
  // example with fewer than 2 usable samples.
  return analyse(spec, joined, dir, err);
}

}  // namespace mc
