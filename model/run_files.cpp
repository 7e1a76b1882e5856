// The files of a run compared before any output is opened.
//
// control.inp is read a second time here, on its own, so that the names are known before the
// model's own reading reaches them (echo.out is opened first of all, the solute outputs only at
// the start of the final simulation).  The reading rules are those of the model's line reader:
// lines beginning with '#' are passed over, a name is columns 1 to 40 without trailing blanks.
#include "model/run_files.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/input.hpp"
#include "model/state.hpp"

namespace kavo {

namespace {

constexpr int NAMELEN = 40;
constexpr int MAXFILES = 8 + 2 * MAXSOLUTE;  // control.inp, echo.out, records 1..6+2*NSOL

struct RunFile {
  char name[NAMELEN + 1];
  char role[64];
  int line;       // line of control.inp, 0 for control.inp and echo.out
  bool output;
  bool known;     // the file has an identity to compare (a non-empty name)
  bool missing;   // an input file that does not exist (yet)
  bool exists;
  dev_t dev;
  ino_t ino;
  char path[PATH_MAX];  // canonical path (of the file, or of where it would be created)
};

// Appends `tail` to the text in out[0..n-1]; false (text unchanged) when it would not fit.
bool append(char* out, size_t n, const char* tail) {
  const size_t a = std::strlen(out);
  const size_t b = std::strlen(tail);
  if (a + b + 1 > n) return false;
  std::memcpy(out + a, tail, b + 1);
  return true;
}

// Where a name leads: the file it names after every symbolic link, or, for a name of no file
// yet, the canonical path at which it would be created (dangling links followed by hand).
void identify(RunFile& f) {
  f.known = f.name[0] != '\0';
  f.exists = false;
  f.path[0] = '\0';
  if (!f.known) return;
  struct stat sb;
  if (::stat(f.name, &sb) == 0) {
    f.exists = true;
    f.dev = sb.st_dev;
    f.ino = sb.st_ino;
    if (::realpath(f.name, f.path) == nullptr) f.path[0] = '\0';
    return;
  }
  char p[PATH_MAX];
  std::snprintf(p, sizeof p, "%s", f.name);
  for (int hop = 0; hop < 40; ++hop) {
    struct stat lb;
    if (::lstat(p, &lb) != 0 || !S_ISLNK(lb.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(p, target, sizeof target - 1);
    if (n < 0) break;
    target[n] = '\0';
    if (target[0] == '/') {
      std::snprintf(p, sizeof p, "%s", target);
    } else {
      char* slash = std::strrchr(p, '/');
      if (slash == nullptr) {
        std::snprintf(p, sizeof p, "%s", target);
      } else {
        slash[1] = '\0';
        if (!append(p, sizeof p, target)) break;
      }
    }
  }
  // Canonical directory, then the last component.
  char dir[PATH_MAX];
  const char* base = p;
  char* slash = std::strrchr(p, '/');
  if (slash == nullptr) {
    std::snprintf(dir, sizeof dir, ".");
  } else {
    if (slash == p)
      std::snprintf(dir, sizeof dir, "/");
    else
      std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(slash - p), p);
    base = slash + 1;
  }
  char canon[PATH_MAX];
  if (::realpath(dir, canon) != nullptr) {
    std::snprintf(f.path, sizeof f.path, "%s", std::strcmp(canon, "/") == 0 ? "" : canon);
    if (!append(f.path, sizeof f.path, "/") || !append(f.path, sizeof f.path, base))
      f.path[0] = '\0';
  } else
    std::snprintf(f.path, sizeof f.path, "%s", p);
}

bool same_file(const RunFile& a, const RunFile& b) {
  if (!a.known || !b.known) return false;
  if (a.exists && b.exists) return a.dev == b.dev && a.ino == b.ino;
  return a.path[0] != '\0' && std::strcmp(a.path, b.path) == 0;
}

void set(RunFile& f, const char* name, const char* role, int line, bool output) {
  std::snprintf(f.name, sizeof f.name, "%s", name);
  std::snprintf(f.role, sizeof f.role, "%s", role);
  f.line = line;
  f.output = output;
  identify(f);
  // An input file that does not exist is reported missing when the run opens it, unless an
  // output created before that moment would be it: echo.out, created first of all.
  f.missing = !output && !f.exists;
}

// Reads the data records of control.inp up to record `upto`: names[k-1] and lines[k-1] for
// record k.  Returns the number of records read (fewer at the end of the file), -1 when
// control.inp cannot be opened.
int read_control_names(int upto, char names[][NAMELEN + 1], int* lines) {
  std::FILE* fp = std::fopen("control.inp", "r");
  if (fp == nullptr) return -1;
  int nrec = 0;
  int line = 0;
  char buf[LINELEN + 1];
  while (nrec < upto) {
    int c = std::getc(fp);
    if (c == EOF) break;
    int n = 0;
    while (c != EOF && c != '\n') {
      if (n < LINELEN) buf[n++] = static_cast<char>(c);
      c = std::getc(fp);
    }
    ++line;
    if (n > 0 && buf[0] == '#') continue;
    int len = n < NAMELEN ? n : NAMELEN;
    while (len > 0 && (buf[len - 1] == ' ' || buf[len - 1] == '\0')) --len;
    std::memcpy(names[nrec], buf, static_cast<size_t>(len));
    names[nrec][len] = '\0';
    lines[nrec] = line;
    ++nrec;
  }
  std::fclose(fp);
  return nrec;
}

[[noreturn]] void conflict(const RunFile& out, const RunFile& other) {
  char where_out[64] = "";
  char where_other[64] = "";
  if (out.line > 0) std::snprintf(where_out, sizeof where_out, "control.inp, line %d: ", out.line);
  if (other.line > 0)
    std::snprintf(where_other, sizeof where_other, " (control.inp, line %d)", other.line);
  std::fflush(stdout);
  std::fprintf(stderr,
               "kavo: %sthe %s \"%s\" is the same file as the %s \"%s\"%s; the run stops before "
               "writing it\n",
               where_out, out.role, out.name, other.role, other.name, where_other);
  std::fflush(stderr);
  end_run(EXIT_IO);
}

// Compares every output among files[0..n-1] with every output before it and every input
// (an input that does not exist only with echo.out, files[kEcho]).
constexpr int kEcho = 1;

void compare(const RunFile* files, int n) {
  for (int i = 0; i < n; ++i) {
    if (!files[i].output) continue;
    for (int k = 0; k < n; ++k) {
      if (k == i || (files[k].output && k > i)) continue;
      if (files[k].missing && i != kEcho) continue;
      if (same_file(files[i], files[k])) conflict(files[i], files[k]);
    }
  }
}

const char* const kRoles[6] = {"parameter file",          "flow file",
                               "data file",               "NLSQFIT input file",
                               "parameter estimates file", "NLSQFIT output file"};

// control.inp, echo.out and records 1..6 (as far as control.inp has them); returns the count.
int base_files(RunFile* files, char names[][NAMELEN + 1], int* lines, int nrec) {
  int n = 0;
  set(files[n++], "control.inp", "control file", 0, false);
  set(files[n++], "echo.out", "echo file", 0, true);
  for (int k = 0; k < nrec && k < 6; ++k) set(files[n++], names[k], kRoles[k], lines[k], k >= 4);
  return n;
}

}  // namespace

void check_run_files() {
  static RunFile files[MAXFILES];
  static char names[6][NAMELEN + 1];
  int lines[6];
  const int nrec = read_control_names(6, names, lines);
  if (nrec < 0) return;
  const int n = base_files(files, names, lines, nrec);
  compare(files, n);
}

void check_solute_output_files(int nsol, int isorb) {
  if (nsol < 1 || nsol > MAXSOLUTE) return;
  static RunFile files[MAXFILES];
  static char names[6 + 2 * MAXSOLUTE][NAMELEN + 1];
  int lines[6 + 2 * MAXSOLUTE];
  const int want = 6 + nsol * (isorb == 1 ? 2 : 1);
  const int nrec = read_control_names(want, names, lines);
  if (nrec < 0) return;
  int n = base_files(files, names, lines, nrec);
  for (int k = 6; k < nrec; ++k) {
    char role[64];
    const int j = (k - 6) % nsol + 1;
    std::snprintf(role, sizeof role, "%s of solute %d",
                  k - 6 < nsol ? "output file" : "sorbed-concentration file", j);
    set(files[n++], names[k], role, lines[k], true);
  }
  compare(files, n);
}

}  // namespace kavo
