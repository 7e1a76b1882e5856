// The ten transport parameters of a reach as kavo-mc names them, in the order of the model's
// parameter vector (dispersion, channel area, storage area, exchange, channel decay, storage
// decay, accessible sediment, distribution coefficient, channel sorption, storage sorption),
// with the units of the model's input (L length, M mass, s second).
#pragma once

namespace mc {

constexpr int kParamCount = 10;

struct ParamName {
  const char* name;   // key of a sampling-file group [reach.R.NAME]
  const char* unit;   // unit text of the CSV header
};

extern const ParamName kParamNames[kParamCount];

// Position 0..9 of `name` in the parameter vector, or -1 when it is none of the ten.
int param_index(const char* name);

}  // namespace mc
