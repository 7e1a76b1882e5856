// Writing and reading samples.csv (see samples_table.hpp).
#include "mc/samples_table.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "mc/parameter_names.hpp"
#include "report/general_number.hpp"

namespace mc {
namespace {

// 17 significant digits are enough to read back exactly the same double.
std::string number(double v) { return kavoreport::general_number(v, 17); }

}  // namespace

// The columns must stay in step with sample_row_tail: parameters, one sum per group, total,
// message. read_samples refuses rows whose field count differs from the header's.
std::string samples_header(const SampleSpec& spec, const RunShape& shape) {
  std::string h = "index";
  for (const SampledParam& p : spec.params)
    h += "," + p.group + " [" + kParamNames[p.param].unit + "]";
  const std::string unit = shape.iweight == 1 ? " [-]" : " [(M/L^3)^2]";
  for (const ReachGroup& g : shape.groups) {
    if (g.first == g.last)
      h += ",wss.reach_" + std::to_string(g.last) + unit;
    else
      h += ",wss.reaches_" + std::to_string(g.first) + "-" + std::to_string(g.last) + unit;
  }
  h += ",wss.total" + unit + ",message";
  return h;
}

std::vector<ParamValue> sample_values(const SampleSpec& spec, long index) {
  std::vector<ParamValue> v;
  for (size_t k = 0; k < spec.params.size(); ++k)
    v.push_back(ParamValue{spec.params[k].reach, spec.params[k].param,
                           sample_value(spec, index, static_cast<int>(k))});
  return v;
}

// On success e.sums must hold ngroups entries, as nothing pads a shorter list.
std::string sample_row_tail(const std::vector<ParamValue>& values, const Evaluation& e,
                            size_t ngroups) {
  std::string s;
  for (size_t k = 0; k < values.size(); ++k) {
    if (k > 0) s += ",";
    s += number(values[k].value);
  }
  if (e.ok) {
    for (double x : e.sums) s += "," + number(x);
    s += "," + number(e.total) + ",";
  } else {
    // With ngroups = 2 this writes three commas, opening two empty sums and an empty total; the
    // next comma opens the message. A successful row has the same four commas.
    for (size_t g = 0; g <= ngroups; ++g) s += ",";
    s += "," + csv_field(e.message);
  }
  return s;
}

// A line feed becomes a blank even inside quotes, because read_samples takes one line as one row.
// Quotes are doubled: a "b" is written as "a ""b""".
std::string csv_field(const std::string& s) {
  bool quote = !s.empty() && s[0] == ' ';
  for (char c : s)
    if (c == ',' || c == '"' || c == '\n') quote = true;
  if (!quote) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c == '\n' ? ' ' : c;
  }
  return q + "\"";
}

std::vector<std::string> split_csv(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool in_quotes = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (in_quotes) {
      // The doubled quote has to be tested before the closing one, or "" would end the field.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cur += '"';
        ++i;
      } else if (c == '"') {
        in_quotes = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      in_quotes = true;
    } else if (c == ',') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // No comma closes the last field, so it is added here. A line ending in a comma thus gets an
  // empty last field, as successful rows need for their empty message.
  out.push_back(cur);
  return out;
}

bool read_samples(const std::string& path, SamplesFile* file, std::string* err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *err = path + ": cannot be read";
    return false;
  }
  file->rows.clear();
  if (!std::getline(in, file->header) || file->header.rfind("index,", 0) != 0) {
    *err = path + ": no samples header (index,...)";
    return false;
  }
  const size_t columns = split_csv(file->header).size();
  std::string line;
  long lineno = 1;
  while (std::getline(in, line)) {
    ++lineno;
    if (line.empty()) continue;
    char* end = nullptr;
    const long index = std::strtol(line.c_str(), &end, 10);
    // The index must run straight up to the first comma. The field count also catches a row cut
    // off before its last comma.
    if (end == line.c_str() || *end != ',' || index < 0 || split_csv(line).size() != columns) {
      *err = path + ": line " + std::to_string(lineno) + " is not a sample row";
      return false;
    }
    // emplace leaves an existing row alone and reports it, so a repeated index is an error and not
    // an overwrite.
    if (!file->rows.emplace(index, line).second) {
      *err = path + ": index " + std::to_string(index) + " appears twice";
      return false;
    }
  }
  return true;
}

// The rows already contain their index. The map orders them by number, so 10 follows 9 whatever
// order they were added in.
std::string samples_text(const std::string& header, const std::map<long, std::string>& rows) {
  std::string t = header + "\n";
  for (const auto& [index, line] : rows) t += line + "\n";
  return t;
}

}  // namespace mc
