// The three windows of the front end. Each constructor registers every widget of its window
// under its name (lookup_widget) and connects the handlers of callbacks.hpp.
#pragma once

#include <gtk/gtk.h>

GtkWidget* create_window_Basis(void);
GtkWidget* create_window_Daten(void);
GtkWidget* create_window_Analyse(void);
