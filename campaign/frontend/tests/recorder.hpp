// Recording stand-ins for the programs the front end starts. Each is a small shell script that
// appends its argument vector, NUL-separated and introduced by "CALL", to one log file, after an
// optional pause (to show that the caller waits), and exits with a chosen status.  The folders
// and files around them come from the shared test support.
#pragma once

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

namespace rec {

// A new private directory under the temporary folder, removed at the end of the test program.
inline std::string temp_dir(const char* tag) {
  return testsupport::program_temp_dir((std::string(tag) + ".").c_str());
}

// Whether `path` names something, following symbolic links (a dangling link counts as absent).
using testsupport::target_exists;

// Makes `dir`/`name` a recording program that logs to `log`. `pause` is a sleep(1) argument.
inline void make_recorder(const std::string& dir, const std::string& name, const std::string& log,
                          const char* pause = "0", int status = 0) {
  std::string path = dir + "/" + name;
  std::string script = "#!/bin/sh\nsleep " + std::string(pause) + "\n{ printf 'CALL\\0%s\\0' \"$0\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } >> '" + log +
                       "'\nexit " + std::to_string(status) + "\n";
  testsupport::write_file(path, script);
  chmod(path.c_str(), 0755);
}

// The argument vectors logged so far, argv[0] first.
inline std::vector<std::vector<std::string>> calls(const std::string& log) {
  std::string data = testsupport::file_text(log);
  std::vector<std::vector<std::string>> out;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find('\0', pos);
    if (end == std::string::npos) break;
    std::string word = data.substr(pos, end - pos);
    pos = end + 1;
    if (word == "CALL")
      out.emplace_back();
    else if (!out.empty())
      out.back().push_back(word);
  }
  return out;
}

}  // namespace rec
