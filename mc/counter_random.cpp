// SplitMix64-based counter generator (see counter_random.hpp).
#include "mc/counter_random.hpp"

namespace mc {
namespace {

// Chains seed, stream and counter through mix, so each key affects the bits that the two bounded
// draws reduce.
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

std::uint64_t counter_bits(std::uint64_t seed, std::uint64_t stream, std::uint64_t counter) {
  std::uint64_t z = mix(seed + kGolden);
  z = mix(z ^ (stream + kGolden));
  z = mix(z ^ (counter * kGolden + kGolden));
  return z;
}

double counter_uniform(std::uint64_t seed, std::uint64_t stream, std::uint64_t counter) {
  // Dropping 11 bits leaves 53, which a double holds exactly, so the largest result is 1 - 2^-53.
  return static_cast<double>(counter_bits(seed, stream, counter) >> 11) * 0x1.0p-53;
}

int counter_below(std::uint64_t seed, std::uint64_t stream, std::uint64_t counter, int n) {
  const std::uint64_t hi = counter_bits(seed, stream, counter) >> 32;
  // With hi = 2^31 and n = 10 this gives 5; the product fits in 64 bits.
  return static_cast<int>((hi * static_cast<std::uint64_t>(n)) >> 32);
}

}  // namespace mc
