// Command line of campaign-report.
#include <cstdio>
#include <cstring>

#include "campaign_report.hpp"
#include "program_info.hpp"

namespace {

// Turns the command line into a ReportOptions, runs the report and maps the outcome to an exit
// status. Options and the two positional arguments may come in any order; an option left out stays
// null, which tells the report code to choose its default. Each error in the arguments ends
// through usage before any campaign work begins.
const char* const kUsage = "CAMPAIGN OUTDIR [--geometry FILE] [--basedata FILE] [--point LAMELLA/POINT]";

const char* const kHelp =
    "usage: campaign-report CAMPAIGN OUTDIR [--geometry FILE] [--basedata FILE] [--point LAMELLA/POINT]\n"
    "       campaign-report --version | --help\n"
    "Writes OUTDIR/index.html, a page over the campaign with its base data, the despiking quality\n"
    "(CAMPAIGN/spikoall.csv when present), the discharge, the log-law fit and bed shear stress per\n"
    "lamella and pictures of the section, the velocity profiles and the spectra of one point;\n"
    "pictures (PNG) and every table (CSV) beside it. OUTDIR is created when missing.\n"
    "  --geometry FILE  profile file (default: the one the front end proposes for the campaign,\n"
    "                   ROOT/WATER/Geometrie/WATERprofN.txt for CAMPAIGN = ROOT/WATER/adv/DATE_STATION)\n"
    "  --basedata FILE  base data (default: CAMPAIGN/Grunddaten.txt)\n"
    "  --point L/M      point of the spectra (default: nearest mid-depth of the deepest lamella)\n"
    "Needs gnuplot with the pngcairo terminal. A failure is one line on standard error and\n"
    "status 1, a wrong command line status 2.\n";

// Returns the exit status so that main can report and leave in one statement.
int usage(const char* why) {
  fprintf(stderr, "campaign-report: %s; usage: campaign-report %s\n", why, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A result of zero or more is the exit status of a request already answered; a negative one
  // means the normal run goes on.
  const int answered = program_info_option(argc, argv, "campaign-report", kHelp);
  if (answered >= 0) return answered;
  ReportOptions o{nullptr, nullptr, nullptr, nullptr, nullptr};
  const char* positional[2] = {nullptr, nullptr};
  int npos = 0;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Points at the field of o that the argument sets, and stays null when the argument is no
    // known option.
    const char** opt = nullptr;
    if (strcmp(a, "--geometry") == 0) opt = &o.geometry;
    if (strcmp(a, "--basedata") == 0) opt = &o.basedata;
    if (strcmp(a, "--point") == 0) opt = &o.point;
    if (opt) {
      if (i + 1 >= argc) return usage("an option lacks its value");
      // A field that is no longer null has been set before, which is why o must start out all
      // null.
      if (*opt) return usage("an option is given twice");
      *opt = argv[++i];
      if ((*opt)[0] == '\0') return usage("a path argument is empty");
      continue;
    }
    // Only a double dash marks an option, so an argument such as "-x" is taken as a positional
    // one.
    if (a[0] == '-' && a[1] == '-') return usage("unknown option");
    if (npos == 2) return usage("wrong number of arguments");
    positional[npos++] = a;
  }
  if (npos != 2) return usage("wrong number of arguments");
  if (positional[0][0] == '\0' || positional[1][0] == '\0') return usage("a path argument is empty");
  o.campaign = positional[0];
  o.outdir = positional[1];
  AnalysisStatus st;
  status_clear(&st);
  if (run_campaign_report(&o, &st) != 0) {
    // The fallback text covers a failure that left no message in st.
    fprintf(stderr, "campaign-report: %s\n", st.failed ? st.message : "failed");
    return 1;
  }
  return 0;
}
