// Handlers of the front end's three windows: the base-data entry, the despiking, heights and
// analysis buttons that start the programs of the chain (making the target folders first), the
// despiking of all points with its progress, and the message dialogs of what went wrong.
#include "callbacks.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "child_run.hpp"
#include "despike_all.hpp"
#include "interface.hpp"
#include "launch.hpp"
#include "support.hpp"
#include "target_folders.hpp"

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

// Shows `text` in a modal message dialog of `type` on the window of `any` and waits for the
// user.
void show_message(GtkWidget* any, GtkMessageType type, const std::string& text) {
  GtkWidget* top = any ? gtk_widget_get_toplevel(any) : nullptr;
  GtkWindow* parent = (top && GTK_IS_WINDOW(top)) ? GTK_WINDOW(top) : nullptr;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             type, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), FRONTEND_TITLE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

void show_error(GtkWidget* any, const std::string& text) {
  show_message(any, GTK_MESSAGE_ERROR, text);
}

void set_label_text(GtkWidget* any, const char* name, const std::string& text) {
  GtkWidget* l = lookup_widget(any, name);
  if (l) gtk_label_set_text(GTK_LABEL(l), text.c_str());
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

// Starts `cmd` and waits for its end. A program that could not be started, or that ended with a
// nonzero status or by a signal, is shown with its last messages; true when it ended with 0.
bool run(GtkWidget* any, const Command& cmd) {
  std::string error;
  ChildEnd end;
  if (run_command(cmd, &end, &error) != 0) {
    show_error(any, "Das Programm „" + shown_path(cmd.argv[0]) +
                        "“ konnte nicht gestartet werden:\n" + error);
    return false;
  }
  if (!child_failed(end)) return true;
  show_error(any, child_failure_text(shown_path(cmd.argv[0]), end));
  return false;
}

// Makes the missing folders among `folders` that lie under the evaluation root; a folder that
// cannot be made is shown, and false returned.
bool make_folders(GtkWidget* any, const std::vector<std::string>& folders) {
  std::string failed;
  int err_no = 0;
  if (make_folders_under(frontend_settings.evaluation_root, folders, &failed, &err_no) == 0)
    return true;
  show_error(any, "Der Ordner „" + shown_path(failed) + "“ konnte nicht angelegt werden:\n" +
                      g_strerror(err_no));
  return false;
}

// Makes the folders of the targets of an analysis, then runs it.
bool run_analysis(GtkWidget* any, const std::vector<std::string>& targets, const Command& cmd) {
  std::vector<std::string> folders;
  for (const std::string& t : targets) folders.push_back(target_folder(t));
  return make_folders(any, folders) && run(any, cmd);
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
    set_label_text(window_Analyse, "label_Bericht_Pfad",
                   shown_path(frontend_state.report_dir + "/index.html"));
  }
  set_label_text(w, "label_Messverzeichnis",
                 "Messverzeichnis: " + shown_path(frontend_state.campaign_dir));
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
  run_analysis(w, {t.mittelwerte}, pmv_command(frontend_settings, frontend_state, t));
}

void on_button_Standardabweichung_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button)) {
    AnalysisTexts t = analysis_texts();
    run_analysis(w, {t.standardabweichung}, turbint_command(frontend_settings, frontend_state, t));
  }
}

void on_button_Zeitmassstab_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button)) {
    AnalysisTexts t = analysis_texts();
    run_analysis(w, {t.zeitmassstab},
                 tscale_command(frontend_settings, frontend_state, t,
                                is_active(w, "checkbutton_Autokorrel")));
  }
}

void on_button_Laengenmassstab_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button)) {
    AnalysisTexts t = analysis_texts();
    run_analysis(w, {t.laengenskale}, eddysize_command(frontend_settings, &frontend_state, t));
  }
}

void on_button_Schubspannung_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button)) {
    AnalysisTexts t = analysis_texts();
    run_analysis(w, {t.schubspannung},
                 shearxyz_command(frontend_settings, frontend_state, t,
                                  is_active(w, "checkbutton_Tensor")));
  }
}

void on_button_Schubspannungortho_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button)) {
    AnalysisTexts t = analysis_texts();
    run_analysis(w, {t.schubspannungortho}, shearxr_command(frontend_settings, frontend_state, t));
  }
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
  Command cmd = bedgrid_command(frontend_settings, frontend_state, analysis_texts(), analysis,
                                reference);
  run_analysis(w, {cmd.argv[3]}, cmd);  // argv[3]: the target of the export
}

void on_button_Bericht_clicked(GtkButton* button, gpointer) {
  if (GtkWidget* w = campaign_ready(button))
    if (make_folders(w, {frontend_state.report_dir}))
      run(w, report_command(frontend_settings, frontend_state));
}

