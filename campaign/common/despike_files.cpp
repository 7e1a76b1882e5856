// Safe rewriting of point files: a replacement is written completely beside its target and then
// renamed over it, so a reader sees either the old or the new file and a failed run leaves the
// old one; before the first rewrite the raw record is copied once to <file>.orig.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "despike.hpp"

int spike_replace_open(const char* target, SpikeReplacement* r) {
  r->f = nullptr;
  r->temp[0] = '\0';
  size_t len = strlen(target);
  const char suffix[] = ".tmpXXXXXX";
  if (len + sizeof suffix > sizeof r->temp) return -1;
  memcpy(r->target, target, len + 1);
  memcpy(r->temp, target, len);
  memcpy(r->temp + len, suffix, sizeof suffix);
  int fd = mkstemp(r->temp);
  if (fd < 0) {
    r->temp[0] = '\0';
    return -1;
  }
  // The replacement keeps the permissions of the file it replaces (a new file gets the usual ones).
  struct stat st;
  mode_t mode;
  if (stat(target, &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  r->f = fdopen(fd, "w");
  if (!r->f) {
    close(fd);
    unlink(r->temp);
    r->temp[0] = '\0';
    return -1;
  }
  return 0;
}

void spike_replace_abort(SpikeReplacement* r) {
  if (r->f) fclose(r->f);
  r->f = nullptr;
  if (r->temp[0]) unlink(r->temp);
  r->temp[0] = '\0';
}

int spike_replace_commit(SpikeReplacement* r) {
  bool bad = ferror(r->f) != 0;
  if (fflush(r->f) != 0) bad = true;
  if (!bad && fsync(fileno(r->f)) != 0) bad = true;
  if (fclose(r->f) != 0) bad = true;
  r->f = nullptr;
  if (!bad && rename(r->temp, r->target) != 0) bad = true;
  if (bad) {
    unlink(r->temp);
    r->temp[0] = '\0';
    return -1;
  }
  r->temp[0] = '\0';
  return 0;
}

int spike_copy_file(const char* from, const char* to) {
  FILE* in = fopen(from, "rb");
  if (!in) return 1;
  SpikeReplacement r;
  if (spike_replace_open(to, &r) != 0) {
    fclose(in);
    return -1;
  }
  // The copy carries the permissions of its source, as a renamed file would.
  struct stat st;
  if (fstat(fileno(in), &st) == 0) fchmod(fileno(r.f), st.st_mode & 07777);
  char buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, in)) > 0) {
    if (fwrite(buf, 1, got, r.f) != got) break;
  }
  bool bad = ferror(in) != 0;
  fclose(in);
  if (bad) {
    spike_replace_abort(&r);
    return -1;
  }
  return spike_replace_commit(&r) == 0 ? 0 : -1;
}

int spike_keep_original(const std::string& path) {
  std::string orig = path + ".orig";
  struct stat st;
  if (lstat(orig.c_str(), &st) == 0) return 0;  // kept by an earlier run
  if (errno != ENOENT) return -1;
  return spike_copy_file(path.c_str(), orig.c_str()) == 0 ? 0 : -1;
}

FILE* spike_open_input(const char* program, const std::string& path) {
  FILE* f = fopen(path.c_str(), "r");
  if (!f) fprintf(stderr, "%s: Datei kann nicht gelesen werden: %s\n", program, path.c_str());
  return f;
}

int spike_load_request(const char* program, const std::string& dir, SpikeRequest* req) {
  std::string path = dir + "/SPIKOdaten.txt";
  FILE* f = spike_open_input(program, path);
  if (!f) return -1;
  int rc = spike_read_request(f, req);
  fclose(f);
  if (rc != SPIKE_READ_OK) {
    fprintf(stderr, "%s: Anforderung unvollstaendig: %s\n", program, path.c_str());
    return -1;
  }
  return 0;
}
