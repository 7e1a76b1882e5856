// The review window of the despiker.
#pragma once

#include <gtk/gtk.h>

#include "spiko2_callbacks.hpp"

// Builds window_SPIKO (title "spiko2") with entry_Bildpfad showing `image_dir` and
// entry_Speicherpfad showing `probe_path`, both insensitive; registers every widget under its
// name and connects the handlers with `state` as user data. The window is not shown.
GtkWidget* create_window_SPIKO(Spiko2State* state, const char* image_dir, const char* probe_path);
