// Names and units of the ten reach parameters (see parameter_names.hpp).
#include "mc/parameter_names.hpp"

#include <cstring>

namespace mc {

const ParamName kParamNames[kParamCount] = {
    {"dispersion", "L^2/s"},   {"area", "L^2"},           {"storage_area", "L^2"},
    {"exchange", "1/s"},       {"decay", "1/s"},          {"storage_decay", "1/s"},
    {"sediment", "M/L^3"},     {"distribution", "L^3/M"}, {"sorption", "1/s"},
    {"storage_sorption", "1/s"},
};

int param_index(const char* name) {
  for (int i = 0; i < kParamCount; ++i)
    if (std::strcmp(kParamNames[i].name, name) == 0) return i;
  return -1;
}

}  // namespace mc
