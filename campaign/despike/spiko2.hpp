// The review despiker: passes of statistics, four plots and the review window, then filling and
// saving the probe file of one measuring point.
#pragma once

#include <gtk/gtk.h>

// Called after each review window is shown and before its main loop runs (tests drive the window
// from here). stage 0: the window of pass `pass`; stage 1: the same window again after the output
// file could not be created.
typedef void (*Spiko2WindowHook)(GtkWidget* window, int pass, int stage, void* ctx);

// The whole run on the campaign directory `dir`; of argc/argv only the program name argv[0]
// goes to the window toolkit. Returns the exit status: 0 after a run (also for a point marked by an earlier run, and when the window was
// closed without saving), 1 when the request or probe file is missing or refused or no display
// can be opened. Errors of the spline end the process through nrerror.
int spiko2_run(int* argc, char*** argv, const char* dir, Spiko2WindowHook hook, void* ctx);
