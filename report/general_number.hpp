// Numbers of the CSV tables and plot scripts as text: the shortest %g form with a given number
// of significant digits (17 for a value that reads back to the same double).
#pragma once

#include <string>

namespace kavoreport {

// v printed with printf's %.<significant>g in the C locale's digits ("nan", "inf" as printf).
std::string general_number(double v, int significant);

}  // namespace kavoreport
