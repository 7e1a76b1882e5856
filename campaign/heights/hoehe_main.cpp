// hoehe / hoehe2: heights of the measuring points of a campaign. The campaign directory is the
// only argument. Built twice: HOEHE_PROBE_CHAIN = 0 gives hoehe (velocity and control files),
// 1 gives hoehe2 (probe files).
#include <cstdio>
#include <string>

#include "hoehe_callbacks.hpp"
#include "messpunkt.hpp"
#include "program_info.hpp"

#if HOEHE_PROBE_CHAIN
static const char* const kName = "hoehe2";
static const char* const kUsage =
    "Aufruf: hoehe2 Messkampagnenverzeichnis\n"
    "        hoehe2 --version | --help\n"
    "\n"
    "Hoehen der Messpunkte einer Messkampagne (Sondendateien), im Fenster abgefragt.\n"
    "Status 0 bei Erfolg, 1 bei einem Fehler.\n";
#else
static const char* const kName = "hoehe";
static const char* const kUsage =
    "Aufruf: hoehe Messkampagnenverzeichnis\n"
    "        hoehe --version | --help\n"
    "\n"
    "Hoehen der Messpunkte einer Messkampagne (Geschwindigkeits- und Kontrolldateien), im\n"
    "Fenster abgefragt. Status 0 bei Erfolg, 1 bei einem Fehler.\n";
#endif

int main(int argc, char** argv) {
  const int answered = program_info_option(argc, argv, kName, kUsage);
  if (answered >= 0) return answered;
  if (argc < 2) {
    fprintf(stderr, "Aufruf: %s Messkampagnenverzeichnis\n", argv[0]);
    return 1;
  }
  std::string campaign = argv[1];
  HoeheToolkit toolkit{&argc, &argv, HOEHE_PROBE_CHAIN == 0, false};
  HeightsWalk walk;
  HeightsStatus s = walk_heights(campaign.c_str(),
                                 HOEHE_PROBE_CHAIN ? HEIGHTS_PROBE_FILE : HEIGHTS_SPLIT_FILES,
                                 ask_height_in_window, &toolkit, stderr, &walk);
  return s == HEIGHTS_OK ? 0 : 1;
}
