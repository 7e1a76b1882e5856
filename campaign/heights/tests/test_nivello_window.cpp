// The height correction window in-process under a display: its widgets and cells, saving an edit,
// saving without edits, an empty campaign, and closing through the window manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "campaign_tree.hpp"
#include "nivello_callbacks.hpp"
#include "nivello_interface.hpp"
#include "support.hpp"
#include "window_test_support.hpp"

namespace {

namespace fs = std::filesystem;

// Builds one six-column, tab-separated line with the second and third columns given as text. Saved
// files are compared character for character, so callers pass the six decimals a save writes:
// mp_line("0.317000", "4.000000") gives a line starting "0.020000", "0.317000", "4.000000".
std::string mp_line(const char* y, const char* z) {
  return std::string("0.020000\t") + y + "\t" + z + "\t1.000000\t-2.000000\t0.500000\n";
}

// Three points in 0_00, two in 3_17, one in 25_00 (not part of the table).
std::string make_campaign() {
  std::string c = make_campaign_dir("nivello-win");
  // Two lines with the same height in one file make a single table row, and a save has to keep
  // both lines.
  put_file(c, "0_00/1.mp", mp_line("0.000000", "15.000000") + mp_line("0.000000", "15.000000"));
  put_file(c, "0_00/2.mp", mp_line("0.000000", "17.500000"));
  put_file(c, "0_00/3.mp", mp_line("0.000000", "19.000000"));
  put_file(c, "3_17/1.mp", mp_line("0.317000", "4.000000"));
  // The gap in the file numbers is deliberate: the table shows this file as point 2 of its
  // lamella, so the point number counts the files and is not taken from the name.
  put_file(c, "3_17/4.mp", mp_line("0.317000", "6.250000"));
  put_file(c, "25_00/1.mp", mp_line("0.250000", "30.000000"));
  return c;
}

// Maps each regular file's path relative to `c` to its whole text, so comparing two maps finds
// changed, added and missing files alike. Directories are skipped, so an extra empty one goes
// unnoticed.
std::map<std::string, std::string> tree_texts(const std::string& c) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(c))
    if (e.is_regular_file()) out[fs::relative(e.path(), c)] = file_text(e.path());
  return out;
}

// Set only by the watchdog in run_window and cleared at the start of each run, so it tells about
// the latest run.
bool g_timed_out = false;

// Shows the window, runs `action` from the main loop, and returns when the loop ends.
void run_window(GtkWidget* w, GSourceFunc action) {
  g_timed_out = false;
  gtk_widget_show(w);
  // The idle source fires once the main loop is running, so a handler that calls gtk_main_quit
  // finds a loop to quit. `action` must return FALSE, or it would be run again.
  g_idle_add(action, w);
  // Watchdog: if the action does not end the loop within 10 seconds, the loop is quit here and the
  // test can fail instead of hanging.
  guint dog = g_timeout_add(10000, [](gpointer) -> gboolean {
    g_timed_out = true;
    gtk_main_quit();
    return FALSE;
  }, nullptr);
  gtk_main();
  // A watchdog left pending would fire during a later run in the same program and end that loop.
  g_source_remove(dog);
  while (gtk_events_pending()) gtk_main_iteration();
}

// Emits the button's clicked signal, so the save runs through the connected handler as it does for
// a user. Ending the main loop is left to that handler.
gboolean click_save(gpointer w) {
  gtk_button_clicked(GTK_BUTTON(lookup_widget(GTK_WIDGET(w), "button_Eingabe")));
  return FALSE;
}

// Needs a window that has been shown, because the delete event carries its GdkWindow; run_window
// shows it before the loop starts.
gboolean close_window(gpointer w) {
  close_through_window_manager(GTK_WIDGET(w));
  return FALSE;
}

