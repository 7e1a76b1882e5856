// The prompt window of the heights programs.
#pragma once

#include <gtk/gtk.h>

// Builds window_Hoehe (not shown): a row of label_Hoehe (prompt text), entry_Abstand ("15"),
// label_Einheit ("cm") and a button with the "gtk-apply" image. With `use_catalogue` the title,
// the default and the unit pass through the message catalogue of domain "Hoehe".
GtkWidget* create_window_Hoehe(bool use_catalogue);
