// Counter-based random numbers: a value is a pure function of (seed, stream, counter), built from
// the SplitMix64 finaliser
//   z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9,  z = (z ^ (z >> 27)) * 0x94D049BB133111EB,
//   z = z ^ (z >> 31),
// applied to the three keys in turn with the golden-ratio increment 0x9E3779B97F4A7C15 between
// them.  No state is carried from one draw to the next, so the draws of sample i are the same
// whichever process computes it and in whatever order.
#pragma once

#include <cstdint>

namespace mc {

// 64 mixed bits of (seed, stream, counter).
std::uint64_t counter_bits(std::uint64_t seed, std::uint64_t stream, std::uint64_t counter);

// Uniform in [0, 1) with 53 random bits.
double counter_uniform(std::uint64_t seed, std::uint64_t stream, std::uint64_t counter);

// Uniform whole number in [0, n), n >= 1 (multiply-shift on 32 high bits; the bias is below
// n / 2^32, negligible for the residual counts of a reach).
int counter_below(std::uint64_t seed, std::uint64_t stream, std::uint64_t counter, int n);

}  // namespace mc
