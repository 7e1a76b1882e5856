// Handlers of the review window and the decisions they collect.
#pragma once

#include <gtk/gtk.h>

#include <string>

// What the user decided in the review windows; survives from pass to pass.
struct Spiko2State {
  int keep_images;           // 0 = delete the plot files after the window, 1 = move them
  int finish;                // 0 = another detection pass, 1 = fill and save
  int closed;                // the window was closed through the window manager
  std::string image_target;  // folder for kept plot files ("" until saved once)
  std::string output_path;   // file for the cleaned series
};

// Each handler receives the state as user data.
void on_button_Bild_loeschen_clicked(GtkButton* button, gpointer user_data);
void on_button_Bild_behalten_clicked(GtkButton* button, gpointer user_data);
void on_button_Bild_Speichern_clicked(GtkButton* button, gpointer user_data);
void on_button_Spike_loeschen_clicked(GtkButton* button, gpointer user_data);
void on_button_SPIKO_Ende_clicked(GtkButton* button, gpointer user_data);
void on_button_Speichern_Spike_clicked(GtkButton* button, gpointer user_data);
// Closing through the window manager: ends the main loop, the window stays for its owner.
gboolean on_window_SPIKO_delete_event(GtkWidget* widget, GdkEvent* event, gpointer user_data);
// Ends the main loop (connected after the handlers of the two buttons that end a pass).
void spiko2_quit_main(GtkButton* button, gpointer user_data);
