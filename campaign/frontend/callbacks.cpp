#include "callbacks.hpp"

#include <cstring>
#include <string>

#include "interface.hpp"
#include "launch.hpp"
#include "support.hpp"

#if !defined(FRONTEND_DESPIKER) || !defined(FRONTEND_HEIGHTS)
#error "FRONTEND_DESPIKER and FRONTEND_HEIGHTS must be defined by the build"
#endif

GtkWidget* window_Basis = nullptr;
GtkWidget* window_Daten = nullptr;
GtkWidget* window_Analyse = nullptr;

CampaignSettings frontend_settings;
FrontendState frontend_state;

namespace {

std::string entry_text(GtkWidget* any, const char* name) {
  GtkWidget* e = lookup_widget(any, name);
  if (!e) return std::string();
  return gtk_entry_get_text(GTK_ENTRY(e));
}

bool is_active(GtkWidget* any, const char* name) {
  GtkWidget* t = lookup_widget(any, name);
  return t && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(t));
}

void set_entry_text(GtkWidget* any, const char* name, const std::string& text) {
  GtkWidget* e = lookup_widget(any, name);
  if (e) gtk_entry_set_text(GTK_ENTRY(e), text.c_str());
}

// A path as it may be shown in a dialog: valid UTF-8, and very long paths shortened in the
// middle so that the dialog stays on the screen.
std::string shown_path(const std::string& path) {
  gchar* name = g_filename_display_name(path.c_str());
  std::string s(name);
  g_free(name);
  const glong keep = 80;
  glong n = g_utf8_strlen(s.c_str(), -1);
  if (n > 2 * keep + 1) {
    const gchar* head_end = g_utf8_offset_to_pointer(s.c_str(), keep);
    const gchar* tail = g_utf8_offset_to_pointer(s.c_str(), n - keep);
    s = std::string(s.c_str(), head_end) + "…" + std::string(tail);
  }
  return s;
}

// Shows `text` in a modal error dialog on the window of `any` and waits for the user.
void show_error(GtkWidget* any, const std::string& text) {
  GtkWidget* top = any ? gtk_widget_get_toplevel(any) : nullptr;
  GtkWindow* parent = (top && GTK_IS_WINDOW(top)) ? GTK_WINDOW(top) : nullptr;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), FRONTEND_TITLE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// The despiking, heights and analysis programs all work on the campaign directory, which exists
// only after the first base-data entry. Returns the button as a widget once there is one; before,
// tells the user and returns NULL.
GtkWidget* campaign_ready(GtkButton* button) {
  GtkWidget* w = GTK_WIDGET(button);
  if (frontend_state.have_base_data) return w;
  show_error(w,
             "Es wurden noch keine Basisdaten eingegeben.\n"
             "Bitte zuerst im Fenster „Basisdaten“ die Schaltfläche „Eingabe“ drücken.");
  return nullptr;
}

// Writes a file of the campaign directory; a failure is shown to the user.
bool write_campaign_file(GtkWidget* any, const std::string& path, const std::string& content) {
  int err_no = 0;
  if (write_text_file(path, content, &err_no) == 0) return true;
  show_error(any, "Die Datei „" + shown_path(path) + "“ konnte nicht geschrieben werden:\n" +
                      g_strerror(err_no) +
                      "\nBitte prüfen, ob das Messverzeichnis existiert.");
  return false;
}

// Starts `cmd`, waits for its end, and shows a program that could not be started.
bool run(GtkWidget* any, const Command& cmd) {
  std::string error;
  if (run_command(cmd, &error) == 0) return true;
  show_error(any, "Das Programm „" + shown_path(cmd.argv[0]) +
                      "“ konnte nicht gestartet werden:\n" + error);
  return false;
}

AnalysisTexts analysis_texts(void) {
  AnalysisTexts t;
  t.mittelwerte = entry_text(window_Analyse, "entry_Pfad_Mittelwerte");
  t.standardabweichung = entry_text(window_Analyse, "entry_Pfad_Standardabweichung");
  t.zeitmassstab = entry_text(window_Analyse, "entry_Pfad_Zeitmassstab");
  t.laengenskale = entry_text(window_Analyse, "entry_Pfad_Laengenskale");
  t.schubspannung = entry_text(window_Analyse, "entry_Pfad_Schubspannung");
  t.schubspannungortho = entry_text(window_Analyse, "entry_Pfad_Schubspannungortho");
  return t;
}

void show_only(GtkWidget* shown) {
  GtkWidget* windows[] = {window_Basis, window_Daten, window_Analyse};
  for (GtkWidget* w : windows)
    if (w && w != shown) gtk_widget_hide(w);
  if (shown) gtk_widget_show(shown);
}

// Entries of window_Analyse that receive the proposals, indexed by PROPOSAL_*.
const char* const proposal_entry[NPROPOSALS] = {
    "entry_Pfad_Standardabweichung", "entry_Pfad_Zeitmassstab", "entry_Pfad_Schubspannung",
    "entry_Pfad_Schubspannungortho", "entry_Pfad_Laengenskale",
};

}  // namespace

