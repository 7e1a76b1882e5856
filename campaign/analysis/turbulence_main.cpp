// One turbulence analysis program; ANALYSIS_PROGRAM names it at build time.
#include "turbulence_analyses.hpp"

int main(int argc, char** argv) { return turbulence_program_main(ANALYSIS_PROGRAM, argc, argv); }
