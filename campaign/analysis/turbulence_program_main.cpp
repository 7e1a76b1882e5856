// Command lines of the turbulence analysis programs spectra, flowaxes, loglaw and discharge.
#include <cstdio>
#include <cstring>
#include <string>

#include "program_info.hpp"
#include "turbulence_analyses.hpp"

namespace {

struct Usage {
  const char* name;
  int nargs;  // all arguments are paths
  const char* args;
  const char* help;  // what the program does, for --help
};

// Each name must also have its branch in turbulence_program_main: an entry added only here would
// pass the checks there and run the discharge analysis through the final else.
const Usage kUsage[] = {
    {"spectra", 2, "CAMPAIGN TARGET",
     "Power spectral density of vx, vy, vz of every point (Welch, Hann window, 1024-sample\n"
     "segments, half overlap) into TARGET_j_kl_m.psd, and the dissipation rate from the\n"
     "inertial subrange of the streamwise spectrum into TARGET.eps.\n"},
    {"flowaxes", 2, "CAMPAIGN TARGET",
     "Statistics of every point in flow axes (mean streamwise velocity, r.m.s. values,\n"
     "turbulent kinetic energy, normal and shear stresses, skewness, flatness, standard\n"
     "errors) into TARGET.axes.\n"},
    {"loglaw", 4, "CAMPAIGN GEOMETRY BASEDATA TARGET",
     "Log-law fit per lamella (u*, z0, R^2) and the bed shear stress from it, from the\n"
     "Reynolds stress profile and from the kinetic energy near the bed into TARGET.loglaw.\n"},
    {"discharge", 4, "CAMPAIGN GEOMETRY BASEDATA TARGET",
     "Discharge through the wetted section by velocity-area integration (mid-section\n"
     "method) into TARGET.discharge, the lamella panels into TARGET.panels.\n"},
};

// Returns the exit status for wrong arguments, so callers can report and leave in one statement.
int usage(const Usage* u, const char* why) {
  fprintf(stderr, "%s: %s; usage: %s %s\n", u->name, why, u->name, u->args);
  return 2;
}

}  // namespace

// `name` selects both the table entry and the analysis; argv[0] plays no part. The checks run from
// cheap to costly, and no analysis starts until the whole command line has been accepted.
int turbulence_program_main(const char* name, int argc, char** argv) {
  const Usage* u = nullptr;
  for (const Usage& c : kUsage) {
    if (strcmp(c.name, name) == 0) u = &c;
  }
  if (!u) {
    fprintf(stderr, "%s: unknown analysis program\n", name);
    return 2;
  }
  const std::string help = std::string("usage: ") + u->name + " " + u->args + "\n       " +
                           u->name + " --version | --help\n" + u->help +
                           "Writes nothing on success; a failure is one line on standard error "
                           "and status 1,\na wrong command line status 2.\n";
  // A negative answer means that no information option was given; otherwise it is the exit status.
  // This must precede the argument count, because a lone --help would fail a check for two or four
  // paths.
  const int answered = program_info_option(argc, argv, u->name, help.c_str());
  if (answered >= 0) return answered;
  if (argc - 1 != u->nargs) return usage(u, "wrong number of arguments");
  char** a = argv + 1;
  // An unset shell variable in quotes arrives as an empty argument that still counts, so the
  // number check alone would let it through.
  for (int i = 0; i < u->nargs; ++i) {
    if (a[i][0] == '\0') return usage(u, "a path argument is empty");
  }
  AnalysisStatus st;
  status_clear(&st);
  int rc;
  if (strcmp(name, "spectra") == 0) {
    rc = run_spectra(a[0], a[1], &st);
  } else if (strcmp(name, "flowaxes") == 0) {
    rc = run_flowaxes(a[0], a[1], &st);
  } else if (strcmp(name, "loglaw") == 0) {
    rc = run_loglaw(a[0], a[1], a[2], a[3], &st);
  } else {
    rc = run_discharge(a[0], a[1], a[2], a[3], &st);
  }
  if (rc != 0) {
    // The message is used only if the failure was recorded in st; otherwise a plain word keeps the
    // error line from ending empty.
    fprintf(stderr, "%s: %s\n", name, st.failed ? st.message : "failed");
    return 1;
  }
  return 0;
}