namespace {

// The despiking of all points while it runs; there is at most one, as its window is modal.
struct DespikeAllRun {
  GtkWidget* window;
  ChildRun* child;
  DespikeProgress progress;
  GTimer* timer;
  bool cancelled;
  bool ended;
  ChildEnd end;
};
DespikeAllRun* despike_all_run = nullptr;

void despike_all_line(const std::string& line, void* data) {
  DespikeAllRun* r = static_cast<DespikeAllRun*>(data);
  if (!despike_progress_line(line, &r->progress) || r->cancelled) return;
  GtkWidget* bar = lookup_widget(r->window, "progressbar_Despiken");
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), despike_progress_fraction(r->progress));
  set_label_text(r->window, "label_Fortschritt",
                 despike_progress_text(r->progress, g_timer_elapsed(r->timer, nullptr)));
}

void despike_all_end(const ChildEnd& end, void* data) {
  DespikeAllRun* r = static_cast<DespikeAllRun*>(data);
  r->end = end;
  r->ended = true;
}

void cancel_despike_all(void) {
  DespikeAllRun* r = despike_all_run;
  if (!r || r->cancelled) return;
  r->cancelled = true;
  child_run_cancel(r->child, 3000);  // a child that ignores SIGTERM is killed after 3 s
  set_label_text(r->window, "label_Fortschritt", "Wird abgebrochen …");
  gtk_widget_set_sensitive(lookup_widget(r->window, "button_Abbrechen"), FALSE);
}

// Shows what the run leaves to show: that it was cancelled, its failure, the summary of the
// table it wrote.
void report_despike_all(GtkWidget* w, const DespikeAllRun& r, const FileStamp& before,
                        const std::string& program) {
  std::string table = despike_table_path(frontend_state.campaign_dir);
  DespikeAllOutcome outcome = despike_all_outcome(r.cancelled, r.end, before, file_stamp(table));
  if (outcome == DESPIKE_CANCELLED) {
    show_message(w, GTK_MESSAGE_INFO, despike_cancel_text(r.progress));
    return;
  }
  if (child_failed(r.end)) show_error(w, child_failure_text(program, r.end));
  if (outcome == DESPIKE_NO_TABLE)
    show_error(w, "Das Programm „" + program + "“ hat keine Qualitätstabelle „" +
                      shown_path(table) + "“ geschrieben.");
  if (outcome != DESPIKE_TABLE) return;
  DespikeSummary summary;
  std::string error;
  if (read_despike_table(table, &summary, &error) != 0)
    show_error(w, "Die Qualitätstabelle „" + shown_path(table) + "“ ist nicht lesbar:\n" + error);
  else
    show_message(w, GTK_MESSAGE_INFO, despike_summary_text(summary, shown_path(table)));
}

}  // namespace

void on_button_AlleDespiken_clicked(GtkButton* button, gpointer) {
  GtkWidget* w = campaign_ready(button);
  if (!w || despike_all_run) return;
  Command cmd = despike_all_command(frontend_settings.tool_dir, frontend_state.campaign_dir);
  const std::string program = shown_path(cmd.argv[0]);
  FileStamp before = file_stamp(despike_table_path(frontend_state.campaign_dir));

  DespikeAllRun r{};
  r.progress.total = -1;
  r.window = create_window_Fortschritt();
  GtkWidget* top = gtk_widget_get_toplevel(w);
  if (GTK_IS_WINDOW(top)) gtk_window_set_transient_for(GTK_WINDOW(r.window), GTK_WINDOW(top));
  set_label_text(r.window, "label_Fortschritt_Kampagne", shown_path(frontend_state.campaign_dir));
  set_label_text(r.window, "label_Fortschritt", despike_progress_text(r.progress, 0));
  std::string error;
  r.child = child_run_start(cmd, despike_all_line, despike_all_end, &r, &error);
  if (!r.child) {
    gtk_widget_destroy(r.window);
    show_error(w, "Das Programm „" + program + "“ konnte nicht gestartet werden:\n" + error);
    return;
  }
  r.timer = g_timer_new();
  gtk_widget_show(r.window);
  despike_all_run = &r;
  // The windows keep redrawing while the run goes on; the modal progress window keeps the
  // other buttons from being pressed meanwhile.
  while (!r.ended) gtk_main_iteration();
  despike_all_run = nullptr;
  child_run_free(r.child);
  g_timer_destroy(r.timer);
  gtk_widget_destroy(r.window);
  report_despike_all(w, r, before, program);
}

void on_button_Abbrechen_clicked(GtkButton*, gpointer) { cancel_despike_all(); }

gboolean on_window_Fortschritt_delete_event(GtkWidget*, GdkEvent*, gpointer) {
  cancel_despike_all();
  return TRUE;  // the window stays until the program has ended
}
