// kavo: one-dimensional solute transport in streams with transient storage.  Takes no
// arguments; reads control.inp in the current directory.  The only arguments it accepts are
// --version and --help, alone; anything else is a wrong command line (usage, status 2).
#include <cstdio>

#include "model/driver.hpp"
#include "program_info.hpp"

namespace {

const char* const USAGE =
    "usage: kavo\n"
    "       kavo --version | --help\n"
    "\n"
    "Simulates one-dimensional transport of solutes in a stream with transient storage and,\n"
    "when the control file asks for it, estimates reach parameters from observed\n"
    "concentrations. kavo takes no arguments: it reads control.inp in the current directory,\n"
    "the input files named there, and writes the echo and result files named there into the\n"
    "current directory.\n"
    "\n"
    "Exit status: 0 when the run ended normally, 1 when a record could not be read or written,\n"
    "2 for a fatal input error (the message is on the screen and in echo.out) or a wrong\n"
    "command line.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const int answered = program_info_option(argc, argv, "kavo", USAGE);
    if (answered >= 0) return answered;
    std::fputs(USAGE, stderr);
    return 2;
  }
  return kavo::model_program();
}
