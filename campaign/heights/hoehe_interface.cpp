// The prompt window of the heights programs: prompt text, height entry (default 15), unit cm and
// an apply button, optionally translated through the message catalogue.
#include "hoehe_interface.hpp"

#include <libintl.h>

#include "hoehe_callbacks.hpp"
#include "support.hpp"

// dgettext looks only in the "Hoehe" domain and returns the passed text itself when it finds no
// translation, so the result must not be freed.
static const char* text_of(bool use_catalogue, const char* text) {
  return use_catalogue ? dgettext("Hoehe", text) : text;
}

// Returns the window still hidden: its children are already shown, so the caller can fill
// label_Hoehe and attach "hoehe_prompt" before one gtk_widget_show reveals everything. The caller
// also destroys it.
GtkWidget* create_window_Hoehe(bool use_catalogue) {
  GtkWidget* window_Hoehe = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_Hoehe), text_of(use_catalogue, "Höhe"));
  gtk_window_set_position(GTK_WINDOW(window_Hoehe), GTK_WIN_POS_CENTER);

  GtkWidget* hbox1 = gtk_hbox_new(FALSE, 5);
  gtk_widget_show(hbox1);
  gtk_container_add(GTK_CONTAINER(window_Hoehe), hbox1);

  GtkWidget* label_Hoehe = gtk_label_new("");
  gtk_widget_show(label_Hoehe);
  gtk_box_pack_start(GTK_BOX(hbox1), label_Hoehe, TRUE, TRUE, 5);

  GtkWidget* entry_Abstand = gtk_entry_new();
  gtk_widget_show(entry_Abstand);
  gtk_box_pack_start(GTK_BOX(hbox1), entry_Abstand, FALSE, FALSE, 5);
  gtk_widget_set_size_request(entry_Abstand, 30, -1);
  // The default passes through the catalogue too, so a translation of "15" would change the height
  // that is applied when the user just confirms.
  gtk_entry_set_text(GTK_ENTRY(entry_Abstand), text_of(use_catalogue, "15"));

  GtkWidget* label_Einheit = gtk_label_new(text_of(use_catalogue, "cm"));
  gtk_widget_show(label_Einheit);
  gtk_box_pack_start(GTK_BOX(hbox1), label_Einheit, FALSE, FALSE, 0);

  GtkWidget* button = gtk_button_new();
  gtk_widget_show(button);
  gtk_box_pack_start(GTK_BOX(hbox1), button, FALSE, FALSE, 0);
  gtk_container_set_border_width(GTK_CONTAINER(button), 3);
  GtkWidget* image1 = gtk_image_new_from_stock("gtk-apply", GTK_ICON_SIZE_BUTTON);
  gtk_widget_show(image1);
  gtk_container_add(GTK_CONTAINER(button), image1);

  // Handlers run in connection order: the first applies the entry, then gtk_main_quit lets
  // gtk_main in ask_height_in_window return. Without the second, the window would stay open after
  // the answer.
  g_signal_connect(G_OBJECT(entry_Abstand), "activate", G_CALLBACK(on_entry_Abstand_activate),
                   nullptr);
  g_signal_connect(G_OBJECT(entry_Abstand), "activate", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(G_OBJECT(button), "clicked", G_CALLBACK(on_button_Eingabe_clicked), nullptr);
  g_signal_connect(G_OBJECT(button), "clicked", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(G_OBJECT(window_Hoehe), "delete-event",
                   G_CALLBACK(on_window_Hoehe_delete_event), nullptr);

  // lookup_widget finds widgets by these strings, so they must match the names used in the
  // callbacks. The window is stored without a reference, as it would otherwise keep itself alive.
  GLADE_HOOKUP_OBJECT_NO_REF(window_Hoehe, window_Hoehe, "window_Hoehe");
  GLADE_HOOKUP_OBJECT(window_Hoehe, hbox1, "hbox1");
  GLADE_HOOKUP_OBJECT(window_Hoehe, label_Hoehe, "label_Hoehe");
  GLADE_HOOKUP_OBJECT(window_Hoehe, entry_Abstand, "entry_Abstand");
  GLADE_HOOKUP_OBJECT(window_Hoehe, label_Einheit, "label_Einheit");
  GLADE_HOOKUP_OBJECT(window_Hoehe, button, "button");
  GLADE_HOOKUP_OBJECT(window_Hoehe, image1, "image1");

  gtk_widget_grab_focus(entry_Abstand);
  return window_Hoehe;
}
