// The front-end windows and their handlers, driven in-process. The programs the handlers start
// are recording stand-ins made by the test in directories whose names hold blanks, quotes and
// shell characters.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <cmath>
#include <signal.h>
#include <sys/stat.h>

#include "callbacks.hpp"
#include "interface.hpp"
#include "recorder.hpp"
#include "support.hpp"

namespace {

using Argv = std::vector<std::string>;
// Set in main before the tests run; SetUp hands it to load_campaign_settings, so it must not be
// null by then.
const char* g_argv0 = nullptr;

// The chain this test program was built for, told apart by the window title.
struct Chain { const char* title; const char* despiker; const char* heights; };
// SetUp compares these titles exactly with the title of window_Basis, and the tests then take the
// expected program names from the matching row, so the same test code serves both chains.
const Chain chains[] = {{"MORV", "spiko", "hoehe"}, {"morv2", "spiko2", "hoehe2"}};

// SetUp puts a recorder for each of these names into both program directories. A handler that
// picks the wrong directory or the other chain's program therefore still starts something, and the
// logged path gives the mistake away.
const char* const programs[] = {"spiko", "spiko2",  "hoehe",    "hoehe2",  "nivello", "velmean",
                                "PMV",   "turbint", "tscale",   "eddysize", "shearxyz", "shearxr",
                                "bedgrid", "campaign-report", "spikoall"};

// Answers every message dialog that shows up while a handler runs, remembering its text.
struct DialogCatcher {
  // texts and types run in parallel: index i in both belongs to the same dialog. Tests that empty
  // only texts between clicks lose that pairing and so do not look at types.
  std::vector<std::string> texts;
  std::vector<GtkMessageType> types;
  // Id of the timeout added in SetUp; TearDown needs it to stop the callback.
  guint source = 0;
  void clear() { texts.clear(); types.clear(); }
};

// Timeout callback that ticks while a clicked handler waits in its dialog. The tests read the
// recorded texts directly after the click returns, without running the main loop themselves, so
// the answer has to come from inside that wait. Each visible message dialog is recorded per tick,
// which is why the response must follow in the same tick.
gboolean answer_dialogs(gpointer data) {
  DialogCatcher* c = static_cast<DialogCatcher*>(data);
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (GTK_IS_MESSAGE_DIALOG(w) && gtk_widget_get_visible(w)) {
      // g_object_get hands out a new copy of a string property, which has to be freed here; a null
      // text is recorded as an empty string so that the entry is not lost.
      gchar* text = nullptr;
      g_object_get(G_OBJECT(w), "text", &text, nullptr);
      c->texts.push_back(text ? text : "");
      g_free(text);
      GtkMessageType type = GTK_MESSAGE_OTHER;
      g_object_get(G_OBJECT(w), "message-type", &type, nullptr);
      c->types.push_back(type);
      // The response comes last because it lets the waiting handler go on, and the dialog may be
      // gone afterwards.
      gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_OK);
    }
  }
  // Only the list cells belong to the caller; the windows in it carry no extra reference and must
  // not be released.
  g_list_free(tops);
  // TRUE keeps the timeout alive, since one click can bring several dialogs, as in the test with a
  // failed point, which expects two.
  return TRUE;
}

// Gives each test its own directory tree, environment, settings and windows. A test fills in
// entries, clicks a button and then compares three things: the calls in the log, the texts caught
// by dialogs and the files on disk. The windows, frontend_settings and frontend_state are globals
// shared with the handlers, so SetUp has to renew them for each test.
class Frontend : public ::testing::Test {
 protected:
  // measure and evaluation end in a slash, tools and analysis do not. Expected paths are joined
  // accordingly: measure + "Hellbach/...", but tools + "/nivello".
  std::string root, measure, evaluation, tools, analysis, log;
  // Points into the static table chains; it stays null when no title matches, and SetUp then stops
  // the test.
  const Chain* chain = nullptr;
  // The timeout source holds the address of this member, so the source must be removed before the
  // fixture goes away.
  DialogCatcher dialogs;

  // The order matters: directories and recorders first, then the environment, then the settings
  // that are loaded from it, and the windows last, because their default texts come from the
  // settings.
  void SetUp() override {
    root = rec::temp_dir("frontend_windows");
    ASSERT_FALSE(root.empty());
    // A blank in the measurement root and both kinds of quotes in the evaluation root: a path that
    // is split or unquoted on its way to a program shows up as a different argument list in the
    // log.
    measure = root + "/Mess daten/";
    evaluation = root + "/Aus'wertung \"x\"/";
    // If a shell ever expanded this name, the command in it would create a file PWNED, which
    // TearDown looks for.
    tools = root + "/tools $(touch PWNED); `id`";
    analysis = root + "/analyse & 'programme'";
    log = root + "/calls.log";
    // The roots themselves exist from the start, but nothing below them, so the tests can tell
    // what a handler created.
    for (const std::string& d : {measure, evaluation, tools, analysis})
      ASSERT_EQ(g_mkdir_with_parents(d.c_str(), 0755), 0) << d;
    for (const char* p : programs) {
      // velmean pauses, so that PMV ahead of its end would show in the log order
      rec::make_recorder(tools, p, log);
      rec::make_recorder(analysis, p, log, std::strcmp(p, "velmean") == 0 ? "0.3" : "0");
    }
    // The final 1 overwrites the value left by the test before, whose directory was a different
    // one.
    setenv("CAMPAIGN_MEASUREMENT_ROOT", measure.c_str(), 1);
    setenv("CAMPAIGN_EVALUATION_ROOT", evaluation.c_str(), 1);
    setenv("CAMPAIGN_TOOL_DIR", tools.c_str(), 1);
    setenv("CAMPAIGN_ANALYSIS_DIR", analysis.c_str(), 1);
    // Loaded and reset for each test, because tests change these globals; one of them points
    // tool_dir and analysis_dir to a directory that does not exist.
    frontend_settings = load_campaign_settings(g_argv0);
    reset_frontend_state(&frontend_state);
    window_Basis = create_window_Basis();
    window_Daten = create_window_Daten();
    window_Analyse = create_window_Analyse();
    // Only the base window is shown, which is the state the switching test starts from.
    gtk_widget_show(window_Basis);
    for (const Chain& c : chains)
      if (std::strcmp(gtk_window_get_title(GTK_WINDOW(window_Basis)), c.title) == 0) chain = &c;
    // Without a known chain the expected program names are undefined, and later uses of chain
    // would dereference null.
    ASSERT_NE(chain, nullptr);
    // A short interval of 20 ms keeps tests with many dialogs quick.
    dialogs.source = g_timeout_add(20, answer_dialogs, &dialogs);
  }

  // Runs after each test, so the two PWNED checks at the end cover all the paths and texts the
  // test has used.
  void TearDown() override {
    // The callback writes into the fixture, so it has to stop before the windows and the fixture
    // are destroyed.
    g_source_remove(dialogs.source);
    gtk_widget_destroy(window_Basis);
    gtk_widget_destroy(window_Daten);
    gtk_widget_destroy(window_Analyse);
    // The globals must not keep pointing to destroyed widgets. The events still queued are then
    // worked off, so that none of them reaches the next test.
    window_Basis = window_Daten = window_Analyse = nullptr;
    while (gtk_events_pending()) gtk_main_iteration();
    // The name in the directory is relative, so the file would appear in the working directory of
    // the shell that expanded it; both likely places are checked.
    EXPECT_FALSE(rec::target_exists(root + "/PWNED"));
    EXPECT_FALSE(rec::target_exists("PWNED"));
  }

  // Names are looked up per window, because names such as button_Daten and button_Ende occur in
  // more than one window.
  GtkWidget* w(GtkWidget* window, const char* name) { return lookup_widget(window, name); }
  void set(GtkWidget* window, const char* name, const std::string& text) {
    gtk_entry_set_text(GTK_ENTRY(w(window, name)), text.c_str());
  }
  // GTK returns a pointer to text owned by the entry; the copy in the string stays valid when the
  // entry is changed later.
  std::string text(GtkWidget* window, const char* name) {
    return gtk_entry_get_text(GTK_ENTRY(w(window, name)));
  }
  std::string label(GtkWidget* window, const char* name) {
    return gtk_label_get_text(GTK_LABEL(w(window, name)));
  }
  // For a radio button, switching it on is enough: GTK switches off the other members of its
  // group.
  void toggle(GtkWidget* window, const char* name, bool on = true) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w(window, name)), on);
  }
  // The signal is emitted directly, so the handler, including its dialogs and the programs it
  // waits for, is through when this returns.
  void click(GtkWidget* window, const char* name) { gtk_button_clicked(GTK_BUTTON(w(window, name))); }
  // Reads the whole log anew, so the result grows during a test; each entry is the program path
  // followed by its arguments.
  std::vector<Argv> calls() { return rec::calls(log); }

  // A campaign directory that exists, entered with the given date and station.
  std::string enter(const char* water, const char* date, const char* station) {
    // Enters the texts, makes the directory and presses the button. For "radiobutton_Nebel",
    // "230517" and "12" the result is measure + "Nebel/adv/230517_12".
    toggle(window_Basis, water);
    set(window_Basis, "entry_Messdatum", date);
    set(window_Basis, "entry_StatID", station);
    // Builds the path independently of the handler, so a handler that derives another directory
    // fails in the tests that compare with it.
    std::string dir = measure + (std::strcmp(water, "radiobutton_Nebel") == 0 ? "Nebel" : "Hellbach") +
                      "/adv/" + date + "_" + station;
    // Must come before the click: the handler writes Grunddaten.txt into this directory and shows
    // a dialog when it cannot.
    g_mkdir_with_parents(dir.c_str(), 0755);
    click(window_Basis, "button_Eingabe_Basis");
    return dir;
  }
};

