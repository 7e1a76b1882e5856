// spiko <campaign directory>: despikes the point named in the campaign's SPIKOdaten.txt.
#include <cstdio>

#include "spiko.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "Aufruf: spiko <Kampagnenverzeichnis>\n");
    return 1;
  }
  return spiko_run(argv[1]);
}
