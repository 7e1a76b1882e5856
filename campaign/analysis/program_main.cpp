// Command lines of the analysis programs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analyses.hpp"
#include "number_text.hpp"
#include "program_info.hpp"

namespace {

// Parses a whole argument as a decimal integer.
bool parse_int(const char* text, int* out) {
  char* end = nullptr;
  // On overflow strtol returns the largest or smallest long, which the range test below then
  // refuses where long is wider than that range.
  long v = strtol(text, &end, 10);
  // The whole text must be used up: "12x" stops at the x and fails, as does a text without digits.
  // The limits also make the cast to int exact.
  if (end == text || *end != '\0' || v < -1000000 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

// A number such as 2 is still stored in *out before the result turns false, so callers must go by
// the result.
bool parse_flag(const char* text, int* out) { return parse_int(text, out) && (*out == 0 || *out == 1); }

bool parse_double(const char* text, double* out) {
  double v;
  const char* end = read_double(text, &v);
  // Besides trailing text, infinities and NaN are refused, so a factor that passes is finite.
  if (end == text || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// One row per program; it drives the name lookup, the argument count, the check for empty paths
// and the help text. Paths have to come first among the arguments, since npaths counts from the
// front.
struct Usage {
  const char* name;
  int nargs;
  int npaths;  // the first npaths arguments are paths
  const char* args;
  const char* what;  // the --help text after the usage line
};

// Each name here must also be handled in the chain of comparisons in analysis_program_main, with
// nargs covering the highest argument index used there.
const Usage kUsage[] = {
    {"velmean", 1, 1, "CAMPAIGN",
     "Time means of every measuring point of the campaign into CAMPAIGN/Punktmittel.\n"},
    {"PMV", 2, 2, "CAMPAIGN TARGET",
     "The point means of CAMPAIGN/Punktmittel with their samples, ordered by tape position and\n"
     "height, with the magnitude of the mean velocity, into TARGET.pmv.\n"},
    {"turbint", 3, 3, "CAMPAIGN TARGET POINT-MEANS",
     "R.m.s. of the velocity fluctuations and turbulence intensities into TARGET.std.\n"
     "POINT-MEANS names a point-means file, or a PMV target whose .pmv file is read.\n"},
    {"tscale", 3, 2, "CAMPAIGN TARGET 0|1",
     "Integral time scales into TARGET.tz; with 1 also the autocorrelation coefficients of\n"
     "each point into TARGET_LAMELLA_M.akf.\n"},
    {"eddysize", 3, 3, "POINT-MEANS TIME-SCALES TARGET",
     "Length scales (magnitude of the mean velocity times the time scale) into TARGET.ld. The\n"
     "inputs name files, or targets whose .pmv and .tz files are read.\n"},
    {"shearxyz", 3, 2, "CAMPAIGN TARGET 0|1",
     "Reynolds shear stresses into TARGET.tau; with 1 the full tensor.\n"},
    {"shearxr", 2, 2, "CAMPAIGN TARGET",
     "Reynolds shear stresses in axes turned into the mean horizontal flow direction, into\n"
     "TARGET.sek.\n"},
    {"bedgrid", 7, 4, "RESULT GEOMETRY TARGET BASEDATA FACTOR 0|1|2 0|1",
     "Contour data and the outline of the cross-section from a result file, for plotting.\n"},
};

// Returns the exit status for a wrong command line, so that callers can write return usage(...).
int usage(const Usage* u, const char* why) {
  fprintf(stderr, "%s: %s; usage: %s %s\n", u->name, why, u->name, u->args);
  return 2;
}

}  // namespace

// Checks the command line from the outside in: program name, options, argument count, empty paths,
// then flags and numbers. The analysis runs only after these, so a wrong command line ends with 2
// before any campaign is read.
int analysis_program_main(const char* name, int argc, char** argv) {
  const Usage* u = nullptr;
  for (const Usage& c : kUsage) {
    if (strcmp(c.name, name) == 0) u = &c;
  }
  if (!u) {
    fprintf(stderr, "%s: unknown analysis program\n", name);
    return 2;
  }
  std::string help = std::string("usage: ") + u->name + " " + u->args + "\n       " + u->name +
                     " --version | --help\n\n" + u->what +
                     "\nExit status: 0 on success, 1 on a failure (one line on standard error),\n"
                     "2 for a wrong command line.\n";
  // Comes before the argument count: velmean takes one argument, so --help would otherwise pass as
  // its CAMPAIGN. A result of 0 or more is the exit status.
  const int answered = program_info_option(argc, argv, u->name, help.c_str());
  if (answered >= 0) return answered;
  // argc counts the program name as well, hence the 1 taken off.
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
    // Only bedgrid gets here, as the other names in kUsage have branches above. A new row without
    // its own branch would run this code, which reads up to a[6].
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
    // The plain word stands in when a run returns nonzero without having recorded a message.
    fprintf(stderr, "%s: %s\n", name, st.failed ? st.message : "failed");
    return 1;
  }
  return 0;
}
