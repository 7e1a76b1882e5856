// Helpers of the kavo-mc tests: scratch copies of the bundled example, running a program from
// an argument vector with its standard error captured, reading files.
#pragma once

#include <string>
#include <vector>

namespace mctest {

// A fresh temporary folder (removed when the test program ends).
std::string temp_dir(const char* tag);

// Copies the bundled tracer example into a fresh folder; returns its path.
std::string copy_example(const char* tag);

// Runs argv[0] with the arguments; `err` receives its standard error.  Returns the exit status
// (or 128 + signal).
int run(const std::vector<std::string>& argv, std::string* err, const std::string& cwd = "");

std::string read(const std::string& path);
void write(const std::string& path, const std::string& text);

// The lines of a text, without line feeds.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace mctest
