// spiko <campaign directory>: despikes the point named in the campaign's SPIKOdaten.txt.
#include <cstdio>

#include "program_info.hpp"
#include "spiko.hpp"

// Checks the command line, then hands the campaign directory to spiko_run and returns its result
// as the exit status.
static const char* const kUsage =
    "Aufruf: spiko <Kampagnenverzeichnis>\n"
    "        spiko --version | --help\n"
    "\n"
    "Entspikt die Messpunktdatei, die in SPIKOdaten.txt des Kampagnenverzeichnisses genannt\n"
    "ist, ohne Fenster. Die Rohdaten bleiben erhalten. Status 0 bei Erfolg, 1 bei einem Fehler.\n";

int main(int argc, char** argv) {
  const int answered = program_info_option(argc, argv, "spiko", kUsage);
  // A nonnegative answer is the finished exit status of an option call; a negative one lets the
  // normal run go on.
  if (answered >= 0) return answered;
  if (argc != 2) {
    fprintf(stderr, "Aufruf: spiko <Kampagnenverzeichnis>\n");
    return 1;
  }
  return spiko_run(argv[1]);
}
