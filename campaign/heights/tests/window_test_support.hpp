// Shared pieces of the in-process window tests: the window manager's close request and the test
// program's start under a display.
#pragma once

#include <gtk/gtk.h>

// Sends `window` the delete event that the window manager sends when the user closes it.
void close_through_window_manager(GtkWidget* window);

// Starts the toolkit, sets the locale back to "C" as the programs do, and runs the tests.
// Returns 77 (skipped) when no display can be opened.
int run_window_tests(int argc, char** argv);
