// Front end of a measurement campaign: base data, campaign directory, and the start of the
// processing and analysis programs. FRONTEND_PIXMAP_DIR is set by the build.
#include <gtk/gtk.h>

#include <clocale>

#include "callbacks.hpp"
#include "interface.hpp"
#include "support.hpp"

#ifndef FRONTEND_PIXMAP_DIR
#error "FRONTEND_PIXMAP_DIR must be defined by the build"
#endif

int main(int argc, char* argv[]) {
  gtk_init(&argc, &argv);
  // Numbers are read and written with "." as decimal point.
  setlocale(LC_ALL, "C");

  frontend_settings = load_campaign_settings(argv[0]);
  reset_frontend_state(&frontend_state);
  add_pixmap_directory(FRONTEND_PIXMAP_DIR);

  window_Basis = create_window_Basis();
  window_Daten = create_window_Daten();
  window_Analyse = create_window_Analyse();
  gtk_widget_show(window_Basis);
  gtk_widget_hide(window_Daten);
  gtk_widget_hide(window_Analyse);

  gtk_main();

  gtk_widget_destroy(window_Basis);
  gtk_widget_destroy(window_Daten);
  gtk_widget_destroy(window_Analyse);
  return 0;
}
