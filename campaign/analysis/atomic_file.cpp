// Atomic replacement of output files (temporary file, fsync, rename).
#include "atomic_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Output goes to a temporary file beside the target, which takes the target's name by rename only
// once it is completely written, so a failed write leaves an earlier file as it was. After a
// successful open the caller writes to a->f and ends with either commit or abandon; a failed open
// leaves nothing to clean up.
int atomic_open(const char* path, AtomicFile* a, AnalysisStatus* st) {
  a->f = nullptr;
  int len = snprintf(a->path, sizeof a->path, "%s", path);
  int tlen = snprintf(a->temp, sizeof a->temp, "%s.tmpXXXXXX", path);
  if (len < 0 || tlen < 0 || static_cast<size_t>(tlen) >= sizeof a->temp) return status_fail(st, "path too long: %s", path);
  int fd = mkstemp(a->temp);
  if (fd < 0) return status_fail(st, "cannot create %s: %s", path, strerror(errno));
  // mkstemp makes the file private; results are ordinary files readable as the umask allows.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  a->f = fdopen(fd, "w");
  if (!a->f) {
    close(fd);
    unlink(a->temp);
    return status_fail(st, "cannot create %s: %s", path, strerror(errno));
  }
  return 0;
}

int atomic_commit(AtomicFile* a, AnalysisStatus* st) {
  bool bad = fflush(a->f) != 0 || ferror(a->f) != 0;
  // Syncing comes before the rename, so that the final name is not given to data still waiting to
  // reach the disk.
  if (!bad && fsync(fileno(a->f)) != 0) bad = true;
  if (fclose(a->f) != 0) bad = true;
  a->f = nullptr;
  if (bad) {
    unlink(a->temp);
    return status_fail(st, "cannot write %s", a->path);
  }
  if (rename(a->temp, a->path) != 0) {
    // Saved first because unlink may change errno.
    int e = errno;
    unlink(a->temp);
    return status_fail(st, "cannot replace %s: %s", a->path, strerror(e));
  }
  return 0;
}

void atomic_abandon(AtomicFile* a) {
  if (a->f) fclose(a->f);
  a->f = nullptr;
  unlink(a->temp);
}

int atomic_write_text(const char* path, const char* text, size_t size, AnalysisStatus* st) {
  AtomicFile a;
  if (atomic_open(path, &a, st) != 0) return -1;
  if (size > 0 && fwrite(text, 1, size, a.f) != size) {
    atomic_abandon(&a);
    return status_fail(st, "cannot write %s", path);
  }
  return atomic_commit(&a, st);
}