// Every named widget of the three windows: kind, text and default.
TEST_F(Frontend, WindowsCarryEveryWidgetWithItsTextAndDefault) {
  // BUTTON is a button with its own image and label, its text written as "stock id|label"; STOCK
  // is a button built from a GTK stock item alone.
  enum Kind { LABEL, ENTRY, RADIO, CHECK, BUTTON, STOCK };
  // width is compared only for ENTRY rows and active only for RADIO and CHECK rows; the other rows
  // carry filler values there. window is the address of the global, read when the row is checked.
  struct Row { GtkWidget** window; const char* name; Kind kind; const char* text; int width; bool active; };
  // The rows hold plain pointers, so this string has to live as long as the table.
  const std::string root_text = measure;
  const Row rows[] = {
      {&window_Basis, "label_Basis", LABEL, "Basisdaten", -1, false},
      {&window_Basis, "label_ADV_Adresse", LABEL, "Verzeichnispfad der ADV-Daten:", -1, false},
      {&window_Basis, "label_Basispfad", LABEL, "Basispfad:", -1, false},
      {&window_Basis, "entry_Basispfad", ENTRY, root_text.c_str(), 256, false},
      {&window_Basis, "label_Messdatum", LABEL, "Messdatum:", -1, false},
      {&window_Basis, "entry_Messdatum", ENTRY, "000000", 60, false},
      {&window_Basis, "label_StatID", LABEL, "Stations ID:", -1, false},
      {&window_Basis, "entry_StatID", ENTRY, "I4", 20, false},
      {&window_Basis, "label_Gewaesser", LABEL, "Gewässer:", -1, false},
      {&window_Basis, "radiobutton_Hellbach", RADIO, "Hellbach", -1, true},
      {&window_Basis, "radiobutton_Nebel", RADIO, "Nebel", -1, false},
      {&window_Basis, "label_Vermessung", LABEL, "Vermessung:", -1, false},
      {&window_Basis, "label_dz_wsp", LABEL, "dz_Wsp", -1, false},
      {&window_Basis, "entry_dz_Wsp", ENTRY, "1.000", 50, false},
      {&window_Basis, "label_Einh1", LABEL, "m", -1, false},
      {&window_Basis, "label_dy_VP", LABEL, "dy_VP", -1, false},
      {&window_Basis, "entry_dy_VP", ENTRY, "1.000", 50, false},
      {&window_Basis, "label_Einh2", LABEL, "m", -1, false},
      {&window_Basis, "label_Grenze", LABEL, "Distanz \"abflusswirksam\":", -1, false},
      {&window_Basis, "label_dy_L", LABEL, "dy_L", -1, false},
      {&window_Basis, "entry_dy_L", ENTRY, "0.0", 30, false},
      {&window_Basis, "label_Einh3", LABEL, "m", -1, false},
      {&window_Basis, "label_dy_R", LABEL, "dy_R", -1, false},
      {&window_Basis, "entry_dy_R", ENTRY, "0.0", 30, false},
      {&window_Basis, "label_Einh4", LABEL, "m", -1, false},
      {&window_Basis, "label_dz_oMP", LABEL, "Distanz oberster Messpunkt", -1, false},
      {&window_Basis, "entry_dz_oMP", ENTRY, "7", 30, false},
      {&window_Basis, "label_dz_oMP2", LABEL, "cm unter WSP", -1, false},
      {&window_Basis, "label_Messverzeichnis", LABEL, "", -1, false},
      {&window_Basis, "button_Eingabe_Basis", BUTTON, "gtk-apply|Eingabe", -1, false},
      {&window_Basis, "button_Daten", BUTTON, "gtk-media-play|Daten", -1, false},
      {&window_Basis, "button_Analyse", BUTTON, "gtk-media-play|Analyse", -1, false},
      {&window_Basis, "button_Ende", STOCK, "gtk-quit", -1, false},

      {&window_Daten, "label_Daten", LABEL, "Datenaufbereitung", -1, false},
      {&window_Daten, "label_Despiking", LABEL, "Despiking der Daten mit SPIKO und Splineinterpolation", -1, false},
      {&window_Daten, "label_SPIKO_Lamelle", LABEL, "Lamelle:", -1, false},
      {&window_Daten, "entry_SPIKO_Lamelle", ENTRY, "0_00", 45, false},
      {&window_Daten, "label_SPIKO_Punkt", LABEL, "Punktnr:.", -1, false},
      {&window_Daten, "entry_SPIKO_Punkt", ENTRY, "0", 30, false},
      {&window_Daten, "label_SPIKO_Komp", LABEL, "Komponente:", -1, false},
      {&window_Daten, "entry_SPIKO_Komp", ENTRY, "u", 15, false},
      {&window_Daten, "button_StartSPIKO", BUTTON, "gtk-apply|Start", -1, false},
      {&window_Daten, "button_AlleDespiken", BUTTON, "gtk-execute|Alle Punkte despiken", -1, false},
      {&window_Daten, "label_Datenzusammenfassung", LABEL, "Datenzusammenfassung und -ergänzung", -1, false},
      {&window_Daten, "label_Hoehen", LABEL, "Fehlende Höhen:", -1, false},
      {&window_Daten, "button_Hoehen", BUTTON, "gtk-apply|Eingabe", -1, false},
      {&window_Daten, "label_Nivello", LABEL, "Nivello:", -1, false},
      {&window_Daten, "button_Nivello", BUTTON, "gtk-apply|Eingabe", -1, false},
      {&window_Daten, "button_Basis", BUTTON, "gtk-media-play|Basis", -1, false},
      {&window_Daten, "button_Analyse", BUTTON, "gtk-media-play|Analyse", -1, false},
      {&window_Daten, "button_Ende", STOCK, "gtk-quit", -1, false},

      {&window_Analyse, "label_Analyse", LABEL, "Analyse", -1, false},
      {&window_Analyse, "label_Mittelwerte", LABEL, "Mittlere Punktgeschwindigkeiten", -1, false},
      {&window_Analyse, "entry_Pfad_Mittelwerte", ENTRY, "", -1, false},
      {&window_Analyse, "button_Mittelwerte", BUTTON, "gtk-apply|Start", -1, false},
      {&window_Analyse, "label_Fluktuation", LABEL, "Turbulenzintensität (v_r.m.s.)", -1, false},
      {&window_Analyse, "entry_Pfad_Standardabweichung", ENTRY, "", -1, false},
      {&window_Analyse, "button_Standardabweichung", BUTTON, "gtk-apply|Start", -1, false},
      {&window_Analyse, "label_Zeitmassstab", LABEL, "Integraler Zeitmaßstab", -1, false},
      {&window_Analyse, "entry_Pfad_Zeitmassstab", ENTRY, "", -1, false},
      {&window_Analyse, "checkbutton_Autokorrel", CHECK, "Autokorrelationskoeffizienten", -1, false},
      {&window_Analyse, "button_Zeitmassstab", BUTTON, "gtk-apply|Start", -1, false},
      {&window_Analyse, "label_Laengenmassstab", LABEL, "Makroturb. Längenmaßstab", -1, false},
      {&window_Analyse, "entry_Pfad_Laengenskale", ENTRY, "", -1, false},
      {&window_Analyse, "button_Laengenmassstab", BUTTON, "gtk-apply|Start", -1, false},
      {&window_Analyse, "label_Schubspannung", LABEL, "Schubspannungsverteilung (xyz)", -1, false},
      {&window_Analyse, "entry_Pfad_Schubspannung", ENTRY, "", -1, false},
      {&window_Analyse, "checkbutton_Tensor", CHECK, "Spannungstensor", -1, false},
      {&window_Analyse, "button_Schubspannung", BUTTON, "gtk-apply|Start", -1, false},
      {&window_Analyse, "label_Schubspannungortho", LABEL, "Schubspannungsverteilung (xr)", -1, false},
      {&window_Analyse, "entry_Pfad_Schubspannungortho", ENTRY, "", -1, false},
      {&window_Analyse, "button_Schubspannungortho", BUTTON, "gtk-apply|Start", -1, false},
      {&window_Analyse, "label_Ausgabe", LABEL, "Zusätzliches Ausgabeformat", -1, false},
      {&window_Analyse, "radiobutton_Mittelwerte", RADIO, "Mittlere Punktgeschwindigkeiten", -1, true},
      {&window_Analyse, "radiobutton_Standardabweichungen", RADIO, "Turbulenzintensität (v r.m.s.)", -1, false},
      {&window_Analyse, "radiobutton_Zeitmassstab", RADIO, "Integraler Zeitmassstab", -1, false},
      {&window_Analyse, "radiobutton_Laengenmassstab", RADIO, "Makroturb. Längenmaßstab", -1, false},
      {&window_Analyse, "radiobutton_Schubspannung", RADIO, "Schubspannungsverteilung (xyz)", -1, false},
      {&window_Analyse, "radiobutton_Schubspannungortho", RADIO, "Schubspannungsverteilung (xr)", -1, false},
      {&window_Analyse, "radiobutton_relativ", RADIO, "Relative Höhen und Breiten", -1, true},
      {&window_Analyse, "radiobutton_absolut", RADIO, "Absolute Höhen (m HN) und lokale Breiten", -1, false},
      {&window_Analyse, "radiobutton_absrel", RADIO, "Relative und absolute Darstellung", -1, false},
      {&window_Analyse, "button_Surfergeometrie", BUTTON, "gtk-apply|Start", -1, false},
      {&window_Analyse, "label_Bericht", LABEL, "Kampagnenbericht:", -1, false},
      {&window_Analyse, "label_Bericht_Pfad", LABEL, "", -1, false},
      {&window_Analyse, "button_Bericht", BUTTON, "gtk-apply|Bericht", -1, false},
      {&window_Analyse, "button_Basis", BUTTON, "gtk-media-play|Basis", -1, false},
      {&window_Analyse, "button_Daten", BUTTON, "gtk-media-play|Daten", -1, false},
      {&window_Analyse, "button_Ende", STOCK, "gtk-quit", -1, false},
  };
  // Walks the table once; the assertions inside end the test at the first widget that is missing
  // or of the wrong kind, while wrong texts or defaults are collected.
  for (const Row& r : rows) {
    // Adds the widget's name to failure messages, which would otherwise all point to the same few
    // lines.
    SCOPED_TRACE(r.name);
    GtkWidget* x = lookup_widget(*r.window, r.name);
    ASSERT_NE(x, nullptr);
    switch (r.kind) {
      case LABEL:
        ASSERT_TRUE(GTK_IS_LABEL(x));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(x)), r.text);
        break;
      case ENTRY: {
        ASSERT_TRUE(GTK_IS_ENTRY(x));
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(x)), r.text);
        int width = 0;
        // This reads the size asked for, not the size allotted, so it works for the two windows
        // that were never shown. A result of -1 means that no width was requested.
        gtk_widget_get_size_request(x, &width, nullptr);
        EXPECT_EQ(width, r.width);
        break;
      }
      case RADIO:
      case CHECK:
        // In GTK a radio button is also a check button, so the radio rows need the narrower test
        // to tell the two apart.
        ASSERT_TRUE(r.kind == RADIO ? GTK_IS_RADIO_BUTTON(x) : GTK_IS_CHECK_BUTTON(x));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(x)), r.text);
        EXPECT_EQ(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(x)), r.active);
        break;
      case BUTTON: {
        ASSERT_TRUE(GTK_IS_BUTTON(x));
        std::string base(r.name);
        // The parts are registered under the button's name with a suffix, for example
        // button_Daten_image and button_Daten_label.
        GtkWidget* image = lookup_widget(*r.window, (base + "_image").c_str());
        GtkWidget* label = lookup_widget(*r.window, (base + "_label").c_str());
        ASSERT_TRUE(image && label);
        // Registration alone does not prove placement; both parts must really sit inside this
        // button.
        EXPECT_TRUE(gtk_widget_is_ancestor(image, x) && gtk_widget_is_ancestor(label, x));
        gchar* stock = nullptr;
        // The stock id stays the property of the image, so unlike the strings from g_object_get it
        // is not freed.
        gtk_image_get_stock(GTK_IMAGE(image), &stock, nullptr);
        // Joined to the form used in the table: image "gtk-media-play" and label "Daten" give
        // "gtk-media-play|Daten".
        EXPECT_EQ(std::string(stock) + "|" + gtk_label_get_text(GTK_LABEL(label)), r.text);
        break;
      }
      case STOCK:
        ASSERT_TRUE(GTK_IS_BUTTON(x));
        // With use_stock set, the button's label is the stock id, so the table holds "gtk-quit"
        // and not the translated word.
        EXPECT_TRUE(gtk_button_get_use_stock(GTK_BUTTON(x)));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(x)), r.text);
        break;
    }
    // Checks that the widget is packed into the window it is registered on.
    EXPECT_EQ(gtk_widget_get_toplevel(x), *r.window);
  }
  // Each window is registered on itself, and all carry the chain's title.
  for (GtkWidget* win : {window_Basis, window_Daten, window_Analyse}) {
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(win)), chain->title);
  }
  EXPECT_EQ(lookup_widget(window_Basis, "window_Basis"), window_Basis);
  EXPECT_EQ(lookup_widget(window_Daten, "window_Daten"), window_Daten);
  EXPECT_EQ(lookup_widget(window_Analyse, "window_Analyse"), window_Analyse);
  // The despiking of all points sits beside the start of the despiking of one point.
  EXPECT_EQ(gtk_widget_get_parent(w(window_Daten, "button_AlleDespiken")),
            gtk_widget_get_parent(w(window_Daten, "button_StartSPIKO")));
  // A common parent could also stack the buttons; the horizontal box makes them neighbours in one
  // row.
  EXPECT_TRUE(GTK_IS_HBOX(gtk_widget_get_parent(w(window_Daten, "button_AlleDespiken"))));
  // The two radio groups of the export are separate: choosing in one leaves the other.
  toggle(window_Analyse, "radiobutton_absrel");
  // radiobutton_absrel belongs to the second group, so the default of the first group has to stay
  // active.
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w(window_Analyse, "radiobutton_Mittelwerte"))));
  toggle(window_Basis, "radiobutton_Nebel");
  // The opposite case: Nebel and Hellbach share one group, so choosing one must release the other.
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w(window_Basis, "radiobutton_Hellbach"))));
}

