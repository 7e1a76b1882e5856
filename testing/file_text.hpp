// Whole files as text for the tests: reading, writing, and splitting a text into its lines.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The whole file as bytes; "" when it cannot be read.  `exists` (when given) tells whether the
// file could be opened.
std::string file_text(const std::string& path, bool* exists = nullptr);

// Replaces the file by `text`; false when it cannot be written.
bool write_file(const std::string& path, const std::string& text);

// Whether something (file, folder, symbolic link, ...) is at `path` itself.
bool file_exists(const std::string& path);

// Whether `path` leads to something after following symbolic links (a dangling link does not).
bool target_exists(const std::string& path);

// The lines of a text without their line feeds; a final line feed does not start a further
// (empty) line.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace testsupport
