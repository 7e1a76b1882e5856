// Command line of spikoall and its usage text.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "spikoall.hpp"

// Turns the argument list into a SpikoallOptions and holds the usage text that explains it.
// Parsing starts from a full set of defaults, then walks the arguments once, so a repeated option
// overwrites its earlier value. Each option that takes a value goes through one shared splitter,
// and numbers are range-checked before they are stored. The first mistake ends the parse with a
// message, the usage text and status 2, which main returns as the exit status.
const char* const SPIKOALL_USAGE =
    "Aufruf: spikoall KAMPAGNE [-j N] [--components xyz] [--passes K] [--plots ORDNER] [--quiet]\n"
    "\n"
    "Despikt jeden Punkt jeder Lamelle (Ordner j_kl) der Kampagne in einem Lauf.\n"
    "  Punktdateien N.vel/N.cor: die Regeln von spiko, Komponente fuer Komponente;\n"
    "  Sondendateien N_Probe_1_(A820).vel: die Regeln von spiko2 (K Pruefdurchgaenge je Komponente).\n"
    "  Die Markierungszeile wird einmal nach allen Komponenten entschieden. Jede Punktdatei wird\n"
    "  atomar ersetzt, die Rohdatei einmal als <Datei>.orig behalten.\n"
    "\n"
    "  -j N              N Punkte gleichzeitig (Vorgabe: Zahl der Prozessorkerne)\n"
    "  --components xyz  Komponenten und ihre Reihenfolge (Vorgabe xyz)\n"
    "  --passes K        Pruefdurchgaenge je Komponente einer Sondendatei (Vorgabe 1)\n"
    "  --plots ORDNER    je Punkt und Komponente ein PNG ORDNER/lamelle_punkt_komponente.png\n"
    "  --quiet           kein Fortschrittsbalken\n"
    "  --                alles Folgende ist das Kampagnenverzeichnis (auch wenn es mit - beginnt)\n"
    "  --help, --version\n"
    "\n"
    "Qualitaetstabelle: KAMPAGNE/spikoall.csv, eine Zeile je Punkt und Komponente:\n"
    "  lamella,point,component,samples,flagged_percent,spline_fills,line_fills,large_gaps,first,last,result\n"
    "  result: cleaned, cleaned-with-gap, marked, deleted, skipped, error\n"
    "\n"
    "Standardausgabe (fuer Oberflaechen; jede Zeile sofort geschrieben, sonst nichts):\n"
    "  points N               zu Beginn: Zahl der gefundenen Punkte\n"
    "  done K/N LAMELLE PUNKT nach jedem fertigen Punkt (K zaehlt in der Reihenfolge des Fertigwerdens)\n"
    "Fehler stehen auf der Standardfehlerausgabe, ein Fortschrittsbalken dort nur an einem Terminal.\n"
    "\n"
    "Exit-Status: 0 jeder Punkt bearbeitet, 1 ein Punkt nicht lesbar oder schreibbar (die anderen\n"
    "sind bearbeitet), ein Plot fehlgeschlagen oder die Kampagne nicht lesbar, 2 falscher Aufruf.\n";

// Returns the exit status, so a caller can report and leave in one statement. A null `arg` drops
// the second part of the message, which covers an option whose value is missing.
static int usage_error(const char* what, const char* arg) {
  if (arg)
    fprintf(stderr, "spikoall: %s: %s\n", what, arg);
  else
    fprintf(stderr, "spikoall: %s\n", what);
  fputs(SPIKOALL_USAGE, stderr);
  return 2;
}