// The steps form a chain in which each one starts from the window shown by the step before, and
// together they cover all six directions between the three windows. A new step has to keep that
// chain.
TEST_F(Frontend, SwitchingShowsExactlyOneWindowAndKeepsEntries) {
  struct Step { GtkWidget** from; const char* button; GtkWidget** shown; };
  const Step steps[] = {
      {&window_Basis, "button_Daten", &window_Daten},     {&window_Daten, "button_Analyse", &window_Analyse},
      {&window_Analyse, "button_Daten", &window_Daten},   {&window_Daten, "button_Basis", &window_Basis},
      {&window_Basis, "button_Analyse", &window_Analyse}, {&window_Analyse, "button_Basis", &window_Basis},
  };
  set(window_Basis, "entry_Messdatum", "230101");
  for (const Step& s : steps) {
    click(*s.from, s.button);
    // Comparing visibility with "is this the expected window" checks both sides at once: the
    // target is shown and the other two are hidden.
    for (GtkWidget* win : {window_Basis, window_Daten, window_Analyse})
      EXPECT_EQ(gtk_widget_get_visible(win), win == *s.shown) << s.button;
  }
  // The text survives because switching hides and shows the same windows and does not build new
  // ones.
  EXPECT_EQ(text(window_Basis, "entry_Messdatum"), "230101");
}

// Runs the main loop and does `act` from inside it; true when the loop ended by itself.
bool main_loop_ends_after(std::function<void()> act) {
  // Static, because a lambda without captures is needed as a C callback and it can still reach a
  // static variable; it is therefore reset at the start of each call.
  static bool timed_out;
  timed_out = false;
  // GLib passes only one pointer to the callback, so the function is moved to the heap; the
  // callback deletes it after its single run.
  auto* holder = new std::function<void()>(std::move(act));
  // An idle callback runs only once the loop is turning. Calling the function before gtk_main
  // would ask a loop to quit that does not exist yet.
  g_idle_add([](gpointer p) -> gboolean {
    auto* f = static_cast<std::function<void()>*>(p);
    (*f)();
    delete f;
    // FALSE removes the idle source, which must not run a second time with the deleted function.
    return FALSE;
  }, holder);
  // A watchdog of three seconds: without it, a button that does not end the loop would hang the
  // whole test program. It is removed by its own FALSE.
  guint dog = g_timeout_add(3000, [](gpointer) -> gboolean { timed_out = true; gtk_main_quit(); return FALSE; }, nullptr);
  gtk_main();
  // After a timeout the source is already gone, and removing it again would make GLib complain;
  // only a watchdog that has not fired is taken out.
  if (!timed_out) g_source_remove(dog);
  return !timed_out;
}

// Both rounds use the same three windows, so the quit buttons may end the loop but must leave the
// windows usable for the second round.
TEST_F(Frontend, QuitButtonsAndClosingAWindowEndTheMainLoop) {
  for (GtkWidget** win : {&window_Basis, &window_Daten, &window_Analyse}) {
    GtkWidget* b = w(*win, "button_Ende");
    EXPECT_TRUE(main_loop_ends_after([b] { gtk_button_clicked(GTK_BUTTON(b)); }));
  }
  for (GtkWidget** win : {&window_Basis, &window_Daten, &window_Analyse}) {
    GtkWidget* target = *win;
    EXPECT_TRUE(main_loop_ends_after([target] {
      // Only a realized widget has a GdkWindow, and two of the windows have never been shown.
      gtk_widget_realize(target);
      GdkEvent* ev = gdk_event_new(GDK_DELETE);
      // The event owns a reference to its window and gdk_event_free releases it, so one has to be
      // added here; otherwise the window would lose a reference it still needs.
      ev->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(target)));
      gboolean handled = FALSE;
      // Emits the signal that a window manager's close request leads to, so no window manager is
      // needed in the test.
      g_signal_emit_by_name(target, "delete-event", ev, &handled);
      gdk_event_free(ev);
    }));
    EXPECT_TRUE(GTK_IS_WINDOW(target));  // the window stays until the program ends
  }
}

