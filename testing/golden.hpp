// Golden comparison of texts: on a difference, the first differing line with the expected and
// the actual line under a column ruler, so that a fault in a fixed column shows at a glance.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// The column ruler of `width` columns: '.' for a column, '+' for every fifth, the last digit of
// the tens for every tenth ("....+....1....+....2").
std::string column_ruler(size_t width);

// "" when the texts are equal; otherwise a report of the first differing line:
//   first difference at line 3:
//            ....+....1....+
//   expected [  1.5000E+00  ]
//   actual   [  1.5001E+00  ]
// A missing line shows as <no line>; texts whose lines agree but whose line ends differ are
// reported with their byte counts.
std::string golden_difference(const std::string& expected, const std::string& actual);

// For EXPECT_TRUE/ASSERT_TRUE: success when equal, else failure carrying golden_difference.
::testing::AssertionResult same_text(const std::string& expected, const std::string& actual);

}  // namespace testsupport
