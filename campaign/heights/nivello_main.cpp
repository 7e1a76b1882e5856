// nivello: the height correction table of a campaign. The campaign directory is the only
// argument. The table is read before the window opens; saving rewrites every point file and ends
// the program; closing the window ends it without saving.
#include <cstdio>

#include "nivello_interface.hpp"
#include "point_files.hpp"
#include "program_info.hpp"
#include "settings.hpp"
#include "support.hpp"
#include "window_toolkit.hpp"

static const char* const kUsage =
    "Aufruf: nivello Messkampagnenverzeichnis\n"
    "        nivello --version | --help\n"
    "\n"
    "Zeigt die Hoehenkorrekturtabelle der Kampagne; Speichern schreibt jede Messpunktdatei neu.\n"
    "Status 0 bei Erfolg, 1 wenn eine Datei nicht geschrieben werden konnte.\n";

int main(int argc, char** argv) {
  const int answered = program_info_option(argc, argv, "nivello", kUsage);
  if (answered >= 0) return answered;
  if (argc < 2) {
    fprintf(stderr, "Aufruf: %s Messkampagnenverzeichnis\n", argv[0]);
    return 1;
  }
  if (!campaign_directory_usable(argv[1], stderr)) return 1;
  NivelloTable table{read_point_table(argv[1]), {}, {}, false, 0};

  if (!start_window_toolkit(argc, argv)) {
    fprintf(stderr, "%s: keine Anzeige verfuegbar\n", argv[0]);
    return 1;
  }
  add_pixmap_directory((load_campaign_settings(argv[0]).pixmap_dir + "/Nivello").c_str());
  GtkWidget* window_Nivello = create_window_Nivello(&table);
  gtk_widget_show(window_Nivello);
  gtk_main();
  gtk_widget_destroy(window_Nivello);
  return table.save_failures == 0 ? 0 : 1;
}