// Follows the base data from the entries to all the places they reach: the base file, the global
// state, the label in the same window and the proposed paths in the analysis window.
TEST_F(Frontend, BaseDataEntryWritesBaseFileAndProposesPaths) {
  // Defaults, with the campaign directory present.
  std::string dir = measure + "Hellbach/adv/000000_I4";
  // Made by hand and not through enter(), because here the untouched default texts are to be used:
  // date 000000, station I4, Hellbach.
  ASSERT_EQ(g_mkdir_with_parents(dir.c_str(), 0755), 0);
  click(window_Basis, "button_Eingabe_Basis");
  EXPECT_TRUE(dialogs.texts.empty());
  // One line, separated by tabs: the directory, then dz_Wsp, dy_VP, dy_L, dy_R and dz_oMP with six
  // decimals. The defaults 1.000, 1.000, 0.0, 0.0 and 7 give the values shown.
  EXPECT_EQ(testsupport::file_text(dir + "/Grunddaten.txt"),
            dir + "\t1.000000\t1.000000\t0.000000\t0.000000\t7.000000\n");
  EXPECT_EQ(frontend_state.geometry_file, measure + "Hellbach/Geometrie/Hellbachprof4.txt");
  EXPECT_EQ(label(window_Basis, "label_Messverzeichnis"), "Messverzeichnis: " + dir);
  // The report path and the other proposals lie under the evaluation root; only the point means,
  // checked next, stay in the campaign directory.
  EXPECT_EQ(label(window_Analyse, "label_Bericht_Pfad"),
            evaluation + "Hellbach/Auswertung/Bericht/000000_I4/index.html");
  EXPECT_EQ(text(window_Analyse, "entry_Pfad_Mittelwerte"), dir + "/Punktmittel");
  struct P { const char* entry; const char* sub; };
  const P proposals[] = {{"entry_Pfad_Standardabweichung", "Turbulenzintensitaet"},
                         {"entry_Pfad_Zeitmassstab", "Zeitskale"},
                         {"entry_Pfad_Schubspannung", "Schubspannung_xyz"},
                         {"entry_Pfad_Schubspannungortho", "Schubspannung_xr"},
                         {"entry_Pfad_Laengenskale", "Laengenskale"}};
  for (const P& p : proposals)
    EXPECT_EQ(text(window_Analyse, p.entry),
              evaluation + "Hellbach/Auswertung/" + p.sub + "/000000_I4") << p.entry;
  // The entry keeps its text, so a second press gives the same directory and file.
  EXPECT_EQ(text(window_Basis, "entry_Basispfad"), measure);
  click(window_Basis, "button_Eingabe_Basis");
  // Had the handler written the derived path back into the entry, the second press would append
  // the water and date parts once more.
  EXPECT_EQ(frontend_state.campaign_dir, dir);
  EXPECT_EQ(testsupport::file_text(dir + "/Grunddaten.txt"),
            dir + "\t1.000000\t1.000000\t0.000000\t0.000000\t7.000000\n");

  // Nebel, station "12", odd survey texts.
  set(window_Basis, "entry_dz_Wsp", "abc");
  set(window_Basis, "entry_dy_VP", "0.35 m");
  set(window_Basis, "entry_dy_L", "");
  set(window_Basis, "entry_dy_R", "1.5");
  set(window_Basis, "entry_dz_oMP", "-3");
  std::string nebel = enter("radiobutton_Nebel", "230517", "12");
  // Numbers are read from the start of the text: "abc" and the empty text give 0, "0.35 m" gives
  // 0.35, and the negative -3 is kept as it is.
  EXPECT_EQ(testsupport::file_text(nebel + "/Grunddaten.txt"),
            nebel + "\t0.000000\t0.350000\t0.000000\t1.500000\t-3.000000\n");
  // Only part of the station text goes into the profile name: station "12" leads to profile 1
  // here, while "I4" above leads to profile 4.
  EXPECT_EQ(frontend_state.geometry_file, measure + "Nebel/Geometrie/Nebelprof1.txt");
  EXPECT_EQ(label(window_Basis, "label_Messverzeichnis"), "Messverzeichnis: " + nebel);
  EXPECT_EQ(text(window_Analyse, "entry_Pfad_Laengenskale"),
            evaluation + "Nebel/Auswertung/Laengenskale/230517_12");
  // Odd survey texts are taken silently; neither they nor the second press may bring up a dialog.
  EXPECT_TRUE(dialogs.texts.empty());
  // Entering base data writes a file but starts no program.
  EXPECT_TRUE(calls().empty());
}

// The three cases fail for different reasons, but the outcome must be the same: one dialog naming
// the file, proposals that still follow the entry, and no directory made to force the write
// through.
TEST_F(Frontend, BaseFileThatCannotBeWrittenIsReportedAndNothingIsCreated) {
  struct Case { const char* base; const char* date; const char* station; };
  // A single component of 10000 characters exceeds the usual limits for a file name and for a
  // whole path, so a fixed buffer in the path handling would show up here.
  const std::string long_base = root + "/" + std::string(10000, 'p') + "/";
  const Case cases[] = {
      {"", "000000", "I4"},                    // campaign directory does not exist
      {long_base.c_str(), "000000", "I4"},     // path far beyond any limit
      {"", "23/../../x", "I 4 ' \" ;"},        // slashes and shell characters in the texts
  };
  for (const Case& c : cases) {
    dialogs.texts.clear();
    set(window_Basis, "entry_Basispfad", std::string(measure) + c.base);
    // An empty base in the table stands for the measurement root set just before; a filled one
    // replaces it.
    if (c.base[0]) set(window_Basis, "entry_Basispfad", c.base);
    set(window_Basis, "entry_Messdatum", c.date);
    set(window_Basis, "entry_StatID", c.station);
    click(window_Basis, "button_Eingabe_Basis");
    // Exactly one dialog per press, counted from the clear at the top of the loop.
    ASSERT_EQ(dialogs.texts.size(), 1u) << c.date;
    EXPECT_NE(dialogs.texts[0].find("konnte nicht geschrieben werden"), std::string::npos);
    EXPECT_NE(dialogs.texts[0].find("Grunddaten.txt"), std::string::npos);
    // The proposals still follow the entry, so the user sees which directory was meant.
    EXPECT_EQ(text(window_Analyse, "entry_Pfad_Mittelwerte"), frontend_state.campaign_dir + "/Punktmittel");
  }
  // The missing campaign directory must not have been created as a side effect of the write.
  EXPECT_FALSE(rec::target_exists(measure + "Hellbach"));
  gchar* listing = nullptr;
  // Reads the log directly: on failure GLib leaves the pointer null, so a null result means that
  // the log file was never created.
  g_file_get_contents(log.c_str(), &listing, nullptr, nullptr);
  EXPECT_EQ(listing, nullptr);  // nothing was started
  g_free(listing);
}

// Presses each start button while the state is still as reset_frontend_state left it. The
// recorders are in place, so the empty log at the end comes from the refusal and not from a
// program that could not be found.
TEST_F(Frontend, StartButtonsRefuseBeforeBaseData) {
  struct B { GtkWidget** window; const char* button; };
  const B buttons[] = {
      {&window_Daten, "button_StartSPIKO"},         {&window_Daten, "button_Hoehen"},
      {&window_Daten, "button_Nivello"},            {&window_Analyse, "button_Mittelwerte"},
      {&window_Analyse, "button_Standardabweichung"}, {&window_Analyse, "button_Zeitmassstab"},
      {&window_Analyse, "button_Laengenmassstab"},  {&window_Analyse, "button_Schubspannung"},
      {&window_Analyse, "button_Schubspannungortho"}, {&window_Analyse, "button_Surfergeometrie"},
      {&window_Daten, "button_AlleDespiken"},       {&window_Analyse, "button_Bericht"},
  };
  for (const B& b : buttons) {
    // Emptied for each button, so that the count of one below belongs to this click alone.
    dialogs.texts.clear();
    click(*b.window, b.button);
    ASSERT_EQ(dialogs.texts.size(), 1u) << b.button;
    EXPECT_NE(dialogs.texts[0].find("noch keine Basisdaten"), std::string::npos) << dialogs.texts[0];
  }
  EXPECT_TRUE(calls().empty());
}

