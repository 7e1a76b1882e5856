// Helpers of the kavo-mc tests: scratch copies of the bundled example and running a program
// from an argument vector with its standard error captured.  Files as text come from the
// shared test support (testing/file_text.hpp).
#pragma once

#include <string>
#include <vector>

#include "testing/file_text.hpp"

namespace mctest {

// A fresh temporary folder (removed when the test program ends).
std::string temp_dir(const char* tag);

// Copies the bundled tracer example into a fresh folder; returns its path.
std::string copy_example(const char* tag);

// Runs argv[0] with the arguments; `err` receives its standard error.  Returns the exit status
// (or 128 + signal).
int run(const std::vector<std::string>& argv, std::string* err, const std::string& cwd = "");

}  // namespace mctest
