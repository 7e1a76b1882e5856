// File routines of the heights programs: lamella directory and point file names, the check of
// the campaign directory, a line reader of any length, the locale-free parse of a leading
// number, and the replacement of a file through a temporary file beside it.
#include "point_files.hpp"

#include "number_text.hpp"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string lamella_directory(const char* campaign, int j, int k, int l) {
  char name[48];
  snprintf(name, sizeof name, "/%d_%d%d", j, k, l);
  return std::string(campaign) + name;
}

bool campaign_directory_usable(const char* campaign, FILE* messages) {
  struct stat st;
  int e = 0;
  if (stat(campaign, &st) != 0)
    e = errno;
  else if (!S_ISDIR(st.st_mode))
    e = ENOTDIR;
  if (e == 0) return true;
  fprintf(messages, "Messkampagnenverzeichnis %s kann nicht geoeffnet werden: %s\n", campaign,
          strerror(e));
  return false;
}

std::string point_file(const std::string& lamella_dir, int m, const char* suffix) {
  char name[24];
  snprintf(name, sizeof name, "/%d", m);
  return lamella_dir + name + suffix;
}

bool read_text_line(FILE* f, std::string* line, bool* terminated) {
  line->clear();
  *terminated = false;
  int c;
  while ((c = getc(f)) != EOF) {
    if (c == '\n') {
      *terminated = true;
      return true;
    }
    line->push_back(static_cast<char>(c));
  }
  return !line->empty() && !ferror(f);
}

float parse_leading_number(const char* text) {
  // Narrowed from double, as a float variable assigned from a decimal parse is.
  double v = 0.0;
  read_double(text, &v);
  return static_cast<float>(v);
}

// Permission bits for a new file: those of the file it replaces, else 0666 less the umask.
static mode_t replacement_mode(const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int begin_replacement(const std::string& target, ReplacementFile* r) {
  r->target = target;
  r->temp_path.clear();
  r->out = nullptr;
  std::string::size_type slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // A directory in the target's place cannot be replaced by a file, and a point file that exists
  // but may not be written stays as it is: both fail here, before anything is created, as opening
  // the target for writing in place would.
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
  if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) return errno;
  std::string tmpl = dir + "/." + name + ".XXXXXX";
  // mkstemp creates the file exclusively (O_EXCL) under a fresh name, so nobody else's file or
  // link at a guessable path can be followed or overwritten.
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return errno;
  if (fchmod(fd, replacement_mode(target)) != 0) {
    int e = errno;
    close(fd);
    unlink(tmpl.c_str());
    return e;
  }
  r->out = fdopen(fd, "w");
  if (!r->out) {
    int e = errno;
    close(fd);
    unlink(tmpl.c_str());
    return e;
  }
  r->temp_path = tmpl;
  return 0;
}

int commit_replacement(ReplacementFile* r) {
  int e = 0;
  if (fflush(r->out) != 0 || ferror(r->out)) e = errno ? errno : EIO;
  if (e == 0 && fsync(fileno(r->out)) != 0) e = errno;
  if (fclose(r->out) != 0 && e == 0) e = errno;
  r->out = nullptr;
  if (e == 0 && rename(r->temp_path.c_str(), r->target.c_str()) != 0) e = errno;
  if (e != 0) unlink(r->temp_path.c_str());
  r->temp_path.clear();
  return e;
}

void abandon_replacement(ReplacementFile* r) {
  if (r->out) fclose(r->out);
  r->out = nullptr;
  if (!r->temp_path.empty()) unlink(r->temp_path.c_str());
  r->temp_path.clear();
}
