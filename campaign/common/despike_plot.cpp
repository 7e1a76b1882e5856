// gnuplot scripts of the despikers and the call of gnuplot.
//
// gnuplot is started from an argument vector, found on PATH, and waited for; no shell sees the
// script path. Paths inside scripts are written as gnuplot string literals that no character of
// the path can end early, and never in a form gnuplot would take for a pipe or standard input.
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "despike.hpp"
#include "gnuplot.hpp"

// gnuplot reads "-" as standard input, a leading "<" as a command whose output is plotted, a
// leading "$" as the name of a data block and a leading "~/" as the home folder.
static bool special_file_name(const char* path) {
  return path[0] == '-' || path[0] == '<' || path[0] == '|' || path[0] == '$' || path[0] == '~';
}

int gnuplot_string(const char* path, char* out, size_t cap) {
  std::string s;
  const char* prefix = special_file_name(path) ? "./" : "";
  bool control = false;
  for (const char* c = path; *c; c++)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) control = true;
  if (!control) {
    // Single quotes take every character literally; a quote is written twice.
    s = gnuplot_literal(std::string(prefix) + path);
  } else {
    // Double quotes with escapes: backslash and quote escaped, control characters and the
    // backquote as octal codes (gnuplot runs backquoted text as a shell command before it reads
    // a double-quoted string; an escaped backquote is an ordinary character of the string).
    s = "\"";
    s += prefix;
    for (const char* c = path; *c; c++) {
      unsigned char ch = static_cast<unsigned char>(*c);
      if (ch == '\\' || ch == '"') {
        s += '\\';
        s += *c;
      } else if (ch < 0x20 || ch == 0x7f || ch == '`') {
        char oct[8];
        snprintf(oct, sizeof oct, "\\%03o", ch);
        s += oct;
      } else {
        s += *c;
      }
    }
    s += "\"";
  }
  if (s.size() + 1 > cap) return -1;
  memcpy(out, s.c_str(), s.size() + 1);
  return 0;
}

int start_gnuplot(const char* script, pid_t* pid) {
  // What the program has written so far comes out before anything gnuplot writes.
  fflush(nullptr);
  return gnuplot_start(script, GnuplotStart{}, pid);
}