// The despiker receives its details through SPIKOdaten.txt, which is rewritten for each click; the
// command line carries only the campaign directory. The directory name here contains a blank, a
// semicolon and a dollar expression and must arrive as one argument.
TEST_F(Frontend, DespikingWritesRequestAndStartsTheChainsDespiker) {
  std::string dir = enter("radiobutton_Hellbach", "230101", "I 2;$(x)");
  struct Case { const char* lamella; const char* point; const char* comp; const char* record; };
  // Each record is lamella, point number and component number. "u" becomes 1, "v" becomes 2, and
  // both "W" and the empty text become 3; a point such as "abc" that starts with no digit becomes
  // 0.
  const Case cases[] = {
      {"0_00", "0", "u", "0_00\t0\t1\n"},
      {"L 3/../b", "3a", "v", "L 3/../b\t3\t2\n"},  // lamella as typed; leading integer of "3a"
      {"", "abc", "W", "\t0\t3\n"},
      {"1_20", "12", "", "1_20\t12\t3\n"},
  };
  for (const Case& c : cases) {
    set(window_Daten, "entry_SPIKO_Lamelle", c.lamella);
    set(window_Daten, "entry_SPIKO_Punkt", c.point);
    set(window_Daten, "entry_SPIKO_Komp", c.comp);
    click(window_Daten, "button_StartSPIKO");
    // Read after each click, because the next one replaces the file.
    EXPECT_EQ(testsupport::file_text(dir + "/SPIKOdaten.txt"), c.record);
    EXPECT_EQ(frontend_state.spiko_lamella, c.lamella);
  }
  // The lamella "L 3/../b" is only text in the request and must not lead to a directory.
  EXPECT_FALSE(rec::target_exists(measure + "Hellbach/adv/b"));
  auto got = calls();
  ASSERT_EQ(got.size(), 4u);
  // All four calls are the same, since the differing entries do not appear on the command line.
  for (const Argv& a : got) EXPECT_EQ(a, (Argv{tools + "/" + chain->despiker, dir}));
  EXPECT_TRUE(dialogs.texts.empty());
}

// The height program differs between the chains, while nivello has the same name in both. The
// directory holds a double and a single quote, a blank and an ampersand.
TEST_F(Frontend, HeightProgramsGetTheCampaignDirectory) {
  std::string dir = enter("radiobutton_Nebel", "230101", "\"3' &");
  click(window_Daten, "button_Hoehen");
  click(window_Daten, "button_Nivello");
  auto got = calls();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Argv{tools + "/" + chain->heights, dir}));
  EXPECT_EQ(got[1], (Argv{tools + "/nivello", dir}));
  EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(Frontend, AnalysisButtonsPassTheirArgumentLists) {
  std::string dir = enter("radiobutton_Hellbach", "230101", "I1");
  const std::string a = analysis + "/";
  // The point means path is left as proposed here; the next test deals with an edited one.
  const std::string pm = dir + "/Punktmittel";
  // Entries edited by the user, with characters a shell would act on.
  set(window_Analyse, "entry_Pfad_Standardabweichung", "/e/std 'q'");
  set(window_Analyse, "entry_Pfad_Zeitmassstab", "/e/tz *");
  set(window_Analyse, "entry_Pfad_Laengenskale", "/e/ld $HOME");
  set(window_Analyse, "entry_Pfad_Schubspannung", "/e/tau |cat");
  set(window_Analyse, "entry_Pfad_Schubspannungortho", "/e/sek &");

  // check names a check button to be on for this case, or is null. expected is a list of calls
  // because button_Mittelwerte starts two programs, one after the other.
  struct Case { const char* check; const char* button; std::vector<Argv> expected; };
  // The trailing "0" or "1" mirrors the check button. The length scale is the odd one out:
  // eddysize gets no campaign directory, but the point means, the time scale path and its own
  // target.
  const Case cases[] = {
      {nullptr, "button_Mittelwerte", {{a + "velmean", dir}, {a + "PMV", dir, pm}}},
      {nullptr, "button_Standardabweichung", {{a + "turbint", dir, "/e/std 'q'", pm}}},
      {nullptr, "button_Zeitmassstab", {{a + "tscale", dir, "/e/tz *", "0"}}},
      {"checkbutton_Autokorrel", "button_Zeitmassstab", {{a + "tscale", dir, "/e/tz *", "1"}}},
      {nullptr, "button_Schubspannung", {{a + "shearxyz", dir, "/e/tau |cat", "0"}}},
      {"checkbutton_Tensor", "button_Schubspannung", {{a + "shearxyz", dir, "/e/tau |cat", "1"}}},
      {nullptr, "button_Schubspannungortho", {{a + "shearxr", dir, "/e/sek &"}}},
      {nullptr, "button_Laengenmassstab", {{a + "eddysize", pm, "/e/tz *", "/e/ld $HOME"}}},
  };
  // Number of log entries already checked. After the first case it is 2, so the second case must
  // bring the log to exactly 3 and is compared with entry 2.
  size_t seen = 0;
  for (const Case& c : cases) {
    if (c.check) toggle(window_Analyse, c.check, true);
    click(window_Analyse, c.button);
    // Switched off again, so that the next case starts from the default.
    if (c.check) toggle(window_Analyse, c.check, false);
    auto got = calls();
    ASSERT_EQ(got.size(), seen + c.expected.size()) << c.button;
    for (size_t i = 0; i < c.expected.size(); i++) EXPECT_EQ(got[seen + i], c.expected[i]) << c.button;
    seen = got.size();
  }
  EXPECT_TRUE(dialogs.texts.empty());
}

// turbint takes the point means path from the stored state, not from the entry. The edited text
// therefore reaches it only after the length scale button has stored it, which is why the first
// and the third call differ.
TEST_F(Frontend, PointMeansPathChangesOnlyThroughTheLengthScaleButton) {
  std::string dir = enter("radiobutton_Hellbach", "230101", "I1");
  const std::string a = analysis + "/";
  // Read from the entry, because this test leaves the proposal untouched and only needs it for
  // comparison.
  const std::string std_path = text(window_Analyse, "entry_Pfad_Standardabweichung");
  set(window_Analyse, "entry_Pfad_Mittelwerte", "/edited/means");
  click(window_Analyse, "button_Standardabweichung");
  click(window_Analyse, "button_Laengenmassstab");
  click(window_Analyse, "button_Standardabweichung");
  auto got = calls();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (Argv{a + "turbint", dir, std_path, dir + "/Punktmittel"}));
  // Index 0 is the program path, so index 1 is the first argument.
  EXPECT_EQ(got[1][1], "/edited/means");
  EXPECT_EQ(got[2], (Argv{a + "turbint", dir, std_path, "/edited/means"}));
  // A new base-data entry sets it back.
  click(window_Basis, "button_Eingabe_Basis");
  click(window_Analyse, "button_Standardabweichung");
  // The last argument of the latest call, which for turbint is the point means path.
  EXPECT_EQ(calls().back().back(), dir + "/Punktmittel");
}

// The first radio group chooses the data set and with it the path and file ending; the second
// chooses the height mode passed near the end. The paths are the proposals from the base data,
// built here anew from the two roots.
TEST_F(Frontend, ContourExportFollowsBothRadioGroups) {
  std::string dir = enter("radiobutton_Nebel", "230101", "2");
  const std::string bed = analysis + "/bedgrid";
  const std::string geo = measure + "Nebel/Geometrie/Nebelprof2.txt";
  const std::string base = dir + "/Grunddaten.txt";
  const std::string pm = dir + "/Punktmittel";
  const std::string std_path = evaluation + "Nebel/Auswertung/Turbulenzintensitaet/230101_2";
  const std::string sek = evaluation + "Nebel/Auswertung/Schubspannung_xr/230101_2";
  const std::string tz = evaluation + "Nebel/Auswertung/Zeitskale/230101_2";
  const std::string ld = evaluation + "Nebel/Auswertung/Laengenskale/230101_2";
  const std::string tau = evaluation + "Nebel/Auswertung/Schubspannung_xyz/230101_2";
  // a is the button of the data group and b the one of the height group.
  struct Case { const char* a; const char* b; Argv expected; };
  // The second group gives "0" for relativ, "1" for absolut and "2" for absrel. Only the mean
  // values get "0.010000" and a final "1"; the other five data sets get "1.000000" and "0". Each
  // data set occurs once and each height mode twice.
  const Case cases[] = {
      {"radiobutton_Mittelwerte", "radiobutton_relativ", {bed, pm + ".pmv", geo, pm, base, "0.010000", "0", "1"}},
      {"radiobutton_Standardabweichungen", "radiobutton_absolut", {bed, std_path + ".std", geo, std_path, base, "1.000000", "1", "0"}},
      {"radiobutton_Schubspannungortho", "radiobutton_absrel", {bed, sek + ".sek", geo, sek, base, "1.000000", "2", "0"}},
      {"radiobutton_Zeitmassstab", "radiobutton_relativ", {bed, tz + ".tz", geo, tz, base, "1.000000", "0", "0"}},
      {"radiobutton_Laengenmassstab", "radiobutton_absolut", {bed, ld + ".ld", geo, ld, base, "1.000000", "1", "0"}},
      {"radiobutton_Schubspannung", "radiobutton_absrel", {bed, tau + ".tau", geo, tau, base, "1.000000", "2", "0"}},
  };
  for (const Case& c : cases) {
    toggle(window_Analyse, c.a);
    toggle(window_Analyse, c.b);
    click(window_Analyse, "button_Surfergeometrie");
    ASSERT_FALSE(calls().empty());
    // The log keeps the earlier calls, so the newest entry belongs to this case.
    EXPECT_EQ(calls().back(), c.expected) << c.a << " " << c.b;
  }
  // One call per case: no click may start a second program.
  EXPECT_EQ(calls().size(), 6u);
}