TEST(WindowNivello, WidgetsAndCells) {
  std::string c = make_campaign();
  // The window receives the table by address and fills its entry lists, so `t` has to stay alive
  // as long as the window; the tests read cells and save results from it.
  NivelloTable t{read_point_table(c.c_str()), {}, {}, false, 0};
  GtkWidget* w = create_window_Nivello(&t);
  EXPECT_EQ(lookup_widget(w, "window_Nivello"), w);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "Korrektur");
  // The names are lookup keys and must match the window's spelling exactly; the line break and
  // padding spaces in the last text are compared too.
  struct { const char* name; const char* text; } labels[] = {
      {"label_Hoehenkontrolle", "Korrekturtabelle der Höhenangaben"},
      {"label_Lamlle", "Lamelle"},
      {"label_Punkt", "Punktnummer"},
      {"label_Hoehe", "Höhe über Sohle \n         [cm]"},
  };
  for (const auto& l : labels)
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(lookup_widget(w, l.name))), l.text) << l.name;
  EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(lookup_widget(w, "vbox1"))), 2);
  EXPECT_TRUE(gtk_box_get_homogeneous(GTK_BOX(lookup_widget(w, "hbox1"))));
  GtkPolicyType hp, vp;
  gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(lookup_widget(w, "scrolledwindow1")), &hp, &vp);
  EXPECT_EQ(hp, GTK_POLICY_AUTOMATIC);
  EXPECT_EQ(vp, GTK_POLICY_AUTOMATIC);
  EXPECT_EQ(gtk_widget_get_parent(lookup_widget(w, "table1")), lookup_widget(w, "viewport1"));

  GtkWidget* table1 = lookup_widget(w, "table1");
  guint rows = 0, cols = 0;
  g_object_get(G_OBJECT(table1), "n-rows", &rows, "n-columns", &cols, nullptr);
  EXPECT_EQ(rows, 5u);
  EXPECT_EQ(cols, 3u);
  EXPECT_EQ(gtk_table_get_default_row_spacing(GTK_TABLE(table1)), 5u);
  EXPECT_EQ(gtk_table_get_default_col_spacing(GTK_TABLE(table1)), 5u);
  gint width = 0;
  gtk_widget_get_size_request(table1, &width, nullptr);
  EXPECT_EQ(width, 415);

  // The lamella is shown with two decimals, so 0.317 reads "0.32", and the height with three.
  // Point numbers restart at 1 in each lamella.
  const char* cells[5][3] = {{"0.00", "1", "15.000"}, {"0.00", "2", "17.500"},
                             {"0.00", "3", "19.000"}, {"0.32", "1", "4.000"},
                             {"0.32", "2", "6.250"}};
  // Stops the test on a wrong size, since the loop below indexes up to 4 * 3 + 2 = 14.
  ASSERT_EQ(t.cell_entries.size(), 15u);
  for (guint r = 0; r < 5; r++)
    for (guint col = 0; col < 3; col++) {
      GtkWidget* e = t.cell_entries[r * 3 + col];
      EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(e)), cells[r][col]) << r << "," << col;
      EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(e)));
      guint left, top;
      GtkAttachOptions xopt;
      gtk_container_child_get(GTK_CONTAINER(table1), e, "left-attach", &left, "top-attach", &top,
                              "x-options", &xopt, nullptr);
      EXPECT_EQ(left, col);
      EXPECT_EQ(top, r);
      // The attach options are a bit mask, so only the expand bit is tested and others may be set.
      EXPECT_TRUE(xopt & GTK_EXPAND);
    }
  // Heights are the third column: row 3 has its height at 3 * 3 + 2 = 11.
  EXPECT_EQ(t.height_entries[3], t.cell_entries[11]);

  GtkWidget* save = lookup_widget(w, "button_Eingabe");
  // For a stock button the label property holds the stock id, not the translated text on screen.
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(save)), "gtk-save");
  EXPECT_TRUE(gtk_button_get_use_stock(GTK_BUTTON(save)));
  EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(save)), 5u);
  gtk_widget_get_size_request(save, &width, nullptr);
  EXPECT_EQ(width, 50);
  gtk_widget_destroy(w);
  remove_tree(c);
}

