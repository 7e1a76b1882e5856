// Private temporary directories of the tests (see temp_dir.hpp).
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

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

TempDir::TempDir(const char* prefix, Keep keep) : path_(make_temp_dir(prefix)), keep_(keep) {}

TempDir::~TempDir() {
  if (keep_ == KeepOnFailure)
    remove_tree_unless_failed(path_);
  else
    remove_tree(path_);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

namespace {

std::vector<std::string>& program_dirs() {
  static std::vector<std::string> dirs;
  return dirs;
}

void remove_program_dirs() {
  for (const std::string& d : program_dirs()) remove_tree(d);
}

}  // namespace

std::string program_temp_dir(const char* prefix) {
  std::string d = make_temp_dir(prefix);
  if (d.empty()) {
    std::perror("mkdtemp");
    std::abort();
  }
  if (program_dirs().empty()) std::atexit(remove_program_dirs);
  program_dirs().push_back(d);
  return d;
}

}  // namespace testsupport