// A whole decimal number in [lo, hi].
static bool whole_number(const char* text, int lo, int hi, int* out) {
  if (!text || !*text) return false;
  // Checked before strtol, which would itself accept leading blanks, a sign or trailing text:
  // "+4", " 4" and "4x" all fail here.
  for (const char* c = text; *c; c++)
    if (*c < '0' || *c > '9') return false;
  // strtol reports overflow only through errno and never clears it, so an old error would
  // otherwise reject a good number.
  errno = 0;
  long v = strtol(text, nullptr, 10);
  if (errno != 0 || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// The value of an option given as "--name VALUE" or "--name=VALUE" ("-j N" or "-jN" for -j).
// Returns the value or null; advances *i past what was used.
static const char* option_value(int argc, char** argv, int* i, const char* name, bool* matched) {
  const char* a = argv[*i];
  size_t len = strlen(name);
  *matched = false;
  // Compares only the prefix, so that "-j8" and "--passes=3" get through; what follows the name
  // decides below.
  if (strncmp(a, name, len) != 0) return nullptr;
  if (a[len] == '\0') {
    *matched = true;
    // Null with *matched set means the option is there but its value is missing, unlike null with
    // *matched false, where the caller tries the next option.
    if (*i + 1 >= argc) return nullptr;
    *i += 1;
    return argv[*i];
  }
  // Only a single-dash name may have its value attached directly: "-j8" yields "8", while
  // "--plotsX" stays unmatched and ends as an unknown option.
  bool short_form = name[1] != '-';
  if (a[len] == '=' || short_form) {
    *matched = true;
    return a + len + (a[len] == '=' ? 1 : 0);
  }
  return nullptr;
}

// Returns 0, or 2 after a usage error; `o` may then be partly filled and should not be used.
int spikoall_parse(int argc, char** argv, SpikoallOptions* o) {
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  o->campaign.clear();
  // sysconf returns -1 when the count is unavailable; one job is used then.
  o->jobs = cores > 0 ? static_cast<int>(cores) : 1;
  o->components[0] = 1;
  o->components[1] = 2;
  o->components[2] = 3;
  o->ncomponents = 3;
  o->passes = 1;
  o->plots.clear();
  o->quiet = false;
  bool have_campaign = false, options_done = false;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    // A lone "-" counts as the directory, as does everything after "--".
    if (options_done || a[0] != '-' || a[1] == '\0') {
      if (have_campaign) return usage_error("mehr als ein Kampagnenverzeichnis", a);
      o->campaign = a;
      have_campaign = true;
      continue;
    }
    if (strcmp(a, "--") == 0) {
      options_done = true;
      continue;
    }
    if (strcmp(a, "--quiet") == 0) {
      o->quiet = true;
      continue;
    }
    bool matched;
    const char* v;
    // `|| matched` enters the branch even without a value, so the number check rejects the null
    // with the fitting message.
    if ((v = option_value(argc, argv, &i, "-j", &matched)) || matched) {
      if (!whole_number(v, 1, 4096, &o->jobs)) return usage_error("-j braucht eine Zahl von 1 bis 4096", v);
      continue;
    }
    if ((v = option_value(argc, argv, &i, "--passes", &matched)) || matched) {
      if (!whole_number(v, 1, 1000, &o->passes))
        return usage_error("--passes braucht eine Zahl von 1 bis 1000", v);
      continue;
    }
    if ((v = option_value(argc, argv, &i, "--plots", &matched)) || matched) {
      if (!v || !*v) return usage_error("--plots braucht einen Ordner", nullptr);
      o->plots = v;
      continue;
    }
    if ((v = option_value(argc, argv, &i, "--components", &matched)) || matched) {
      size_t len = v ? strlen(v) : 0;
      // The upper limit also keeps the loop below inside the three entries of o->components.
      if (len < 1 || len > 3) return usage_error("--components braucht x, y und/oder z", v);
      bool seen[4] = {false, false, false, false};
      for (size_t k = 0; k < len; k++) {
        // The order of the letters is kept: "zx" stores 3, 1 and sets ncomponents to 2. The third
        // entry keeps its old value, so readers must stop at ncomponents.
        int c = v[k] == 'x' ? 1 : v[k] == 'y' ? 2 : v[k] == 'z' ? 3 : 0;
        if (c == 0 || seen[c]) return usage_error("--components braucht x, y und/oder z, jede einmal", v);
        seen[c] = true;
        o->components[k] = c;
      }
      o->ncomponents = static_cast<int>(len);
      continue;
    }
    return usage_error("unbekannte Option", a);
  }
  if (!have_campaign) return usage_error("kein Kampagnenverzeichnis angegeben", nullptr);
  return 0;
}
