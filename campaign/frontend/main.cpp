// Front end of a measurement campaign: base data, campaign directory, and the start of the
// processing and analysis programs. FRONTEND_PIXMAP_DIR is set by the build.
#include <gtk/gtk.h>

#include <cstdio>

#include "callbacks.hpp"
#include "interface.hpp"
#include "support.hpp"
#include "window_toolkit.hpp"

#ifndef FRONTEND_PIXMAP_DIR
#error "FRONTEND_PIXMAP_DIR must be defined by the build"
#endif

int main(int argc, char* argv[]) {
  if (!start_window_toolkit(argc, argv)) {
    fprintf(stderr, "%s: keine Anzeige verfuegbar\n", argv[0]);
    return 1;
  }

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
