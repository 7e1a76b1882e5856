// Whole files as text for the tests (see file_text.hpp).
#include "testing/file_text.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace testsupport {

// An unreadable path and an empty file both give "", so only `exists` tells them apart.
std::string file_text(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  if (exists != nullptr) *exists = static_cast<bool>(in);
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing writes out the buffered bytes, so a failure at that point still shows in the stream
  // state returned below; a failed open shows there too.
  out.close();
  return static_cast<bool>(out);
}

bool file_exists(const std::string& path) {
  struct stat sb;
  // lstat does not follow a link, so a dangling one counts as existing here.
  return lstat(path.c_str(), &sb) == 0;
}

bool target_exists(const std::string& path) {
  struct stat sb;
  return stat(path.c_str(), &sb) == 0;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // "a\nb" leaves "b" in cur and it is added; "a\n" leaves nothing.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

}  // namespace testsupport
