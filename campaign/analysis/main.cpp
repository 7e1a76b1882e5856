// One analysis program; ANALYSIS_PROGRAM names it at build time.
#include "analyses.hpp"

int main(int argc, char** argv) { return analysis_program_main(ANALYSIS_PROGRAM, argc, argv); }
