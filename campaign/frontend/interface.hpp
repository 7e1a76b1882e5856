// The three windows of the front end. Each constructor registers every widget of its window
// under its name (lookup_widget) and connects the handlers of callbacks.hpp.
#pragma once

#include <gtk/gtk.h>

#include "launch.hpp"

GtkWidget* create_window_Basis(void);
GtkWidget* create_window_Daten(void);
GtkWidget* create_window_Analyse(void);
// The progress window of the despiking of all points, made for one run and destroyed after it:
// label_Fortschritt_Kampagne (the campaign), progressbar_Despiken, label_Fortschritt and
// button_Abbrechen.
GtkWidget* create_window_Fortschritt(void);

// Radio buttons of window_Analyse that choose the analysis of the contour export, indexed by
// ExportAnalysis.
extern const char* const export_radio_names[NEXPORTS];
