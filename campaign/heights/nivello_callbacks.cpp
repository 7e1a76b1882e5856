// Handlers of the height correction window: saving the table's heights into the point files,
// and closing without saving.
#include "nivello_callbacks.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "nivello_interface.hpp"
#include "support.hpp"

void on_button_Eingabe_clicked(GtkButton* button, gpointer) {
  GtkWidget* window = lookup_widget(GTK_WIDGET(button), "window_Nivello");
  NivelloTable* t = static_cast<NivelloTable*>(g_object_get_data(G_OBJECT(window), "nivello_table"));
  if (t && !t->saved) {
    std::vector<std::string> heights;
    for (GtkWidget* e : t->height_entries) heights.push_back(gtk_entry_get_text(GTK_ENTRY(e)));
    t->save_failures = save_point_table(t->rows, heights, stderr);
    t->saved = true;
  }
  gtk_main_quit();
}

gboolean on_window_Nivello_delete_event(GtkWidget*, GdkEvent*, gpointer) {
  gtk_main_quit();
  return TRUE;  // main destroys the window
}
