// Recording stand-ins for the programs the front end starts. Each is a small shell script that
// appends its argument vector, NUL-separated and introduced by "CALL", to one log file, after an
// optional pause (to show that the caller waits), and exits with a chosen status.
#pragma once

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rec {

// The directories temp_dir made in this test program; removed when the program ends.
inline std::vector<std::string>& made_temp_dirs() {
  static std::vector<std::string> dirs;
  return dirs;
}

inline void remove_made_temp_dirs() {
  for (const std::string& d : made_temp_dirs()) {
    std::error_code ignored;
    std::filesystem::remove_all(d, ignored);
  }
}

// A new private directory under the temporary folder, removed at the end of the test program.
inline std::string temp_dir(const char* tag) {
  std::string tmpl = std::string(g_get_tmp_dir()) + "/" + tag + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* d = g_mkdtemp(buf.data());
  if (!d) return std::string();
  if (made_temp_dirs().empty()) std::atexit(remove_made_temp_dirs);
  made_temp_dirs().push_back(d);
  return std::string(d);
}

inline bool write_file(const std::string& path, const std::string& content) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return false;
  fwrite(content.data(), 1, content.size(), f);
  return fclose(f) == 0;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline bool exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

// Makes `dir`/`name` a recording program that logs to `log`. `pause` is a sleep(1) argument.
inline void make_recorder(const std::string& dir, const std::string& name, const std::string& log,
                          const char* pause = "0", int status = 0) {
  std::string path = dir + "/" + name;
  std::string script = "#!/bin/sh\nsleep " + std::string(pause) + "\n{ printf 'CALL\\0%s\\0' \"$0\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } >> '" + log +
                       "'\nexit " + std::to_string(status) + "\n";
  write_file(path, script);
  chmod(path.c_str(), 0755);
}

// The argument vectors logged so far, argv[0] first.
inline std::vector<std::vector<std::string>> calls(const std::string& log) {
  std::string data = read_file(log);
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
