// spiko2 <campaign directory>: despikes the probe file named in the campaign's SPIKOdaten.txt,
// pass by pass under the user's review.
#include <cstdio>

#include "spiko2.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "Aufruf: spiko2 <Kampagnenverzeichnis>\n");
    return 1;
  }
  const char* dir = argv[1];
  return spiko2_run(&argc, &argv, dir, nullptr, nullptr);
}
