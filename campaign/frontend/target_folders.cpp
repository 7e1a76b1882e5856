// Folders of the analysis targets: paths made absolute and reduced on their text, the test
// whether a path lies under the evaluation root, and making the missing folders there.
#include "target_folders.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>

std::string reduced_path(const std::string& path) {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    gchar* cwd = g_get_current_dir();
    full = std::string(cwd) + "/" + path;
    g_free(cwd);
  }
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= full.size()) {
    size_t slash = full.find('/', pos);
    if (slash == std::string::npos) slash = full.size();
    std::string part = full.substr(pos, slash - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

bool path_lies_under(const std::string& path, const std::string& root) {
  if (root.empty()) return false;
  std::string p = reduced_path(path), r = reduced_path(root);
  if (r == "/") return true;
  return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

std::string target_folder(const std::string& target) {
  size_t slash = target.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return target.substr(0, slash);
}

int make_folders_under(const std::string& root, const std::vector<std::string>& folders,
                       std::string* failed, int* err_no) {
  for (const std::string& f : folders) {
    if (f.empty() || !path_lies_under(f, root)) continue;
    if (g_file_test(f.c_str(), G_FILE_TEST_IS_DIR)) continue;
    // The reduced form, so that "a/../b" makes only b.
    std::string dir = reduced_path(f);
    if (g_mkdir_with_parents(dir.c_str(), 0755) != 0) {
      *failed = f;
      *err_no = errno;
      return -1;
    }
  }
  return 0;
}
