// Handlers of the heights programs' prompt window, and the asker of the walk that shows it: the
// entered text sets the height of the first point of a lamella or adds a difference to it.
#include "hoehe_callbacks.hpp"

#include <cstdio>

#include "hoehe_interface.hpp"
#include "messpunkt.hpp"
#include "support.hpp"
#include "window_toolkit.hpp"

static void take_entry(GtkWidget* any_widget) {
  GtkWidget* window = lookup_widget(any_widget, "window_Hoehe");
  HoehePrompt* p = static_cast<HoehePrompt*>(g_object_get_data(G_OBJECT(window), "hoehe_prompt"));
  if (!p || p->answered) return;
  GtkWidget* entry = lookup_widget(any_widget, "entry_Abstand");
  apply_height_entry(gtk_entry_get_text(GTK_ENTRY(entry)), p->first, p->z);
  p->answered = true;
}

void on_entry_Abstand_activate(GtkEntry* entry, gpointer) { take_entry(GTK_WIDGET(entry)); }

void on_button_Eingabe_clicked(GtkButton* button, gpointer) { take_entry(GTK_WIDGET(button)); }

gboolean on_window_Hoehe_delete_event(GtkWidget*, GdkEvent*, gpointer) {
  gtk_main_quit();
  return TRUE;  // the asker destroys the window
}

bool ask_height_in_window(const char* prompt, bool first, float* z, void* toolkit) {
  HoeheToolkit* tk = static_cast<HoeheToolkit*>(toolkit);
  if (!tk->started) {
    if (!start_window_toolkit(*tk->argc, *tk->argv)) {
      fprintf(stderr, "Das Eingabefenster kann nicht geoeffnet werden (keine Anzeige)\n");
      return false;
    }
    tk->started = true;
  }
  GtkWidget* window = create_window_Hoehe(tk->use_catalogue);
  gtk_label_set_text(GTK_LABEL(lookup_widget(window, "label_Hoehe")), prompt);
  HoehePrompt p{first, z, false};
  g_object_set_data(G_OBJECT(window), "hoehe_prompt", &p);
  gtk_widget_show(window);
  gtk_main();
  g_object_set_data(G_OBJECT(window), "hoehe_prompt", nullptr);
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
  return p.answered;
}
