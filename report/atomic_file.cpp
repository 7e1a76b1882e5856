// Atomic replacement of a file (see atomic_file.hpp).
#include "report/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kavoreport {

// Replaces a file by renaming a finished temporary file over it, so a reader of the path finds the
// old content or the whole new one. commit_file takes a temporary already written by the caller,
// while replace_file creates and fills its own. Both sync the data before the rename. On failure
// they remove the temporary, leave the old file in place and set err, which must not be null.
bool commit_file(const std::string& tmp, const std::string& path, std::string* err) {
  const int fd = ::open(tmp.c_str(), O_RDONLY);
  if (fd < 0 || ::fsync(fd) != 0) {
    *err = path + ": cannot be written: " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  ::close(fd);
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    *err = path + ": cannot be replaced: " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool replace_file(const std::string& path, const std::string& text, std::string* err) {
  std::vector<char> name(path.begin(), path.end());
  const char suffix[] = ".tmp-XXXXXX";
  // sizeof counts the terminating null that mkstemp needs. The suffix keeps the temporary in the
  // target's directory, since rename cannot cross file systems.
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    *err = path + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  const std::string tmp(name.data());
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = path + ": cannot be written: " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    // A write may take only part of the text; the next pass continues after it.
    done += static_cast<size_t>(n);
  }
  if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0 || ::close(fd) != 0) {
    *err = path + ": cannot be written: " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    *err = path + ": cannot be replaced: " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace kavoreport
