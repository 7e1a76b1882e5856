// Private temporary directories of the tests: made with mkdtemp below $TMPDIR (or /tmp) under a
// name prefix, and removed with everything in them when their owner ends.
#pragma once

#include <string>

namespace testsupport {

// The folder that temporary directories are made in: $TMPDIR when it is set and not empty,
// else /tmp.
std::string temp_root();

// Makes a fresh directory "<base>/<prefix>XXXXXX" readable only by its owner; without a base,
// below temp_root().  Returns its path, or "" when it cannot be made.
std::string make_temp_dir(const char* prefix, const char* base = nullptr);

// Removes `path` and everything below it (a missing path is no error).  False when something
// stayed.
bool remove_tree(const std::string& path);

// Removes `path` like remove_tree unless the current GoogleTest test has failed; then the
// directory stays for inspection and its path is printed.
void remove_tree_unless_failed(const std::string& path);

// A private directory that lives as long as the object.  With KeepOnFailure the directory stays
// when the current GoogleTest test has failed by the time the object ends, and its path is
// printed, so the files of the failed run can be looked at.
class TempDir {
 public:
  enum Keep { RemoveAlways, KeepOnFailure };

  explicit TempDir(const char* prefix, Keep keep = RemoveAlways);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory ("" when it could not be made).
  const std::string& path() const { return path_; }
  bool ok() const { return !path_.empty(); }
  // path() + "/" + name.
  std::string file(const std::string& name) const;

 private:
  std::string path_;
  Keep keep_;
};

// A directory that stays until the test program ends (then it is removed with its contents),
// for helpers that hand out plain paths.  Aborts the program when it cannot be made.
std::string program_temp_dir(const char* prefix);

}  // namespace testsupport
