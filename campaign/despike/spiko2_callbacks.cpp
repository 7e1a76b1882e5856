// Handlers of the review despiker's window: keep or delete the plot files, another detection
// pass or fill and save, the output path, closing the window.
#include "spiko2_callbacks.hpp"

#include "support.hpp"

// Turns button clicks into fields of the Spiko2State passed as user data, so whoever runs the main
// loop can read the decisions once it has ended. Most handlers only record a value and switch the
// sensitivity of widgets looked up by name from the clicked button. The loop is ended by
// spiko2_quit_main or by closing the window.
static Spiko2State* state_of(gpointer user_data) { return static_cast<Spiko2State*>(user_data); }

static void set_sensitive(GtkButton* button, const char* name, gboolean on) {
  gtk_widget_set_sensitive(lookup_widget(GTK_WIDGET(button), name), on);
}

void on_button_Bild_loeschen_clicked(GtkButton*, gpointer user_data) {
  state_of(user_data)->keep_images = 0;
}

void on_button_Bild_behalten_clicked(GtkButton* button, gpointer user_data) {
  state_of(user_data)->keep_images = 1;
  set_sensitive(button, "entry_Bildpfad", TRUE);
  set_sensitive(button, "button_Bild_Speichern", TRUE);
}

void on_button_Bild_Speichern_clicked(GtkButton* button, gpointer user_data) {
  GtkWidget* entry = lookup_widget(GTK_WIDGET(button), "entry_Bildpfad");
  state_of(user_data)->image_target = gtk_entry_get_text(GTK_ENTRY(entry));
}

void on_button_Spike_loeschen_clicked(GtkButton* button, gpointer user_data) {
  Spiko2State* st = state_of(user_data);
  // Withdraws an earlier choice to finish, since the state carries over between passes.
  st->finish = 0;
  if (st->keep_images == 1) {
    set_sensitive(button, "entry_Bildpfad", FALSE);
    set_sensitive(button, "button_Bild_Speichern", FALSE);
  }
}

void on_button_SPIKO_Ende_clicked(GtkButton* button, gpointer user_data) {
  state_of(user_data)->finish = 1;
  set_sensitive(button, "entry_Speicherpfad", TRUE);
  set_sensitive(button, "button_Speichern_Spike", TRUE);
}

void on_button_Speichern_Spike_clicked(GtkButton* button, gpointer user_data) {
  Spiko2State* st = state_of(user_data);
  GtkWidget* entry = lookup_widget(GTK_WIDGET(button), "entry_Speicherpfad");
  // The entry owns the returned text; assigning it to the std::string copies it, so the path stays
  // valid after the window is destroyed.
  st->output_path = gtk_entry_get_text(GTK_ENTRY(entry));
  set_sensitive(button, "entry_Speicherpfad", FALSE);
  set_sensitive(button, "button_Speichern_Spike", FALSE);
  if (st->keep_images == 1) {
    set_sensitive(button, "entry_Bildpfad", FALSE);
    set_sensitive(button, "button_Bild_Speichern", FALSE);
  }
}

gboolean on_window_SPIKO_delete_event(GtkWidget*, GdkEvent*, gpointer user_data) {
  state_of(user_data)->closed = 1;
  // The window hook may trigger this before the main loop runs; at level 0 there is no loop that
  // gtk_main_quit could end.
  if (gtk_main_level() > 0) gtk_main_quit();
  return TRUE;  // the program destroys the window itself
}

void spiko2_quit_main(GtkButton*, gpointer) {
  if (gtk_main_level() > 0) gtk_main_quit();
}
