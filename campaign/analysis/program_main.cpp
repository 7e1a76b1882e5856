// Command lines of the analysis programs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analyses.hpp"
#include "number_text.hpp"

namespace {

// Parses a whole argument as a decimal integer.
bool parse_int(const char* text, int* out) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < -1000000 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

bool parse_flag(const char* text, int* out) { return parse_int(text, out) && (*out == 0 || *out == 1); }

bool parse_double(const char* text, double* out) {
  double v;
  const char* end = read_double(text, &v);
  if (end == text || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

struct Usage {
  const char* name;
  int nargs;
  int npaths;  // the first npaths arguments are paths
  const char* args;
};

const Usage kUsage[] = {
    {"velmean", 1, 1, "CAMPAIGN"},
    {"PMV", 2, 2, "CAMPAIGN TARGET"},
    {"turbint", 3, 3, "CAMPAIGN TARGET POINT-MEANS"},
    {"tscale", 3, 2, "CAMPAIGN TARGET 0|1"},
    {"eddysize", 3, 3, "POINT-MEANS TIME-SCALES TARGET"},
    {"shearxyz", 3, 2, "CAMPAIGN TARGET 0|1"},
    {"shearxr", 2, 2, "CAMPAIGN TARGET"},
    {"bedgrid", 7, 4, "RESULT GEOMETRY TARGET BASEDATA FACTOR 0|1|2 0|1"},
};

int usage(const Usage* u, const char* why) {
  fprintf(stderr, "%s: %s; usage: %s %s\n", u->name, why, u->name, u->args);
  return 2;
}

}  // namespace

int analysis_program_main(const char* name, int argc, char** argv) {
  const Usage* u = nullptr;
  for (const Usage& c : kUsage) {
    if (strcmp(c.name, name) == 0) u = &c;
  }
  if (!u) {
    fprintf(stderr, "%s: unknown analysis program\n", name);
    return 2;
  }
  if (argc - 1 != u->nargs) return usage(u, "wrong number of arguments");
  char** a = argv + 1;
  // An empty target would put the result as a hidden file (".tz", "_rel.dat") into whatever
  // directory the program was started in.
  for (int i = 0; i < u->npaths; ++i) {
    if (a[i][0] == '\0') return usage(u, "a path argument is empty");
  }
  AnalysisStatus st;
  status_clear(&st);
  int flag = 0;
  int rc = -1;
  if (strcmp(name, "velmean") == 0) {
    rc = run_velmean(a[0], &st);
  } else if (strcmp(name, "PMV") == 0) {
    rc = run_pmv(a[0], a[1], &st);
  } else if (strcmp(name, "turbint") == 0) {
    rc = run_turbint(a[0], a[1], a[2], &st);
  } else if (strcmp(name, "tscale") == 0) {
    if (!parse_flag(a[2], &flag)) return usage(u, "the flag must be 0 or 1");
    rc = run_tscale(a[0], a[1], flag, &st);
  } else if (strcmp(name, "eddysize") == 0) {
    rc = run_eddysize(a[0], a[1], a[2], &st);
  } else if (strcmp(name, "shearxyz") == 0) {
    if (!parse_flag(a[2], &flag)) return usage(u, "the flag must be 0 or 1");
    rc = run_shearxyz(a[0], a[1], flag, &st);
  } else if (strcmp(name, "shearxr") == 0) {
    rc = run_shearxr(a[0], a[1], &st);
  } else {
    double factor = 0.0;
    int reference = 0, extra = 0;
    if (!parse_double(a[4], &factor)) return usage(u, "the factor must be a number");
    if (!parse_int(a[5], &reference) || reference < 0 || reference > 2) {
      return usage(u, "the reference must be 0, 1 or 2");
    }
    if (!parse_flag(a[6], &extra)) return usage(u, "extra must be 0 or 1");
    rc = run_bedgrid(a[0], a[1], a[2], a[3], factor, reference, extra, &st);
  }
  if (rc != 0) {
    fprintf(stderr, "%s: %s\n", name, st.failed ? st.message : "failed");
    return 1;
  }
  return 0;
}