// Every box child in its box, in order, with the packing of the window layout: only hbox1 and the
// scrolled window expand and fill; the heading keeps a margin of 5, hbox1 one of 4.
TEST(WindowNivello, BoxChildrenAndTheirPacking) {
  // An empty table is enough here, as the fixed layout does not depend on the points.
  NivelloTable t{{}, {}, {}, false, 0};
  GtkWidget* w = create_window_Nivello(&t);
  EXPECT_EQ(gtk_widget_get_parent(lookup_widget(w, "vbox1")), w);
  struct Child {
    const char* box;
    const char* name;
    gboolean expand, fill;
    guint padding;
  } children[] = {
      {"vbox1", "vbox2", FALSE, FALSE, 0},
      {"vbox1", "scrolledwindow1", TRUE, TRUE, 0},
      {"vbox1", "button_Eingabe", FALSE, FALSE, 0},
      {"vbox2", "label_Hoehenkontrolle", FALSE, FALSE, 5},
      {"vbox2", "hbox1", TRUE, TRUE, 4},
      {"hbox1", "label_Lamlle", FALSE, FALSE, 0},
      {"hbox1", "label_Punkt", FALSE, FALSE, 0},
      {"hbox1", "label_Hoehe", FALSE, FALSE, 0},
  };
  std::map<std::string, int> position;  // index of the next child expected in each box
  for (const Child& c : children) {
    GtkWidget* box = lookup_widget(w, c.box);
    GtkWidget* child = lookup_widget(w, c.name);
    ASSERT_EQ(gtk_widget_get_parent(child), box) << c.name;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(box));
    // A box seen for the first time starts at 0. After the loop each entry is the number of
    // children listed, 3 for vbox1, which the last loop compares with the real count.
    EXPECT_EQ(g_list_index(kids, child), position[c.box]++) << c.name;
    g_list_free(kids);
    // Starting from the opposite of the expected values makes the checks fail if the query writes
    // nothing.
    gboolean expand = !c.expand, fill = !c.fill;
    guint padding = 99;
    GtkPackType pack = GTK_PACK_END;
    gtk_box_query_child_packing(GTK_BOX(box), child, &expand, &fill, &padding, &pack);
    EXPECT_EQ(expand, c.expand) << c.name;
    EXPECT_EQ(fill, c.fill) << c.name;
    EXPECT_EQ(padding, c.padding) << c.name;
    EXPECT_EQ(pack, GTK_PACK_START) << c.name;
  }
  for (const auto& [box, count] : position) {  // no child beyond those listed
    GList* kids = gtk_container_get_children(GTK_CONTAINER(lookup_widget(w, box.c_str())));
    EXPECT_EQ(static_cast<int>(g_list_length(kids)), count) << box;
    g_list_free(kids);
  }
  EXPECT_EQ(gtk_widget_get_parent(lookup_widget(w, "viewport1")),
            lookup_widget(w, "scrolledwindow1"));
  gtk_widget_destroy(w);
}

TEST(WindowNivello, SaveWritesEditedAndUneditedHeights) {
  std::string c = make_campaign();
  NivelloTable t{read_point_table(c.c_str()), {}, {}, false, 0};
  GtkWidget* w = create_window_Nivello(&t);
  // Entry 3 is the first point of the second lamella, 3_17/1.mp; "12.5" has to come back as
  // 12.500000.
  gtk_entry_set_text(GTK_ENTRY(t.height_entries[3]), "12.5");
  gtk_entry_set_text(GTK_ENTRY(t.cell_entries[0]), "9.99");  // lamella cells are not read back
  run_window(w, click_save);
  EXPECT_FALSE(g_timed_out);
  EXPECT_TRUE(t.saved);
  EXPECT_EQ(t.save_failures, 0);
  // The whole tree is compared, so this also shows that 25_00 stays untouched and that the edited
  // lamella cell does not reach the second column.
  std::map<std::string, std::string> want = {
      {"0_00/1.mp", mp_line("0.000000", "15.000000") + mp_line("0.000000", "15.000000")},
      {"0_00/2.mp", mp_line("0.000000", "17.500000")},
      {"0_00/3.mp", mp_line("0.000000", "19.000000")},
      {"3_17/1.mp", mp_line("0.317000", "12.500000")},
      {"3_17/4.mp", mp_line("0.317000", "6.250000")},
      {"25_00/1.mp", mp_line("0.250000", "30.000000")},
  };
  EXPECT_EQ(tree_texts(c), want);
  gtk_widget_destroy(w);
  remove_tree(c);
}

