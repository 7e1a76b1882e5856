// Reading and checking a sampling file (a key file) (see sample_spec.hpp).
#include "mc/sample_spec.hpp"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mc/counter_random.hpp"
#include "mc/parameter_names.hpp"

namespace mc {
namespace {

// Always returns false, so a check can set the message and leave in one statement. err is written
// unconditionally and must not be null.
bool fail(std::string* err, const std::string& path, const std::string& group,
          const std::string& what) {
  *err = path + ": [" + group + "] " + what;
  return false;
}

// A whole number or real of a key, as text parsed strictly (GLib's own readers accept
// trailing junk in some versions).  Returns false when the key is missing or not a number.
bool key_text(GKeyFile* kf, const char* group, const char* key, std::string* out) {
  // The value comes back as a fresh allocation, or null for a missing key. It is copied to out
  // before g_free, and trailing blanks are then cut because the number parsers accept nothing
  // after the last digit.
  gchar* v = g_key_file_get_value(kf, group, key, nullptr);
  if (v == nullptr) return false;
  *out = v;
  g_free(v);
  while (!out->empty() && (out->back() == ' ' || out->back() == '\t')) out->pop_back();
  // True means only that the key is present. An empty value also gets here and is refused later by
  // the caller's parser or comparison.
  return true;
}

// Accepts s only if strtod consumes all of it: "0.5x" stops at the x and fails, "1e999" fails
// through errno, and "inf" or "nan" through isfinite. *v may be overwritten even when the result
// is false.
bool to_double(const std::string& s, double* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so a stale value would reject a good
  // number.
  errno = 0;
  *v = std::strtod(s.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(*v);
}

// Base 10 and whole text only: "1e3" stops at the e and is refused rather than read as 1.
bool to_long(const std::string& s, long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *v = std::strtol(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool to_u64(const std::string& s, std::uint64_t* v) {
  // strtoull accepts a minus sign and wraps, so "-1" would become the seed 18446744073709551615.
  if (s.empty() || s[0] == '-') return false;
  char* end = nullptr;
  errno = 0;
  *v = std::strtoull(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// samples and seed are required, behavioural is optional. The first failing check decides the
// message, and t still holds the text as written so that the message can quote it.
bool read_run_group(GKeyFile* kf, const std::string& path, SampleSpec* spec, std::string* err) {
  const char* g = "run";
  if (!g_key_file_has_group(kf, g)) return fail(err, path, g, "group missing");
  std::string t;
  if (!key_text(kf, g, "samples", &t)) return fail(err, path, g, "samples= missing");
  if (!to_long(t, &spec->samples) || spec->samples < 1 || spec->samples > 100000000)
    return fail(err, path, g, "samples=" + t + " is not a whole number from 1 to 100000000");
  if (!key_text(kf, g, "seed", &t)) return fail(err, path, g, "seed= missing");
  if (!to_u64(t, &spec->seed)) return fail(err, path, g, "seed=" + t + " is not a whole number >= 0");
  spec->behavioural = 0.1;
  if (key_text(kf, g, "behavioural", &t)) {
    // Both ends are excluded, so 0 and 1 are refused along with anything outside them.
    if (!to_double(t, &spec->behavioural) || !(spec->behavioural > 0.0) ||
        !(spec->behavioural < 1.0))
      return fail(err, path, g, "behavioural=" + t + " is not a fraction between 0 and 1");
  }
  // Unknown keys are an error because a misspelling would otherwise pass unnoticed: with
  // "behavioral=0.2" the run would silently use 0.1.
  gchar** keys = g_key_file_get_keys(kf, g, nullptr, nullptr);
  std::string unknown;
  for (gchar** k = keys; k != nullptr && *k != nullptr; ++k)
    if (std::strcmp(*k, "samples") != 0 && std::strcmp(*k, "seed") != 0 &&
        std::strcmp(*k, "behavioural") != 0 && unknown.empty())
      unknown = *k;
  // The first unknown name has been copied into a string, so the list can be released before the
  // error return.
  g_strfreev(keys);
  if (!unknown.empty()) return fail(err, path, g, "unknown key " + unknown);
  return true;
}

// The caller has already matched the prefix "reach.", which makes skipping six characters valid.
// The parameter is built in a local and appended only after every check has passed.
bool read_param_group(GKeyFile* kf, const std::string& path, const char* g, int nreach,
                      SampleSpec* spec, std::string* err) {
  // reach.R.NAME
  const char* rest = g + 6;
  char* end = nullptr;
  errno = 0;
  const long r = std::strtol(rest, &end, 10);
  // For "reach.2.dispersion" strtol stops at the second dot and the name starts right after it.
  // "reach..area" has no digits and "reach.2" has no second dot, so both are refused.
  if (end == rest || *end != '.' || errno != 0)
    return fail(err, path, g, "not of the form reach.R.NAME");
  const char* name = end + 1;
  const int k = param_index(name);
  if (k < 0)
    return fail(err, path, g,
                std::string("unknown parameter ") + name +
                    " (dispersion, area, storage_area, exchange, decay, storage_decay, sediment, "
                    "distribution, sorption, storage_sorption)");
  // The range is checked while r is still a long, so the later cast to int cannot cut off a large
  // number.
  if (r < 1 || r > nreach)
    return fail(err, path, g,
                "reach " + std::to_string(r) + " out of range: the run has " +
                    std::to_string(nreach) + " reach" + (nreach == 1 ? "" : "es"));
  // The parsed numbers are compared, not the group names: [reach.2.area] and [reach.02.area] are
  // different groups to GLib but the same parameter here, and would otherwise be sampled twice.
  for (const SampledParam& p : spec->params)
    if (p.reach == r && p.param == k) return fail(err, path, g, "same parameter as [" + p.group + "]");
  SampledParam p;
  p.group = g;
  p.reach = static_cast<int>(r);
  p.param = k;
  std::string t;
  if (!key_text(kf, g, "distribution", &t)) return fail(err, path, g, "distribution= missing");
  if (t == "uniform")
    p.log = false;
  else if (t == "loguniform")
    p.log = true;
  else
    return fail(err, path, g, "distribution=" + t + " is neither uniform nor loguniform");
  if (!key_text(kf, g, "low", &t)) return fail(err, path, g, "low= missing");
  if (!to_double(t, &p.low)) return fail(err, path, g, "low=" + t + " is not a number");
  if (!key_text(kf, g, "high", &t)) return fail(err, path, g, "high= missing");
  if (!to_double(t, &p.high)) return fail(err, path, g, "high=" + t + " is not a number");
  // low equal to high is allowed and holds the parameter at that one value in every sample.
  if (p.low > p.high) return fail(err, path, g, "low is above high");
  // sample_value takes the logarithm of low; since high is not below low, this one test covers
  // both ends.
  if (p.log && !(p.low > 0.0)) return fail(err, path, g, "loguniform needs low > 0");
  gchar** keys = g_key_file_get_keys(kf, g, nullptr, nullptr);
  std::string unknown;
  for (gchar** key = keys; key != nullptr && *key != nullptr; ++key)
    if (std::strcmp(*key, "distribution") != 0 && std::strcmp(*key, "low") != 0 &&
        std::strcmp(*key, "high") != 0 && unknown.empty())
      unknown = *key;
  g_strfreev(keys);
  if (!unknown.empty()) return fail(err, path, g, "unknown key " + unknown);
  // Appending in file order fixes the index k that sample_value uses and the order of the columns
  // in samples.csv.
  spec->params.push_back(p);
  return true;
}

}  // namespace

bool parse_sample_spec(const std::string& text, const std::string& path, int nreach,
                       SampleSpec* spec, std::string* err) {
  *spec = SampleSpec();
  GKeyFile* kf = g_key_file_new();
  GError* gerr = nullptr;
  if (!g_key_file_load_from_data(kf, text.data(), text.size(), G_KEY_FILE_NONE, &gerr)) {
    *err = path + ": " + (gerr != nullptr ? gerr->message : "not a key file");
    if (gerr != nullptr) g_error_free(gerr);
    g_key_file_free(kf);
    return false;
  }
  // [run] is read first wherever it stands in the file. From here on failures go through ok
  // instead of a return, so that the group list and the key file are released on every path.
  bool ok = read_run_group(kf, path, spec, err);
  gchar** groups = g_key_file_get_groups(kf, nullptr);
  for (gchar** g = groups; ok && g != nullptr && *g != nullptr; ++g) {
    if (std::strcmp(*g, "run") == 0) continue;
    if (std::strncmp(*g, "reach.", 6) != 0) {
      ok = fail(err, path, *g, "unknown group (expected [run] or [reach.R.NAME])");
      break;
    }
    ok = read_param_group(kf, path, *g, nreach, spec, err);
  }
  g_strfreev(groups);
  g_key_file_free(kf);
  // Tested only while ok holds, so an earlier and more precise message is not replaced.
  if (ok && spec->params.empty()) ok = fail(err, path, "run", "no [reach.R.NAME] group to sample");
  return ok;
}

bool read_sample_spec(const std::string& path, int nreach, SampleSpec* spec, std::string* err,
                      std::string* text_out) {
  gchar* text = nullptr;
  gsize len = 0;
  GError* gerr = nullptr;
  if (!g_file_get_contents(path.c_str(), &text, &len, &gerr)) {
    *err = path + ": " + (gerr != nullptr ? gerr->message : "cannot be read");
    if (gerr != nullptr) g_error_free(gerr);
    return false;
  }
  const std::string s(text, len);
  g_free(text);
  // Handed out before parsing, so the caller has the bytes even if the text is then refused.
  if (text_out != nullptr) *text_out = s;
  return parse_sample_spec(s, path, nreach, spec, err);
}

// Computed from the seed, the index and the parameter alone, with no generator state carried
// between calls, so samples can be evaluated in any order. k must be a valid position in
// spec.params.
double sample_value(const SampleSpec& spec, long index, int k) {
  const SampledParam& p = spec.params[static_cast<size_t>(k)];
  // The stream is the parameter itself (reach and name), so a value does not depend on the
  // order of the groups in the file.
  const std::uint64_t stream = static_cast<std::uint64_t>(p.reach) * 16u +
                               static_cast<std::uint64_t>(p.param);
  const double u = counter_uniform(spec.seed, static_cast<std::uint64_t>(index), stream);
  // Equal steps of u are equal ratios here: with low=0.01, high=100 and u=0.5 the result is 1,
  // where uniform would give 50.005.
  if (p.log) {
    const double a = std::log(p.low), b = std::log(p.high);
    // exp(ln x) can miss x by an ulp: keep the value inside the stated range.
    return std::clamp(std::exp(a + (b - a) * u), p.low, p.high);
  }
  return std::clamp(p.low + (p.high - p.low) * u, p.low, p.high);
}

}  // namespace mc