void on_button_Eingabe_Basis_clicked(GtkButton* button, gpointer) {
  GtkWidget* w = GTK_WIDGET(button);
  BaseEntryTexts in;
  in.water = is_active(w, "radiobutton_Hellbach") ? WATER_HELLBACH : WATER_NEBEL;
  in.base_path = entry_text(w, "entry_Basispfad");
  in.date = entry_text(w, "entry_Messdatum");
  in.station = entry_text(w, "entry_StatID");
  in.dz_Wsp = entry_text(w, "entry_dz_Wsp");
  in.dy_VP = entry_text(w, "entry_dy_VP");
  in.dy_L = entry_text(w, "entry_dy_L");
  in.dy_R = entry_text(w, "entry_dy_R");
  in.dz_oMP = entry_text(w, "entry_dz_oMP");
  enter_base_data(&frontend_state, in, frontend_settings);

  // The proposals are shown even when the base data file cannot be written, so that the user
  // sees which directory was meant.
  if (window_Analyse) {
    set_entry_text(window_Analyse, "entry_Pfad_Mittelwerte", frontend_state.point_means_path);
    for (int i = 0; i < NPROPOSALS; i++)
      set_entry_text(window_Analyse, proposal_entry[i], frontend_state.proposals[i]);
  }
  write_campaign_file(w, base_data_path(frontend_state), base_data_record(frontend_state));
}

void on_button_Basis_clicked(GtkButton*, gpointer) { show_only(window_Basis); }
void on_button_Daten_clicked(GtkButton*, gpointer) { show_only(window_Daten); }
void on_button_Analyse_clicked(GtkButton*, gpointer) { show_only(window_Analyse); }

void on_button_Ende_clicked(GtkButton*, gpointer) { gtk_main_quit(); }

gboolean on_window_delete_event(GtkWidget*, GdkEvent*, gpointer) {
  // The windows stay; they are destroyed when the main loop has ended.
  gtk_main_quit();
  return TRUE;
}

void on_button_StartSPIKO_clicked(GtkButton* button, gpointer) {
  GtkWidget* w = campaign_ready(button);
  if (!w) return;
  frontend_state.spiko_lamella = entry_text(w, "entry_SPIKO_Lamelle");
  frontend_state.spiko_point = entry_text(w, "entry_SPIKO_Punkt");
  frontend_state.spiko_component = entry_text(w, "entry_SPIKO_Komp");
  std::string record =
      despiking_request_record(frontend_state.spiko_lamella, point_number(frontend_state.spiko_point),
                               component_code(frontend_state.spiko_component));
  // Without its request file the despiker would work on a stale or missing request.
  if (!write_campaign_file(w, despiking_request_path(frontend_state), record)) return;
  run(w, processing_command(frontend_settings.tool_dir, FRONTEND_DESPIKER,
                            frontend_state.campaign_dir));
}

void on_button_Hoehen_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button))
    run(w, processing_command(frontend_settings.tool_dir, FRONTEND_HEIGHTS,
                              frontend_state.campaign_dir));
}

void on_button_Nivello_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button))
    run(w, processing_command(frontend_settings.tool_dir, "nivello", frontend_state.campaign_dir));
}

void on_button_Mittelwerte_clicked(GtkButton* button, gpointer) {
  GtkWidget* w = campaign_ready(button);
  if (!w) return;
  AnalysisTexts t = analysis_texts();
  // PMV works on the means that velmean has just computed.
  if (!run(w, velmean_command(frontend_settings, frontend_state))) return;
  run(w, pmv_command(frontend_settings, frontend_state, t));
}

void on_button_Standardabweichung_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button))
    run(w, turbint_command(frontend_settings, frontend_state, analysis_texts()));
}

void on_button_Zeitmassstab_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button))
    run(w, tscale_command(frontend_settings, frontend_state, analysis_texts(),
                          is_active(w, "checkbutton_Autokorrel")));
}

void on_button_Laengenmassstab_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button))
    run(w, eddysize_command(frontend_settings, &frontend_state, analysis_texts()));
}

void on_button_Schubspannung_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button))
    run(w, shearxyz_command(frontend_settings, frontend_state, analysis_texts(),
                            is_active(w, "checkbutton_Tensor")));
}

void on_button_Schubspannungortho_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button))
    run(w, shearxr_command(frontend_settings, frontend_state, analysis_texts()));
}

void on_button_Surfergeometrie_clicked(GtkButton* button, gpointer) {
  GtkWidget* w = campaign_ready(button);
  if (!w) return;
  ExportReference reference = REFERENCE_RELATIV;
  if (is_active(w, "radiobutton_absolut"))
    reference = REFERENCE_ABSOLUT;
  else if (is_active(w, "radiobutton_absrel"))
    reference = REFERENCE_ABSREL;

  ExportAnalysis analysis = EXPORT_MITTELWERTE;
  for (int i = 0; i < NEXPORTS; i++)
    if (is_active(w, export_radio_names[i])) analysis = ExportAnalysis(i);
  run(w, bedgrid_command(frontend_settings, frontend_state, analysis_texts(), analysis,
                         reference));
}
