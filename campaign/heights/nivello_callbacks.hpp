// Handlers of the height correction window.
#pragma once

#include <gtk/gtk.h>

// Rewrites every row's point file with the text of its height cell, then ends the main loop.
void on_button_Eingabe_clicked(GtkButton* button, gpointer user_data);

// Closing the window through the window manager ends the main loop without saving.
gboolean on_window_Nivello_delete_event(GtkWidget* widget, GdkEvent* event, gpointer user_data);
