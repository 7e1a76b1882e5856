// Numbers as %g text (see general_number.hpp).
#include "report/general_number.hpp"

#include <cstdio>

namespace kavoreport {

std::string general_number(double v, int significant) {
  char b[40];
  std::snprintf(b, sizeof b, "%.*g", significant, v);
  return b;
}

}  // namespace kavoreport