// Depends on the pause that SetUp gives to velmean in the analysis directory; without it, both
// orders of starting could produce the same log.
TEST_F(Frontend, VelmeanEndsBeforePmvStarts) {
  // velmean logs only after a pause; had PMV been started before velmean ended, it would be
  // logged first.
  std::string dir = enter("radiobutton_Hellbach", "230101", "I1");
  click(window_Analyse, "button_Mittelwerte");
  auto got = calls();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][0], analysis + "/velmean");
  EXPECT_EQ(got[1][0], analysis + "/PMV");
}

TEST_F(Frontend, ProgramThatCannotBeStartedIsReported) {
  std::string dir = enter("radiobutton_Hellbach", "230101", "I1");
  // Changes the loaded settings and not the environment, because the settings were read once in
  // SetUp. The next SetUp loads them afresh.
  frontend_settings.tool_dir = root + "/nowhere";
  frontend_settings.analysis_dir = root + "/nowhere";
  struct B { GtkWidget** window; const char* button; const char* program; };
  const B buttons[] = {
      {&window_Daten, "button_StartSPIKO", chain->despiker}, {&window_Daten, "button_Hoehen", chain->heights},
      {&window_Daten, "button_Nivello", "nivello"},         {&window_Analyse, "button_Mittelwerte", "velmean"},
      {&window_Analyse, "button_Surfergeometrie", "bedgrid"}, {&window_Daten, "button_AlleDespiken", "spikoall"},
      {&window_Analyse, "button_Bericht", "campaign-report"},
  };
  for (const B& b : buttons) {
    dialogs.texts.clear();
    click(*b.window, b.button);
    ASSERT_EQ(dialogs.texts.size(), 1u) << b.button;  // velmean missing: PMV is not tried
    EXPECT_NE(dialogs.texts[0].find("konnte nicht gestartet werden"), std::string::npos);
    // The message must name the full path, so that a wrong program directory can be recognised
    // from the dialog.
    EXPECT_NE(dialogs.texts[0].find(std::string("/nowhere/") + b.program), std::string::npos)
        << dialogs.texts[0];
  }
  EXPECT_TRUE(calls().empty());
}

// The failed base file does not undo the entry: the second click gets past the check for base data
// and fails at its own file. The recorder is present, so the empty log shows that the failed write
// prevented the start.
TEST_F(Frontend, DespikerIsNotStartedWhenItsRequestCannotBeWritten) {
  // Base data entered for a directory that does not exist: both files fail.
  click(window_Basis, "button_Eingabe_Basis");
  ASSERT_EQ(dialogs.texts.size(), 1u);
  dialogs.texts.clear();
  click(window_Daten, "button_StartSPIKO");
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_NE(dialogs.texts[0].find("SPIKOdaten.txt"), std::string::npos);
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(rec::target_exists(measure + "Hellbach"));
}

// A stand-in made by the test for a program that fails: it writes `lines` lines to standard
// error and ends with `status`.
void make_failing(const std::string& dir, const std::string& name, int lines, int status) {
  std::string path = dir + "/" + name;
  std::string body = "#!/bin/sh\ni=1\nwhile [ $i -le " + std::to_string(lines) +
                     " ]; do echo \"" + name + ": Meldung $i\" >&2; i=$((i+1)); done\nexit " +
                     std::to_string(status) + "\n";
  testsupport::write_file(path, body);
  // A written file is not executable by itself, and the front end has to be able to start it.
  chmod(path.c_str(), 0755);
}

// Lets one program after the other fail, each with 20 lines on standard error, and checks that the
// single dialog names the program, its status and the end of its output.
TEST_F(Frontend, FailingProgramIsShownWithItsLastMessagesAndStatus) {
  std::string dir = enter("radiobutton_Hellbach", "230101", "I1");
  struct B { GtkWidget** window; const char* button; const char* dir_kind; std::string program; };
  // For button_Mittelwerte it is PMV that fails: velmean is still the recorder, succeeds and
  // brings no dialog of its own.
  const B buttons[] = {
      {&window_Daten, "button_StartSPIKO", "tools", chain->despiker},
      {&window_Daten, "button_Hoehen", "tools", chain->heights},
      {&window_Daten, "button_Nivello", "tools", "nivello"},
      {&window_Analyse, "button_Standardabweichung", "analysis", "turbint"},
      {&window_Analyse, "button_Zeitmassstab", "analysis", "tscale"},
      {&window_Analyse, "button_Laengenmassstab", "analysis", "eddysize"},
      {&window_Analyse, "button_Schubspannung", "analysis", "shearxyz"},
      {&window_Analyse, "button_Schubspannungortho", "analysis", "shearxr"},
      {&window_Analyse, "button_Surfergeometrie", "analysis", "bedgrid"},
      {&window_Analyse, "button_Bericht", "analysis", "campaign-report"},
      {&window_Analyse, "button_Mittelwerte", "analysis", "PMV"},
  };
  // Counts up from 1 to 11, so each button has its own status and a message left over from an
  // earlier run would not pass.
  int status = 1;
  for (const B& b : buttons) {
    SCOPED_TRACE(b.button);
    std::string at = std::string(b.dir_kind) == "tools" ? tools : analysis;
    make_failing(at, b.program, 20, status);
    dialogs.clear();
    click(*b.window, b.button);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.types[0], GTK_MESSAGE_ERROR);
    const std::string& t = dialogs.texts[0];
    EXPECT_NE(t.find("„" + at + "/" + b.program + "“"), std::string::npos) << t;
    EXPECT_NE(t.find("mit dem Status " + std::to_string(status) + " beendet"), std::string::npos) << t;
    // The last lines, not the first.
    EXPECT_NE(t.find(b.program + ": Meldung 20"), std::string::npos) << t;
    EXPECT_NE(t.find(b.program + ": Meldung 9\n"), std::string::npos) << t;
    EXPECT_EQ(t.find(b.program + ": Meldung 1\n"), std::string::npos) << t;
    // Puts the recorder back in place of the failing script, so that later clicks find a working
    // program.
    rec::make_recorder(at, b.program, log);
    status++;
  }
  // A program killed by a signal, and one that fails without a word.
  testsupport::write_file(tools + "/nivello", "#!/bin/sh\necho halb fertig >&2\nkill -9 $$\n");
  dialogs.clear();
  click(window_Daten, "button_Nivello");
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_NE(dialogs.texts[0].find("durch das Signal 9"), std::string::npos) << dialogs.texts[0];
  EXPECT_NE(dialogs.texts[0].find("halb fertig"), std::string::npos);
  // No lines at all: the dialog has to say that there was no error message instead of showing an
  // empty space.
  make_failing(tools, "nivello", 0, 7);
  dialogs.clear();
  click(window_Daten, "button_Nivello");
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_NE(dialogs.texts[0].find("Status 7"), std::string::npos);
  EXPECT_NE(dialogs.texts[0].find("keine Fehlermeldung"), std::string::npos);
}

// The failing script replaces the recorder of velmean and logs nothing, while the one for PMV is
// still in place; an empty log therefore proves that PMV was not started.
TEST_F(Frontend, FailingVelmeanKeepsPmvFromStarting) {
  enter("radiobutton_Hellbach", "230101", "I1");
  make_failing(analysis, "velmean", 1, 1);
  click(window_Analyse, "button_Mittelwerte");
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_NE(dialogs.texts[0].find("velmean: Meldung 1"), std::string::npos);
  EXPECT_TRUE(calls().empty());
}

// Makes `analysis`/`name` a stand-in that fails unless the folder of argument `arg` (or, with
// `itself`, that argument) exists when it starts; it then logs like the recorder.
void make_folder_checker(const std::string& dir, const std::string& name, int arg, bool itself,
                         const std::string& log) {
  std::string path = dir + "/" + name;
  // Becomes a positional parameter of the script: arg 2 gives "$2".
  std::string a = "$" + std::to_string(arg);
  // The quotes are part of the script, because the paths hold blanks and quotes. For arg 2 the
  // script tests either "$2" itself or the result of dirname for it.
  std::string folder = itself ? "\"" + a + "\"" : "\"$(dirname -- \"" + a + "\")\"";
  // The check comes before the logging, so a call shows up in the log only if the folder was there
  // at the start. The entry has the word CALL, the program path and the arguments, each ended by a
  // null byte, the form rec::calls reads back for the recorders.
  std::string body = "#!/bin/sh\n[ -d " + folder + " ] || { echo \"" + name +
                     ": cannot create " + a + "\" >&2; exit 1; }\n"
                     "{ printf 'CALL\\0%s\\0' \"$0\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } >> '" +
                     log + "'\n";
  testsupport::write_file(path, body);
  chmod(path.c_str(), 0755);
}

