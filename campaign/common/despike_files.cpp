// Safe rewriting of point files: a replacement is written completely beside its target and then
// renamed over it, so a reader sees either the old or the new file and a failed run leaves the
// old one; before the first rewrite the raw record is copied once to <file>.orig.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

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
  int fd = mkostemp(r->temp, O_CLOEXEC);  // not inherited by the programs started meanwhile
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

bool spike_original_usable(const char* orig) {
  struct stat st;
  return lstat(orig, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

int spike_keep_original(const std::string& path) {
  std::string orig = path + ".orig";
  struct stat st;
  if (lstat(orig.c_str(), &st) == 0)  // kept by an earlier run, if it holds a series
    return spike_original_usable(orig.c_str()) ? 0 : -2;
  if (errno != ENOENT) return -1;
  return spike_copy_file(path.c_str(), orig.c_str()) == 0 ? 0 : -1;
}

// Gives the regular file `path` the second name `orig` after syncing it, so the raw bytes are on
// disk before anything replaces `path`. Returns false, with nothing made, when that is not
// possible (a symbolic link, which must not become the raw copy; a file with other names;
// another file system; a file system without hard links; links refused to this user).
static bool link_original(const char* path, const char* orig) {
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat raw;
  bool made = false;
  // Only a file with no other name becomes the raw copy by a second name: through another name
  // it could still be rewritten in place, and the raw copy with it. Such a file is copied.
  if (fstat(fd, &raw) == 0 && S_ISREG(raw.st_mode) && raw.st_nlink == 1 && fsync(fd) == 0 &&
      link(path, orig) == 0) {
    // The name may have been given to another file since it was opened: then the second name
    // is taken back (it names nothing of ours).
    struct stat named;
    made = lstat(orig, &named) == 0 && named.st_dev == raw.st_dev && named.st_ino == raw.st_ino;
    if (!made) unlink(orig);
  }
  close(fd);
  return made;
}

int spike_replace_commit_raw(SpikeReplacement* r) {
  bool bad = ferror(r->f) != 0;
  if (fflush(r->f) != 0) bad = true;
  if (!bad && fsync(fileno(r->f)) != 0) bad = true;
  if (fclose(r->f) != 0) bad = true;
  r->f = nullptr;
  if (bad) {
    unlink(r->temp);
    r->temp[0] = '\0';
    return -1;
  }
  std::string orig = std::string(r->target) + ".orig";
  bool made = false;
  struct stat st;
  if (lstat(orig.c_str(), &st) == 0) {
    if (!spike_original_usable(orig.c_str())) bad = true;  // kept by an earlier run, or refused
  } else if (errno != ENOENT) {
    bad = true;
  } else {
    made = link_original(r->target, orig.c_str()) || spike_copy_file(r->target, orig.c_str()) == 0;
    if (!made) bad = true;
  }
  if (bad) {
    unlink(r->temp);
    r->temp[0] = '\0';
    return -2;
  }
  if (rename(r->temp, r->target) != 0) {
    unlink(r->temp);
    r->temp[0] = '\0';
    if (made) unlink(orig.c_str());  // the target is unchanged and still the raw record
    return -1;
  }
  r->temp[0] = '\0';
  return 0;
}

int spike_check_campaign(const char* program, const char* dir) {
  struct stat st;
  if (stat(dir, &st) != 0) {
    fprintf(stderr, "%s: Kampagnenverzeichnis nicht gefunden: %s\n", program, dir);
    return -1;
  }
  if (!S_ISDIR(st.st_mode)) {
    fprintf(stderr, "%s: Kampagnenverzeichnis ist kein Verzeichnis: %s\n", program, dir);
    return -1;
  }
  return 0;
}

int spike_check_rewritable(const char* program, const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    fprintf(stderr, "%s: Datei kann nicht gelesen werden: %s\n", program, path.c_str());
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    fprintf(stderr, "%s: keine regulaere Datei, nichts geaendert: %s\n", program, path.c_str());
    return -1;
  }
  // The owner's write permission, not access(): a file its owner made read-only says "keep it",
  // also to a program running with more rights.
  if ((st.st_mode & S_IWUSR) == 0) {
    fprintf(stderr, "%s: Datei ist schreibgeschuetzt, nichts geaendert: %s\n", program, path.c_str());
    return -1;
  }
  std::string orig = path + ".orig";
  if (lstat(orig.c_str(), &st) == 0 && !spike_original_usable(orig.c_str())) {
    fprintf(stderr,
            "%s: Rohdatenkopie ist keine regulaere, nicht leere Datei, nichts geaendert: %s\n",
            program, orig.c_str());
    return -1;
  }
  return 0;
}

int spike_check_component(const char* program, const SpikeRequest& req, const std::string& request) {
  if (req.component >= 1 && req.component <= 3) return 0;
  fprintf(stderr, "%s: Komponente %d ist nicht 1, 2 oder 3, nichts geaendert: %s\n", program,
          req.component, request.c_str());
  return -1;
}

// Whether c occurs in no text file of numbers (the rule of spike_find_binary), as arithmetic on
// the byte so that a block of them is tested without branches.
static inline bool binary_byte(unsigned char c) {
  return (c < 0x20 && (c < '\t' || c > '\r')) || c == 0x7f;
}

long spike_find_binary(const char* buf, size_t len) {
  // Blocks of 64 bytes are tested as a whole; only a block holding a binary byte is searched.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(buf);
  size_t start = 0;
  for (; start + 64 <= len; start += 64) {
    unsigned any = 0;
    for (size_t k = 0; k < 64; k++) any |= binary_byte(b[start + k]);
    if (any) break;
  }
  for (size_t k = start; k < len; k++) {
    unsigned char c = static_cast<unsigned char>(buf[k]);
    if (c >= 0x20 && c != 0x7f) continue;
    if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') continue;
    return static_cast<long>(k);
  }
  return -1;
}

int spike_check_text(const char* program, FILE* f, const std::string& path) {
  char buf[65536];
  size_t got;
  long offset = 0;
  long bad = -1;
  while (bad < 0 && (got = fread(buf, 1, sizeof buf, f)) > 0) {
    long k = spike_find_binary(buf, got);
    if (k >= 0) bad = offset + k;
    offset += static_cast<long>(got);
  }
  bool failed = ferror(f) != 0;
  rewind(f);
  if (failed) {
    fprintf(stderr, "%s: Datei kann nicht gelesen werden: %s\n", program, path.c_str());
    return -1;
  }
  if (bad >= 0) {
    fprintf(stderr, "%s: Binaerdaten an Byte %ld, keine Messwerte, nichts geaendert: %s\n", program,
            bad + 1, path.c_str());
    return -1;
  }
  return 0;
}

int spike_read_text(const char* program, FILE* f, const std::string& path, std::string* bytes) {
  // One pass: read whole (large reads straight into the string), then searched in memory.
  struct stat st;
  size_t size = fstat(fileno(f), &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  bytes->resize(size + 1);  // one more byte: a file grown since shows, the end is met in one call
  size_t len = 0, got;
  while ((got = fread(bytes->data() + len, 1, bytes->size() - len, f)) > 0) {
    len += got;
    if (len == bytes->size()) bytes->resize(2 * len + 65536);
  }
  bytes->resize(len);
  if (ferror(f)) {
    fprintf(stderr, "%s: Datei kann nicht gelesen werden: %s\n", program, path.c_str());
    return -1;
  }
  long bad = spike_find_binary(bytes->data(), len);
  if (bad >= 0) {
    fprintf(stderr, "%s: Binaerdaten an Byte %ld, keine Messwerte, nichts geaendert: %s\n", program,
            bad + 1, path.c_str());
    return -1;
  }
  return 0;
}

int spike_check_finite(const char* program, const SpikeSeries* s, const std::string& vel,
                       const std::string& cor) {
  for (int i = 1; i <= s->n; i++) {
    bool v = std::isfinite(s->vx[i]) && std::isfinite(s->vy[i]) && std::isfinite(s->vz[i]);
    bool c = std::isfinite(s->corx[i]) && std::isfinite(s->cory[i]) && std::isfinite(s->corz[i]);
    if (v && c) continue;
    fprintf(stderr, "%s: Messwert %d ist nan oder unendlich, nichts geaendert: %s\n", program, i,
            (v ? cor : vel).c_str());
    return -1;
  }
  return 0;
}

FILE* spike_create_exclusive(const char* path) {
  // unlink removes a link itself, never the file it points to.
  if (unlink(path) != 0 && errno != ENOENT) return nullptr;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "w");
  if (!f) close(fd);
  return f;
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
