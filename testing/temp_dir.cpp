// Private temporary directories of the tests (see temp_dir.hpp).
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace testsupport {

std::string temp_root() {
  const char* base = std::getenv("TMPDIR");
  return (base != nullptr && base[0] != '\0') ? base : "/tmp";
}

std::string make_temp_dir(const char* prefix, const char* base) {
  std::string tmpl = base != nullptr ? base : temp_root();
  tmpl += "/";
  tmpl += prefix;
  tmpl += "XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return "";
  return tmpl;
}

bool remove_tree(const std::string& path) {
  if (path.empty()) return true;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !ec && !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

void remove_tree_unless_failed(const std::string& path) {
  if (path.empty()) return;
  if (::testing::Test::HasFailure()) {
    std::fprintf(stderr, "kept for inspection: %s\n", path.c_str());
    return;
  }
  remove_tree(path);
}

namespace {

// Directories this process made and still owns, with the process that made them.  A test
// process that ends by exit() (a death test's child runs the test again and leaves that way)
// never runs the owners' destructors; the exit handler removes what is left.  A forked child
// holds copies of its parent's entries and must leave those alone.
struct Owned {
  std::string path;
  pid_t pid;
};

// Never destroyed: a TempDir that is itself a static object may end after the exit handlers.
std::vector<Owned>& owned() {
  static std::vector<Owned>* dirs = new std::vector<Owned>;
  return *dirs;
}

void remove_owned() {
  for (const Owned& d : owned())
    if (d.pid == getpid()) remove_tree(d.path);
}

void own(const std::string& path) {
  if (path.empty()) return;
  static bool registered = false;
  if (!registered) {
    std::atexit(remove_owned);
    registered = true;
  }
  owned().push_back(Owned{path, getpid()});
}

void disown(const std::string& path) {
  std::vector<Owned>& v = owned();
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].path == path && v[i].pid == getpid()) {
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

}  // namespace

TempDir::TempDir(const char* prefix, Keep keep) : path_(make_temp_dir(prefix)), keep_(keep) {
  own(path_);
}

TempDir::~TempDir() {
  disown(path_);
  if (keep_ == KeepOnFailure)
    remove_tree_unless_failed(path_);
  else
    remove_tree(path_);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string program_temp_dir(const char* prefix) {
  std::string d = make_temp_dir(prefix);
  if (d.empty()) {
    std::perror("mkdtemp");
    std::abort();
  }
  own(d);
  return d;
}

}  // namespace testsupport