// A folder that exists after the click could also have been made too late. The checkers close that
// gap: they fail, and so bring a dialog, when the folder is missing at the moment they start.
TEST_F(Frontend, TargetFoldersUnderTheEvaluationRootAreMadeBeforeTheStart) {
  // A fresh evaluation root: none of the proposed folders exists.
  std::string dir = enter("radiobutton_Nebel", "230101", "2");
  const std::string au = evaluation + "Nebel/Auswertung/";
  // arg is the position of the target path in the program's argument list, for example 2 for
  // turbint and 3 for eddysize. The report's target is a directory itself, so there the argument
  // is tested and not its parent.
  struct P { const char* program; int arg; bool itself; };
  const P checkers[] = {{"turbint", 2, false}, {"tscale", 2, false},   {"eddysize", 3, false},
                        {"shearxyz", 2, false}, {"shearxr", 2, false}, {"bedgrid", 3, false},
                        {"campaign-report", 2, true}};
  for (const P& p : checkers) make_folder_checker(analysis, p.program, p.arg, p.itself, log);
  // Entering the base data only proposes the paths and creates nothing under the evaluation root.
  ASSERT_FALSE(rec::target_exists(evaluation + "Nebel"));

  struct Case { const char* radio; const char* button; std::string folder; };
  const Case cases[] = {
      {nullptr, "button_Standardabweichung", au + "Turbulenzintensitaet"},
      {nullptr, "button_Zeitmassstab", au + "Zeitskale"},
      {nullptr, "button_Laengenmassstab", au + "Laengenskale"},
      {nullptr, "button_Schubspannung", au + "Schubspannung_xyz"},
      {nullptr, "button_Schubspannungortho", au + "Schubspannung_xr"},
      {nullptr, "button_Bericht", au + "Bericht/230101_2"},
  };
  for (const Case& c : cases) {
    // Each folder must still be missing before its own click, so it cannot have been made by an
    // earlier button.
    EXPECT_FALSE(rec::target_exists(c.folder)) << c.button;
    click(window_Analyse, c.button);
    EXPECT_TRUE(g_file_test(c.folder.c_str(), G_FILE_TEST_IS_DIR)) << c.button;
  }
  // An edited target deeper under the root, for the export.
  set(window_Analyse, "entry_Pfad_Zeitmassstab", au + "neu/tief/Zeit");
  // Makes the export take its target from the time scale entry, which now points two levels below
  // any existing folder.
  toggle(window_Analyse, "radiobutton_Zeitmassstab");
  click(window_Analyse, "button_Surfergeometrie");
  EXPECT_TRUE(g_file_test((au + "neu/tief").c_str(), G_FILE_TEST_IS_DIR));
  // The text after << is evaluated only when the check fails, and then there is at least one
  // dialog to show.
  EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts[0];
  // Six calls from the table and one from the export; each checker has found its folder.
  EXPECT_EQ(calls().size(), 7u);

  // Outside the root nothing is made, and the program's own failure is shown.
  const std::string outside = root + "/anderswo/x";
  set(window_Analyse, "entry_Pfad_Schubspannung", outside + "/tau");
  click(window_Analyse, "button_Schubspannung");
  // The folder is missing because the front end makes folders only under the evaluation root; the
  // program is still started and reports the failure itself.
  EXPECT_FALSE(rec::target_exists(root + "/anderswo"));
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_NE(dialogs.texts[0].find("shearxyz: cannot create " + outside + "/tau"), std::string::npos);

  // A folder that cannot be made is shown, and the program is not started.
  dialogs.clear();
  // A plain file stands where a folder would be needed, so creating the folder has to fail.
  ASSERT_TRUE(testsupport::write_file(au + "Datei", "x"));
  set(window_Analyse, "entry_Pfad_Schubspannung", au + "Datei/tau");
  click(window_Analyse, "button_Schubspannung");
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_NE(dialogs.texts[0].find("„" + au + "Datei“ konnte nicht angelegt werden"), std::string::npos)
      << dialogs.texts[0];
  // Still seven: the run outside the root failed before logging, and this last one was never
  // started.
  EXPECT_EQ(calls().size(), 7u);
}

// The station text with its blanks and quotes goes unchanged into the campaign directory and the
// report directory, and each must arrive as one argument.
TEST_F(Frontend, ReportButtonStartsTheReportOnTheCampaign) {
  std::string dir = enter("radiobutton_Hellbach", "230101", "I 1 'q'");
  click(window_Analyse, "button_Bericht");
  const std::string out = evaluation + "Hellbach/Auswertung/Bericht/230101_I 1 'q'";
  auto got = calls();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (Argv{analysis + "/campaign-report", dir, out}));
  EXPECT_TRUE(g_file_test(out.c_str(), G_FILE_TEST_IS_DIR));
  EXPECT_TRUE(dialogs.texts.empty());
}

// A stand-in for spikoall made by the test: it logs its argument vector, speaks the protocol of
// the real program on standard output, pausing between points, and writes the quality table
// (through a rename, as the real one replaces files). It announces `total` points and reports
// the "lamella point" pairs of `points` done; `rows` are the table's rows after the header
// (no table when empty), `tail` what it does at the end.
void make_spikoall(const std::string& dir, const std::string& log, size_t total,
                   const std::vector<std::string>& points, const std::string& rows,
                   const std::string& tail) {
  // The script first logs its call, then leaves its process id in the campaign directory for the
  // cancel test, and then announces the number of points.
  std::string body = "#!/bin/sh\n{ printf 'CALL\\0%s\\0' \"$0\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } >> '" +
                     log + "'\necho $$ > \"$1/spikoall.pid\"\necho points " +
                     std::to_string(total) + "\n";
  // Counts the points done. With a total of 3, the second point "0_00 2" gives the line "done 2/3
  // 0_00 2". The total may exceed the number of points listed, which leaves a run unfinished.
  int k = 0;
  for (const std::string& p : points)
    body += "sleep 0.25\necho done " + std::to_string(++k) + "/" + std::to_string(total) +
            " " + p + "\n";
  body += "sleep 0.25\n";  // the last state stays a moment on the screen
  // The quoted end mark keeps the shell from expanding anything in the rows. The rows must end
  // with a line break, as the end mark has to stand alone on its line.
  if (!rows.empty())
    body += "printf '%s\\n' 'lamella,point,component,samples,flagged_percent,spline_fills,line_fills,large_gaps,first,last,result' > \"$1/spikoall.csv.tmp\"\n"
            "cat >> \"$1/spikoall.csv.tmp\" <<'ROWS'\n" + rows + "ROWS\nmv \"$1/spikoall.csv.tmp\" \"$1/spikoall.csv\"\n";
  // Supplies the exit status, or replaces the shell by another process; it comes after the table,
  // so a run can write results and still fail.
  body += tail;
  std::string path = dir + "/spikoall";
  testsupport::write_file(path, body);
  chmod(path.c_str(), 0755);
}

// Finds the progress window among all toplevels by the entry under its own name that points back
// to itself, the same way the main windows are registered. Returns null when no run is going on.
GtkWidget* progress_window() {
  GtkWidget* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next)
    if (g_object_get_data(G_OBJECT(l->data), "window_Fortschritt") == l->data) found = GTK_WIDGET(l->data);
  g_list_free(tops);
  return found;
}

// What the progress window showed while a run went on, sampled from the main loop.
struct ProgressSeen {
  // fractions and texts hold a value only when it differs from the one before, so they list the
  // states in order and not every tick.
  std::vector<double> fractions;
  std::vector<std::string> texts;
  std::string campaign;
  // visible stays true once it has been seen, while modal holds the latest sample.
  bool visible = false, modal = false;
  const char* cancel_at = nullptr;  // clicks "Abbrechen" once this text has been shown
  bool cancelled = false;
};

gboolean sample_progress(gpointer data) {
  ProgressSeen* s = static_cast<ProgressSeen*>(data);
  GtkWidget* win = progress_window();
  // No window yet, or no longer: nothing to sample, but the timeout has to go on.
  if (!win) return TRUE;
  s->visible = s->visible || gtk_widget_get_visible(win);
  s->modal = gtk_window_get_modal(GTK_WINDOW(win));
  s->campaign = gtk_label_get_text(GTK_LABEL(lookup_widget(win, "label_Fortschritt_Kampagne")));
  double f = gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(lookup_widget(win, "progressbar_Despiken")));
  if (s->fractions.empty() || s->fractions.back() != f) s->fractions.push_back(f);
  std::string t = gtk_label_get_text(GTK_LABEL(lookup_widget(win, "label_Fortschritt")));
  if (s->texts.empty() || s->texts.back() != t) s->texts.push_back(t);
  if (s->cancel_at && !s->cancelled && t.find(s->cancel_at) != std::string::npos) {
    // Set before the click, so that a tick during the handler cannot press the button a second
    // time.
    s->cancelled = true;
    gtk_button_clicked(GTK_BUTTON(lookup_widget(win, "button_Abbrechen")));
  }
  return TRUE;
}

