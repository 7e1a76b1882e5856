// Replacing a file atomically: the text goes to a temporary file in the same folder, which is
// flushed to the disk (fsync) and then renamed over the target, so a reader sees either the old
// or the complete new file, never a part.
#pragma once

#include <string>

namespace kavoreport {

// Writes `text` to `path` as above.  Returns true, or false with `err` = "PATH: reason".
bool replace_file(const std::string& path, const std::string& text, std::string* err);

// Flushes the existing file `tmp` to the disk and renames it to `path`.
bool commit_file(const std::string& tmp, const std::string& path, std::string* err);

}  // namespace kavoreport
