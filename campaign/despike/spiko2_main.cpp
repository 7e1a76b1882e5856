// spiko2 <campaign directory>: despikes the probe file named in the campaign's SPIKOdaten.txt,
// pass by pass under the user's review.
#include <cstdio>

#include "program_info.hpp"
#include "spiko2.hpp"

static const char* const kUsage =
    "Aufruf: spiko2 <Kampagnenverzeichnis>\n"
    "        spiko2 --version | --help\n"
    "\n"
    "Entspikt die Sondendatei, die in SPIKOdaten.txt des Kampagnenverzeichnisses genannt ist,\n"
    "Durchgang fuer Durchgang im Kontrollfenster. Die Rohdaten bleiben erhalten.\n"
    "Status 0 bei Erfolg, 1 bei einem Fehler.\n";

int main(int argc, char** argv) {
  const int answered = program_info_option(argc, argv, "spiko2", kUsage);
  if (answered >= 0) return answered;
  if (argc < 2) {
    fprintf(stderr, "Aufruf: spiko2 <Kampagnenverzeichnis>\n");
    return 1;
  }
  const char* dir = argv[1];
  return spiko2_run(&argc, &argv, dir, nullptr, nullptr);
}
