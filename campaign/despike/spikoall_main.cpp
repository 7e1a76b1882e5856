// spikoall CAMPAIGN [-j N] [--components xyz] [--passes K] [--plots DIR] [--quiet]: despikes every
// point of a campaign and writes the quality table CAMPAIGN/spikoall.csv.
#include "program_info.hpp"
#include "spikoall.hpp"

int main(int argc, char** argv) {
  const int answered = program_info_option(argc, argv, "spikoall", SPIKOALL_USAGE);
  if (answered >= 0) return answered;
  SpikoallOptions o;
  int rc = spikoall_parse(argc, argv, &o);
  if (rc != 0) return rc;
  return spikoall_run(o);
}
