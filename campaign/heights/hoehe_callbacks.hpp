// Handlers of the prompt window and the asker that shows it.
#pragma once

#include <gtk/gtk.h>

// State of one prompt, stored on window_Hoehe under "hoehe_prompt".
struct HoehePrompt {
  bool first;     // first point found in its lamella: the entry replaces z, else it is added
  float* z;       // the walk's current height
  bool answered;  // set by the entry or the button
};

// Both take the text of entry_Abstand and apply it to z (see apply_height_entry); the main loop
// is ended by a second handler connected to the same signal.
void on_entry_Abstand_activate(GtkEntry* entry, gpointer user_data);
void on_button_Eingabe_clicked(GtkButton* button, gpointer user_data);

// Closing the window through the window manager ends the main loop without an answer.
gboolean on_window_Hoehe_delete_event(GtkWidget* widget, GdkEvent* event, gpointer user_data);

// What the asker needs to start the window toolkit on first use.
struct HoeheToolkit {
  int* argc;
  char*** argv;
  bool use_catalogue;
  bool started;
};

// HeightAsker for the walk: starts the toolkit when first needed (start_window_toolkit), shows window_Hoehe with `prompt`, runs the main loop until the height is entered or the
// window is closed, and destroys the window. Returns whether a height was entered.
bool ask_height_in_window(const char* prompt, bool first, float* z, void* toolkit);
