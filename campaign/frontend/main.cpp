// Front end of a measurement campaign: base data, campaign directory, and the start of the
// processing and analysis programs. FRONTEND_NAME and FRONTEND_PIXMAP_DIR (the folder below the
// pixmap_dir setting) are set by the build.
#include <gtk/gtk.h>

#include <cstdio>

#include "callbacks.hpp"
#include "interface.hpp"
#include "program_info.hpp"
#include "support.hpp"
#include "window_toolkit.hpp"

#ifndef FRONTEND_PIXMAP_DIR
#error "FRONTEND_PIXMAP_DIR must be defined by the build"
#endif

static const char* const kUsage =
    "Aufruf: " FRONTEND_NAME "\n"
    "        " FRONTEND_NAME " --version | --help\n"
    "\n"
    "Oberflaeche einer Messkampagne: Basisdaten, Kampagnenverzeichnis, Start von " FRONTEND_DESPIKER ",\n"
    FRONTEND_HEIGHTS ", nivello und der Auswerteprogramme. Einstellungen (Pfade) aus der Umgebung\n"
    "(CAMPAIGN_...) oder aus ~/.config/campaign/settings.ini, siehe die Handbuchseite.\n";

int main(int argc, char* argv[]) {
  const int answered = program_info_option(argc, argv, FRONTEND_NAME, kUsage);
  if (answered >= 0) return answered;
  if (!start_window_toolkit(argc, argv)) {
    fprintf(stderr, "%s: keine Anzeige verfuegbar\n", argv[0]);
    return 1;
  }

  frontend_settings = load_campaign_settings(argv[0]);
  reset_frontend_state(&frontend_state);
  add_pixmap_directory((frontend_settings.pixmap_dir + "/" FRONTEND_PIXMAP_DIR).c_str());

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
