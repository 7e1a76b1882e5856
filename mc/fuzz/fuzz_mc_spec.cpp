// Fuzz target: the sampling-file reader on arbitrary text.  An accepted sampling file must describe what the
// checks promise (1 <= reach <= 4, low <= high, low > 0 for loguniform) and its values must lie
// in their ranges.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mc/sample_spec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  mc::SampleSpec spec;
  std::string err;
  if (!mc::parse_sample_spec(text, "fuzz.ini", 4, &spec, &err)) {
    if (err.rfind("fuzz.ini: ", 0) != 0) std::abort();
    return 0;
  }
  if (spec.samples < 1 || spec.params.empty()) std::abort();
  for (size_t k = 0; k < spec.params.size(); ++k) {
    const mc::SampledParam& p = spec.params[k];
    if (p.reach < 1 || p.reach > 4 || !(p.low <= p.high) || (p.log && !(p.low > 0.0))) std::abort();
    for (long i = 0; i < 4; ++i) {
      const double v = mc::sample_value(spec, i, static_cast<int>(k));
      if (!(v >= p.low && v <= p.high)) std::abort();
    }
  }
  return 0;
}