bool has_text(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// The click returns only after the run, so what happens meanwhile is collected by sample_progress
// from inside the handler's main loop.
TEST_F(Frontend, DespikingAllPointsShowsProgressAndSummary) {
  std::string dir = enter("radiobutton_Hellbach", "230101", "I 1 'q'");
  // Nine rows for three points, one per component, but the summary counts points. Point 2 of
  // lamella 0_00 counts both as marked, with 12.40 percent in x, and as having a gap left, from z.
  // Point 1 of 1_20 is skipped, so two of the three count as processed.
  const std::string rows =
      "0_00,1,x,6000,1.20,4,0,0,0,5999,cleaned\n0_00,1,y,6000,0.50,2,0,0,0,5999,cleaned\n"
      "0_00,1,z,6000,0.10,1,0,0,0,5999,cleaned\n"
      "0_00,2,x,6000,12.40,500,3,0,0,5999,marked\n0_00,2,y,6000,2.00,9,0,0,0,5999,cleaned\n"
      "0_00,2,z,6000,1.00,5,0,0,0,5999,cleaned-with-gap\n"
      "1_20,1,x,6000,0.00,0,0,0,0,5999,skipped\n1_20,1,y,6000,0.00,0,0,0,0,5999,skipped\n"
      "1_20,1,z,6000,0.00,0,0,0,0,5999,skipped\n";
  make_spikoall(tools, log, 3, {"0_00 1", "0_00 2", "1_20 1"}, rows, "exit 0\n");
  ProgressSeen seen;
  guint sampler = g_timeout_add(10, sample_progress, &seen);
  click(window_Daten, "button_AlleDespiken");
  // The sampler writes into a local variable and must be stopped before the test ends.
  g_source_remove(sampler);

  auto got = calls();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (Argv{tools + "/spikoall", dir, "--quiet"}));
  EXPECT_TRUE(seen.visible);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ(seen.campaign, dir);
  // The bar followed the points done.
  for (double f : {1.0 / 3, 2.0 / 3, 1.0}) {
    bool found = false;
    // Thirds have no exact binary form, so the comparison allows a tiny difference.
    for (double x : seen.fractions) found = found || std::fabs(x - f) < 1e-9;
    EXPECT_TRUE(found) << f;
  }
  EXPECT_TRUE(has_text(seen.texts, "1 von 3 Punkten fertig (zuletzt Lamelle 0_00, Punkt 1), noch etwa"));
  EXPECT_TRUE(has_text(seen.texts, "2 von 3 Punkten fertig (zuletzt Lamelle 0_00, Punkt 2)"));
  EXPECT_EQ(progress_window(), nullptr);  // gone after the run

  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_EQ(dialogs.types[0], GTK_MESSAGE_INFO);
  const std::string& t = dialogs.texts[0];
  // The line break after a number keeps "Bearbeitet: 2" from matching a larger number such as 20.
  for (const std::string part :
       {"Punkte in der Qualitätstabelle: 3", "Bearbeitet: 2\n", "bereinigt: 1\n",
        "10 % oder mehr ersetzt): 1\n", "große Lücken): 0\n", "Mit verbliebener Lücke: 1\n",
        "Übersprungen (schon markiert): 1\n", "Fehler: 0\n"})
    EXPECT_NE(t.find(part), std::string::npos) << part << "\n" << t;
  EXPECT_NE(t.find("Qualitätstabelle: " + dir + "/spikoall.csv"), std::string::npos) << t;
}

// A failed point does not hide the results of the others: the failure is shown first and the
// summary of the table after it.
TEST_F(Frontend, DespikingAllPointsWithAFailedPointShowsErrorAndSummary) {
  std::string dir = enter("radiobutton_Nebel", "230101", "2");
  const std::string rows =
      "0_00,1,x,6000,1.20,4,0,0,0,5999,cleaned\n0_00,2,x,0,0.00,0,0,0,0,0,error\n"
      "0_00,3,x,6000,1.20,4,0,2,0,5999,deleted\n";
  make_spikoall(tools, log, 3, {"0_00 1", "0_00 2", "0_00 3"}, rows,
                "echo \"spikoall: $1/0_00/2.vel: cannot read\" >&2\nexit 1\n");
  click(window_Daten, "button_AlleDespiken");
  ASSERT_EQ(dialogs.texts.size(), 2u);
  EXPECT_EQ(dialogs.types[0], GTK_MESSAGE_ERROR);
  EXPECT_NE(dialogs.texts[0].find("mit dem Status 1 beendet"), std::string::npos) << dialogs.texts[0];
  EXPECT_NE(dialogs.texts[0].find("spikoall: " + dir + "/0_00/2.vel: cannot read"), std::string::npos);
  EXPECT_EQ(dialogs.types[1], GTK_MESSAGE_INFO);
  // One of three points has the result error. The deleted point still counts as processed, which
  // gives two together with the cleaned one.
  EXPECT_NE(dialogs.texts[1].find("Fehler: 1"), std::string::npos) << dialogs.texts[1];
  EXPECT_NE(dialogs.texts[1].find("gelöscht (zwei große Lücken): 1"), std::string::npos);
  EXPECT_NE(dialogs.texts[1].find("Bearbeitet: 2"), std::string::npos);
}

TEST_F(Frontend, DespikingAllPointsTakesNoTableOfAnEarlierRun) {
  std::string dir = enter("radiobutton_Hellbach", "230101", "I1");
  // A complete, valid table, so a front end that simply read whatever file is there would show a
  // summary of it.
  const std::string old = "lamella,point,component,samples,flagged_percent,spline_fills,line_fills,"
                          "large_gaps,first,last,result\n0_00,1,x,10,0.00,0,0,0,0,9,cleaned\n";
  ASSERT_TRUE(testsupport::write_file(dir + "/spikoall.csv", old));
  struct Case { const char* tail; const char* message; };
  const Case cases[] = {
      {"exit 0\n", "keine Qualitätstabelle"},                 // claims success, wrote nothing
      {"echo 'spikoall: usage' >&2\nexit 2\n", "Status 2"},  // refused: only its failure
  };
  for (const Case& c : cases) {
    make_spikoall(tools, log, 1, {"0_00 1"}, "", c.tail);
    dialogs.clear();
    click(window_Daten, "button_AlleDespiken");
    ASSERT_EQ(dialogs.texts.size(), 1u) << c.tail;
    EXPECT_EQ(dialogs.types[0], GTK_MESSAGE_ERROR);
    EXPECT_NE(dialogs.texts[0].find(c.message), std::string::npos) << dialogs.texts[0];
  }
  // The earlier table is passed over, but neither changed nor deleted.
  EXPECT_EQ(testsupport::file_text(dir + "/spikoall.csv"), old);

  // A table that is not of the expected form is named as unreadable.
  make_spikoall(tools, log, 1, {"0_00 1"}, "0_00,1,x,cleaned\n", "exit 0\n");
  dialogs.clear();
  click(window_Daten, "button_AlleDespiken");
  ASSERT_EQ(dialogs.texts.size(), 1u);
  EXPECT_NE(dialogs.texts[0].find("nicht lesbar:\nZeile 2 hat 4 statt 11 Felder"), std::string::npos)
      << dialogs.texts[0];
}

TEST_F(Frontend, CancelEndsTheDespikingOfAllPoints) {
  std::string dir = enter("radiobutton_Hellbach", "230101", "I1");
  // After the first of five points the stand-in waits long, as its own process (exec keeps the
  // process id it wrote).
  make_spikoall(tools, log, 5, {"0_00 1"}, "", "exec sleep 30\n");
  ProgressSeen seen;
  // The text appears once the first point is done, which ensures that the program is running when
  // the button is pressed.
  seen.cancel_at = "1 von 5 Punkten fertig";
  guint sampler = g_timeout_add(10, sample_progress, &seen);
  gint64 start = g_get_monotonic_time();
  click(window_Daten, "button_AlleDespiken");
  g_source_remove(sampler);
  // Well below the 30 seconds of the sleep, so the program was ended and not waited for.
  EXPECT_LT(g_get_monotonic_time() - start, 10 * G_USEC_PER_SEC);
  EXPECT_TRUE(seen.cancelled);
  int pid = std::atoi(testsupport::file_text(dir + "/spikoall.pid").c_str());
  // A missing or empty file gives 0, and kill with 0 would address the test's own process group.
  ASSERT_GT(pid, 0);
  // Signal 0 sends nothing and only asks whether the process exists. One that has ended but was
  // not waited for would still be found.
  EXPECT_EQ(kill(pid, 0), -1);  // ended and reaped
  ASSERT_EQ(dialogs.texts.size(), 1u);
  // Ending on request is not a failure, so the dialog is an information and no error about a
  // signal follows.
  EXPECT_EQ(dialogs.types[0], GTK_MESSAGE_INFO);
  EXPECT_EQ(dialogs.texts[0], "Das Despiking aller Punkte wurde nach 1 von 5 Punkten abgebrochen.");
  EXPECT_EQ(progress_window(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Stored first, before GTK and GoogleTest take their own options out of the argument list.
  g_argv0 = argv[0];
  // Without a display no window can be made; 77 is the exit code that common test drivers treat as
  // skipped and not as failed.
  if (!gtk_init_check(&argc, &argv)) return 77;
  // Has to follow the GTK initialisation, which sets the locale from the environment. With a
  // decimal comma in that locale, numbers such as "0.35" or "1.000000" would be read and written
  // differently from what the tests expect.
  setlocale(LC_ALL, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
