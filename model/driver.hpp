// Program driver of the transport model: the three stages of a run (initialisation, estimation
// stage, final simulation) and the closing of the files.
#pragma once

#include "model/state.hpp"

namespace kavo {

// Title of the run header.
constexpr const char* kTitle = "KAVO SOLUTE TRANSPORT MODEL W/ PARAMETER ESTIMATION";

// Opens echo.out (created or replaced) and writes the run header with the local date and time.
void header(const char* title);

// The date and time texts of the run header for a broken-down local time: date as 9 characters
// "dd-Mon-yy" (day right-justified in two columns), time as 8 characters "hh:mm:ss".  Both
// buffers receive a terminating NUL.
void header_clock(int mday, int mon0, int year, int hour, int min, int sec, char date[10],
                  char time[9]);

// Initialisation: channel table, run header, model files, parameter and flow input, run type,
// flow on the segments, coefficient preparation, steady state, estimation controls.
void maininit();

// A routine run by `maininit` right after the input files have been read and before anything is
// derived from the values read (run type, flow on the segments, coefficients, steady state): a
// caller that runs the model many times with other parameter values writes them into the state
// there.  nullptr (the default) runs nothing.
void set_after_input_hook(void (*hook)());

// Final simulation: reset to the start (dynamic runs), steady state, output files, initial
// records, then the output passes (or the steady-state profiles).
void mainrun();

// The model program: estimation group start values, maininit, reachest, mainrun, closef.
// Returns EXIT_OK; every failure ends the run inside.
int model_program();

}  // namespace kavo