int wait_gnuplot(pid_t pid) {
  int status;
  if (gnuplot_wait(pid, &status) != 0) return -1;
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int run_gnuplot(const char* script) {
  pid_t pid;
  int rc = start_gnuplot(script, &pid);
  if (rc != 0) {
    fprintf(stderr, "gnuplot kann nicht gestartet werden: %s\n", strerror(rc));
    return -1;
  }
  return wait_gnuplot(pid);
}

// Closes the script and runs gnuplot on it; -1 when the script could not be written completely.
static int finish_script(FILE* f, const char* script) {
  bool bad = ferror(f) != 0;
  if (fclose(f) != 0) bad = true;
  if (bad) {
    fprintf(stderr, "Plotdatei kann nicht geschrieben werden: %s\n", script);
    return -1;
  }
  return run_gnuplot(script);
}

static FILE* open_script(const char* script, const char* data, char* quoted, size_t cap) {
  if (gnuplot_string(data, quoted, cap) != 0) {
    fprintf(stderr, "Pfad zu lang: %s\n", data);
    return nullptr;
  }
  FILE* f = spike_create_exclusive(script);
  if (!f) fprintf(stderr, "Plotdatei kann nicht angelegt werden: %s\n", script);
  return f;
}

int plotprint(const char* script, const char* data, const char* xname, const char* yname,
              double X, double Y, double a, double b, double phi) {
  char quoted[3 * 4096];
  FILE* f = open_script(script, data, quoted, sizeof quoted);
  if (!f) return -1;
  fprintf(f, "reset\n");
  fprintf(f, "set terminal x11 persist\n");
  fprintf(f, "set samples 500\n");
  fprintf(f, "set title 'Phase Space Plot von %s vs. %s'\n", yname, xname);
  fprintf(f, "set xlabel '%si [cm/s]'\n", xname);
  fprintf(f, "set ylabel '%si [cm/s]'\n", yname);
  fprintf(f, "set xrange [%lf:%lf]\n", -1.0 - X, X + 1.0);
  fprintf(f, "set yrange [%lf:%lf]\n", -1.0 - Y, Y + 1.0);
  fprintf(f, "a=%lf\n", a);
  fprintf(f, "b=%lf\n", b);
  fprintf(f, "f(x)=sin(%lf)*x+cos(%lf)*((1-(x*x)/(a*a))*b*b)**0.5\n", phi, phi);
  fprintf(f, "g(x)=sin(%lf)*x+cos(%lf)*-((1-(x*x)/(a*a))*b*b)**0.5\n", phi, phi);
  // Both halves of the ellipse in line type 1 ("with line 1", the form of old gnuplot versions,
  // is a syntax error for gnuplot 5 and would leave the plot undrawn).
  fprintf(f, "plot f(x) with lines lt 1,g(x) with lines lt 1,%s using 1:2 with points\n", quoted);
  return finish_script(f, script);
}

// Lines of the series script of both programs: `title` is the text of the title line, `mark`
// follows each axis name in the labels ("i" in the review program, nothing in the batch program),
// `quoted` is the data file as a gnuplot string literal.
static void series_lines(FILE* f, const char* quoted, const char* title, const char* mark,
                         const char* xname, const char* yname, double X, double Y) {
  fprintf(f, "reset\n");
  fprintf(f, "set terminal x11 persist\n");
  fprintf(f, "set title '%s'\n", title);
  fprintf(f, "set xlabel '%s%s [-]'\n", xname, mark);
  fprintf(f, "set ylabel '%s%s [cm/s]'\n", yname, mark);
  fprintf(f, "set xrange [0:%lf]\n", X + 0.04);
  fprintf(f, "set yrange [%lf:%lf]\n", -2.0 - Y, Y + 2.0);
  fprintf(f, "plot %s using 1:2 with line\n", quoted);
}

static int series_script(const char* script, const char* data, const char* title, const char* mark,
                         const char* xname, const char* yname, double X, double Y) {
  char quoted[3 * 4096];
  FILE* f = open_script(script, data, quoted, sizeof quoted);
  if (!f) return -1;
  series_lines(f, quoted, title, mark, xname, yname, X, Y);
  return finish_script(f, script);
}

// Checks a title made by snprintf: a title that did not fit is refused, never cut.
static bool title_fits(int len, size_t cap, const char* script) {
  if (len >= 0 && static_cast<size_t>(len) < cap) return true;
  fprintf(stderr, "Titel zu lang: %s\n", script);
  return false;
}

int plotprint2(const char* script, const char* data, const char* xname, const char* yname,
               double X, double Y) {
  char title[512];
  int len = snprintf(title, sizeof title, "Datenreihe von %s vs. %s", yname, xname);
  if (!title_fits(len, sizeof title, script)) return -1;
  return series_script(script, data, title, "i", xname, yname, X, Y);
}

int plotprint2(const char* script, const char* data, const char* xname, const char* yname,
               double X, double Y, double percent, int gaps) {
  char title[512];
  int len = snprintf(title, sizeof title, "%s vs. %s mit %.2lf%% interpoliert an %i Stellen", yname,
                     xname, percent, gaps);
  if (!title_fits(len, sizeof title, script)) return -1;
  return series_script(script, data, title, "", xname, yname, X, Y);
}

int plotprint2_start(const char* script, const char* data, const char* xname, const char* yname,
                     double X, double Y, double percent, int gaps, pid_t* pid) {
  char title[512];
  int len = snprintf(title, sizeof title, "%s vs. %s mit %.2lf%% interpoliert an %i Stellen", yname,
                     xname, percent, gaps);
  char quoted[3 * 4096];
  if (len < 0 || static_cast<size_t>(len) >= sizeof title) return -1;
  if (gnuplot_string(data, quoted, sizeof quoted) != 0) return -1;
  FILE* f = spike_create_exclusive(script);
  if (!f) return -1;
  series_lines(f, quoted, title, "", xname, yname, X, Y);
  bool bad = ferror(f) != 0;
  if (fclose(f) != 0) bad = true;
  if (bad || start_gnuplot(script, pid) != 0) {
    remove(script);
    return -1;
  }
  return 0;
}
