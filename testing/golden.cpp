// Golden comparison of texts with a column ruler (see golden.hpp).
#include "testing/golden.hpp"

#include <algorithm>
#include <vector>

#include "testing/file_text.hpp"

namespace testsupport {

std::string column_ruler(size_t width) {
  std::string r;
  for (size_t c = 1; c <= width; ++c) {
    // Tens are tested before fives, since every multiple of ten is also one of five. Column 100
    // gives (100 / 10) % 10 = 0, so the digit wraps.
    if (c % 10 == 0)
      r += static_cast<char>('0' + (c / 10) % 10);
    else if (c % 5 == 0)
      r += '+';
    else
      r += '.';
  }
  return r;
}

std::string golden_difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  const std::vector<std::string> e = lines_of(expected), a = lines_of(actual);
  const size_t n = std::max(e.size(), a.size());
  for (size_t i = 0; i < n; ++i) {
    const bool have_e = i < e.size(), have_a = i < a.size();
    if (have_e && have_a && e[i] == a[i]) continue;
    const std::string el = have_e ? "[" + e[i] + "]" : "<no line>";
    const std::string al = have_a ? "[" + a[i] + "]" : "<no line>";
    // The ruler covers the longer of the two lines; a missing line counts as zero columns.
    const size_t width = std::max(have_e ? e[i].size() : 0, have_a ? a[i].size() : 0);
    // The ten blanks before the ruler match the length of "expected [" and "actual   [", which
    // puts column 1 above the first character.
    return "first difference at line " + std::to_string(i + 1) + ":\n          " +
           column_ruler(width) + "\nexpected " + el + "\nactual   " + al + "\n";
  }
  // Reached when the lines agree although the texts do not: "a\n" and "a" both split into one line
  // "a".
  return "texts differ in their line ends (expected " + std::to_string(expected.size()) +
         " bytes, got " + std::to_string(actual.size()) + ")\n";
}

::testing::AssertionResult same_text(const std::string& expected, const std::string& actual) {
  const std::string d = golden_difference(expected, actual);
  if (d.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << d;
}

}  // namespace testsupport