TEST(WindowNivello, SaveWithoutEditsWritesTheCellTextBack) {
  // Heights written by hand with fewer decimals come back with six; the cell shows three
  // decimals, so a height with more digits is rounded to three by a save without edits.
  std::string c = make_campaign_dir("nivello-round");
  // The other columns are short as well, and the save rewrites them with six decimals too.
  put_file(c, "0_00/1.mp", "0.02\t0.0\t15\t1\t-2\t0.5\n");
  put_file(c, "0_00/2.mp", mp_line("0.000000", "15.123456"));
  NivelloTable t{read_point_table(c.c_str()), {}, {}, false, 0};
  GtkWidget* w = create_window_Nivello(&t);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(t.height_entries[0])), "15.000");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(t.height_entries[1])), "15.123");
  run_window(w, click_save);
  EXPECT_EQ(file_text(c + "/0_00/1.mp"), mp_line("0.000000", "15.000000"));
  EXPECT_EQ(file_text(c + "/0_00/2.mp"), mp_line("0.000000", "15.123000"));
  gtk_widget_destroy(w);
  remove_tree(c);
}

TEST(WindowNivello, ClosingThroughTheWindowManagerSavesNothing) {
  std::string c = make_campaign();
  std::map<std::string, std::string> before = tree_texts(c);
  NivelloTable t{read_point_table(c.c_str()), {}, {}, false, 0};
  GtkWidget* w = create_window_Nivello(&t);
  // The edit is needed: these files already have the saved format, so an unwanted save without
  // edits would leave the same text and go unnoticed.
  gtk_entry_set_text(GTK_ENTRY(t.height_entries[0]), "1");
  run_window(w, close_window);
  EXPECT_FALSE(g_timed_out);
  EXPECT_FALSE(t.saved);
  EXPECT_EQ(tree_texts(c), before);
  // Relies on the window surviving the delete event. GTK destroys it unless a handler stops the
  // event, and `w` would then be dangling here.
  gtk_widget_destroy(w);
  remove_tree(c);
}

TEST(WindowNivello, CampaignWithoutPointFiles) {
  std::string c = make_campaign_dir("nivello-empty");
  // A file of another type gives no row, and its short number format would show up in the
  // comparison if a save rewrote it.
  put_file(c, "0_00/1.vel", "0.02\t0\t0\t1\t1\t1\n");
  put_file(c, "25_00/1.mp", mp_line("0.250000", "30.000000"));
  std::map<std::string, std::string> before = tree_texts(c);
  NivelloTable t{read_point_table(c.c_str()), {}, {}, false, 0};
  GtkWidget* w = create_window_Nivello(&t);
  EXPECT_TRUE(t.cell_entries.empty());
  run_window(w, click_save);
  EXPECT_FALSE(g_timed_out);
  // `saved` records that the save ran, even with no height to write.
  EXPECT_TRUE(t.saved);
  EXPECT_EQ(tree_texts(c), before);
  gtk_widget_destroy(w);
  remove_tree(c);
}

}  // namespace

// A main of its own is needed because GTK must be initialised before a test creates a window;
// without a display the program returns 77 and runs no test.
int main(int argc, char** argv) { return run_window_tests(argc, argv); }
