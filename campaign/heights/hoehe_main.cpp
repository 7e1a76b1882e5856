// hoehe / hoehe2: heights of the measuring points of a campaign. The campaign directory is the
// only argument. Built twice: HOEHE_PROBE_CHAIN = 0 gives hoehe (velocity and control files),
// 1 gives hoehe2 (probe files).
#include <cstdio>
#include <string>

#include "hoehe_callbacks.hpp"
#include "messpunkt.hpp"

int main(int argc, char** argv) {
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
