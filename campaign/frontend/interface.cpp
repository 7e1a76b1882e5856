// Window construction of the front end. FRONTEND_TITLE is the title of every window (set by the
// build: "MORV" or "morv2").
#include "interface.hpp"

#include <string>

#include "callbacks.hpp"
#include "support.hpp"

#ifndef FRONTEND_TITLE
#error "FRONTEND_TITLE must be defined by the build"
#endif

// Builds the three main windows and the progress window out of nested boxes and tables. The small
// helpers create a widget, register it on its window under a name and place it; the create
// functions string them together and return only the window, so other code reaches a widget
// through its window and name. Names therefore have to be unique within one window but may recur
// in another. Signal handlers are connected without user data. The create functions show the
// contents but not the window itself, which is left to the caller, and frontend_settings must be
// filled before the base-data window is built.
const char* const export_radio_names[NEXPORTS] = {
    "radiobutton_Mittelwerte",   "radiobutton_Standardabweichungen",
    "radiobutton_Zeitmassstab",  "radiobutton_Laengenmassstab",
    "radiobutton_Schubspannung", "radiobutton_Schubspannungortho"};

namespace {

// Start of the three main windows. The progress window does not use it, because closing that one
// must cancel a run and not end the program.
GtkWidget* new_window(const char* name) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), FRONTEND_TITLE);
  // The window is registered on itself without a reference; a reference held by its own data would
  // keep it from ever being freed.
  GLADE_HOOKUP_OBJECT_NO_REF(window, window, name);
  // Closing through the window manager ends the program like the quit buttons.
  g_signal_connect(G_OBJECT(window), "delete_event", G_CALLBACK(on_window_delete_event), nullptr);
  return window;
}

// Registers `widget` on `window` under `name`; returns it.
GtkWidget* hook(GtkWidget* window, GtkWidget* widget, const char* name) {
  // Besides the registration, this sets GTK's own widget name. The widget is returned so that
  // creating, naming and packing can stand in one expression.
  gtk_widget_set_name(widget, name);
  GLADE_HOOKUP_OBJECT(window, widget, name);
  return widget;
}

// A label left-aligned and vertically centred, as in every table of the front end.
GtkWidget* table_label(GtkWidget* window, const char* name, const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
  hook(window, label, name);
  return label;
}

GtkWidget* entry(GtkWidget* window, const char* name, const char* text, int width) {
  GtkWidget* e = gtk_entry_new();
  // A width of 0 or less leaves the entry at its natural size, as the analysis rows do with -1.
  // The height of -1 always means the natural height.
  if (width > 0) gtk_widget_set_size_request(e, width, -1);
  gtk_entry_set_text(GTK_ENTRY(e), text);
  hook(window, e, name);
  return e;
}

// A button showing a stock image next to a label. The image and the label are registered as
// <name>_image and <name>_label.
GtkWidget* image_button(GtkWidget* window, const char* name, const char* stock, const char* text) {
  GtkWidget* button = gtk_button_new();
  // The alignment has scale 0 in both directions, so image and label stay together in the middle
  // at their natural size when the button is stretched.
  GtkWidget* alignment = gtk_alignment_new(0.5, 0.5, 0, 0);
  gtk_container_add(GTK_CONTAINER(button), alignment);
  GtkWidget* box = gtk_hbox_new(FALSE, 2);
  gtk_container_add(GTK_CONTAINER(alignment), box);
  GtkWidget* image = gtk_image_new_from_stock(stock, GTK_ICON_SIZE_BUTTON);
  gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
  GtkWidget* label = gtk_label_new(text);
  gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
  hook(window, button, name);
  std::string base(name);
  // Image and label are only registered, without a GTK widget name of their own, unlike the button
  // that went through hook.
  GLADE_HOOKUP_OBJECT(window, image, (base + "_image").c_str());
  GLADE_HOOKUP_OBJECT(window, label, (base + "_label").c_str());
  return button;
}

GtkWidget* quit_button(GtkWidget* window) {
  GtkWidget* button = gtk_button_new_from_stock("gtk-quit");
  // Every main window has a button of this name, which works because names are looked up per
  // window. The button comes back connected but not packed.
  hook(window, button, "button_Ende");
  g_signal_connect(G_OBJECT(button), "clicked", G_CALLBACK(on_button_Ende_clicked), nullptr);
  return button;
}

// The handlers get NULL as user_data, so they must find their window by other means than that
// argument.
void on_clicked(GtkWidget* button, GCallback handler) {
  g_signal_connect(G_OBJECT(button), "clicked", handler, nullptr);
}

// An image button packed into `box` with `handler` on "clicked". In the rows of equal-width
// buttons it grows with the box (expand and fill), elsewhere it keeps its natural size.
GtkWidget* pack_button(GtkWidget* window, GtkWidget* box, const char* name, const char* stock,
                       const char* text, GCallback handler, bool grow) {
  GtkWidget* button = image_button(window, name, stock, text);
  // One flag serves for both expand and fill, so a button either takes its whole share of the box
  // or none of the extra space.
  gtk_box_pack_start(GTK_BOX(box), button, grow, grow, 0);
  on_clicked(button, handler);
  return button;
}

void attach_label(GtkWidget* table, GtkWidget* w, int col, int row) {
  // The widget fills its column but does not make it grow: the column is as wide as its widest
  // widget, and left-aligned labels start at the same edge.
  gtk_table_attach(GTK_TABLE(table), w, col, col + 1, row, row + 1, GTK_FILL, GtkAttachOptions(0),
                   0, 0);
}

void attach_fill(GtkWidget* table, GtkWidget* w, int col, int row) {
  // Expanding makes this the column that takes up extra width when the table is stretched.
  gtk_table_attach(GTK_TABLE(table), w, col, col + 1, row, row + 1,
                   GtkAttachOptions(GTK_EXPAND | GTK_FILL), GtkAttachOptions(0), 0, 0);
}

void attach_shrink(GtkWidget* table, GtkWidget* w, int col, int row) {
  // Neither expands nor fills, so an entry keeps the width it asked for even if its column is
  // wider.
  gtk_table_attach(GTK_TABLE(table), w, col, col + 1, row, row + 1, GtkAttachOptions(0),
                   GtkAttachOptions(0), 0, 0);
}

void pack(GtkWidget* box, GtkWidget* child, bool expand, bool fill, int padding) {
  gtk_box_pack_start(GTK_BOX(box), child, expand, fill, padding);
}

// A label registered as `name`, packed into `box` at its natural size with `padding`.
void pack_label(GtkWidget* window, GtkWidget* box, const char* name, const char* text,
                int padding) {
  // Unlike table_label this keeps GTK's centred alignment, so a heading stands in the middle of a
  // vertical box.
  pack(box, hook(window, gtk_label_new(text), name), false, false, padding);
}

}  // namespace

// From top to bottom: heading, the path table beside the table of site data, the line for the
// campaign directory, and the button row. All entries get their starting text here.
GtkWidget* create_window_Basis(void) {
  GtkWidget* w = new_window("window_Basis");

  GtkWidget* vbox1 = gtk_vbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(w), vbox1);
  hook(w, vbox1, "vbox1");

  pack_label(w, vbox1, "label_Basis", "Basisdaten", 5);

  GtkWidget* hbox1 = hook(w, gtk_hbox_new(FALSE, 0), "hbox1");
  pack(vbox1, hbox1, false, true, 0);

  GtkWidget* vbox2 = hook(w, gtk_vbox_new(FALSE, 5), "vbox2");
  // Expand without fill: this column and table2 share the extra width of hbox1, and each stays
  // centred at its natural size.
  pack(hbox1, vbox2, true, false, 5);

  GtkWidget* label_ADV_Adresse = gtk_label_new("Verzeichnispfad der ADV-Daten:");
  gtk_label_set_justify(GTK_LABEL(label_ADV_Adresse), GTK_JUSTIFY_CENTER);
  hook(w, label_ADV_Adresse, "label_ADV_Adresse");
  pack(vbox2, label_ADV_Adresse, false, false, 10);

  // Three rows by two columns. The attach helpers take the column first and then the row, so "1,
  // 0" is the entry in the top row.
  GtkWidget* table1 = hook(w, gtk_table_new(3, 2, FALSE), "table1");
  gtk_container_set_border_width(GTK_CONTAINER(table1), 5);
  gtk_table_set_row_spacings(GTK_TABLE(table1), 5);
  gtk_table_set_col_spacings(GTK_TABLE(table1), 5);
  pack(vbox2, table1, false, false, 5);

  attach_label(table1, table_label(w, "label_Basispfad", "Basispfad:"), 0, 0);
  // The entry takes a copy of the text, so a later change of measurement_root does not show here
  // unless someone sets the entry again.
  attach_fill(table1, entry(w, "entry_Basispfad", frontend_settings.measurement_root.c_str(), 256),
              1, 0);
  attach_label(table1, table_label(w, "label_Messdatum", "Messdatum:"), 0, 1);
  attach_fill(table1, entry(w, "entry_Messdatum", "000000", 60), 1, 1);
  attach_label(table1, table_label(w, "label_StatID", "Stations ID:"), 0, 2);
  attach_fill(table1, entry(w, "entry_StatID", "I4", 20), 1, 2);

  GtkWidget* table2 = hook(w, gtk_table_new(4, 2, FALSE), "table2");
  gtk_container_set_border_width(GTK_CONTAINER(table2), 5);
  gtk_table_set_row_spacings(GTK_TABLE(table2), 5);
  gtk_table_set_col_spacings(GTK_TABLE(table2), 9);
  pack(hbox1, table2, true, false, 5);

  // Row 0: water body.
  attach_label(table2, table_label(w, "label_Gewaesser", "Gewässer:"), 0, 0);
  GtkWidget* vbox3 = hook(w, gtk_vbox_new(FALSE, 0), "vbox3");
  attach_fill(table2, vbox3, 1, 0);
  // A null group makes the first radio button open a new one; the second joins through the list
  // fetched from the first. A third button would need the list fetched again from the second,
  // since its head changes with each button.
  GSList* group = nullptr;
  GtkWidget* hellbach = gtk_radio_button_new_with_label(group, "Hellbach");
  group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(hellbach));
  hook(w, hellbach, "radiobutton_Hellbach");
  pack(vbox3, hellbach, false, false, 0);
  GtkWidget* nebel = gtk_radio_button_new_with_label(group, "Nebel");
  hook(w, nebel, "radiobutton_Nebel");
  pack(vbox3, nebel, false, false, 0);
  // Switching one button of a group on switches the other off, so the window starts with exactly
  // one water body chosen.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(hellbach), TRUE);

  // Row 1: survey distances.
  attach_label(table2, table_label(w, "label_Vermessung", "Vermessung:"), 0, 1);
  // A table of its own inside the cell, so that the columns for name, value and unit do not affect
  // the column widths of table2.
  GtkWidget* table4 = hook(w, gtk_table_new(2, 3, FALSE), "table4");
  gtk_table_set_col_spacings(GTK_TABLE(table4), 4);
  attach_fill(table2, table4, 1, 1);
  attach_label(table4, table_label(w, "label_dz_wsp", "dz_Wsp"), 0, 0);
  attach_shrink(table4, entry(w, "entry_dz_Wsp", "1.000", 50), 1, 0);
  // The unit labels are numbered through table4 and table5, because both tables share the names of
  // one window.
  attach_label(table4, table_label(w, "label_Einh1", "m"), 2, 0);
  attach_label(table4, table_label(w, "label_dy_VP", "dy_VP"), 0, 1);
  attach_shrink(table4, entry(w, "entry_dy_VP", "1.000", 50), 1, 1);
  attach_label(table4, table_label(w, "label_Einh2", "m"), 2, 1);

  // Row 2: limits of the part of the section that carries the discharge.
  attach_label(table2, table_label(w, "label_Grenze", "Distanz \"abflusswirksam\":"), 0, 2);
  // Same three columns as table4, with its own spacing; the two tables are laid out separately, so
  // their columns need not line up.
  GtkWidget* table5 = hook(w, gtk_table_new(2, 3, FALSE), "table5");
  gtk_table_set_col_spacings(GTK_TABLE(table5), 6);
  attach_fill(table2, table5, 1, 2);
  attach_label(table5, table_label(w, "label_dy_L", "dy_L"), 0, 0);
  attach_shrink(table5, entry(w, "entry_dy_L", "0.0", 30), 1, 0);
  attach_label(table5, table_label(w, "label_Einh3", "m"), 2, 0);
  attach_label(table5, table_label(w, "label_dy_R", "dy_R"), 0, 1);
  attach_shrink(table5, entry(w, "entry_dy_R", "0.0", 30), 1, 1);
  attach_label(table5, table_label(w, "label_Einh4", "m"), 2, 1);

  // Row 3: depth of the uppermost measuring point.
  attach_label(table2, table_label(w, "label_dz_oMP", "Distanz oberster Messpunkt"), 0, 3);
  GtkWidget* hbox2 = hook(w, gtk_hbox_new(FALSE, 0), "hbox2");
  attach_fill(table2, hbox2, 1, 3);
  // This value is in centimetres, while the four distances above are in metres. Code that reads
  // them together has to convert.
  pack(hbox2, entry(w, "entry_dz_oMP", "7", 30), false, false, 0);
  GtkWidget* label_dz_oMP2 = table_label(w, "label_dz_oMP2", "cm unter WSP");
  pack(hbox2, label_dz_oMP2, false, false, 0);

  // The campaign directory derived by the last base-data entry.
  GtkWidget* dir_label = table_label(w, "label_Messverzeichnis", "");
  gtk_misc_set_padding(GTK_MISC(dir_label), 10, 0);
  pack(vbox1, dir_label, false, false, 5);

  // A homogeneous box gives all four buttons the same width; they must be packed to grow, or they
  // would not fill their shares.
  GtkWidget* hbox3 = hook(w, gtk_hbox_new(TRUE, 0), "hbox3");
  pack(vbox1, hbox3, false, false, 5);
  pack_button(w, hbox3, "button_Eingabe_Basis", "gtk-apply", "Eingabe",
              G_CALLBACK(on_button_Eingabe_Basis_clicked), true);
  pack_button(w, hbox3, "button_Daten", "gtk-media-play", "Daten",
              G_CALLBACK(on_button_Daten_clicked), true);
  pack_button(w, hbox3, "button_Analyse", "gtk-media-play", "Analyse",
              G_CALLBACK(on_button_Analyse_clicked), true);
  // quit_button has already connected its handler, so only the packing is left to do, with the
  // same growth as its neighbours.
  pack(hbox3, quit_button(w), true, true, 0);

  // Shows the contents only. The window stays hidden until the caller shows it, so the three
  // windows can be built in advance.
  gtk_widget_show_all(vbox1);
  return w;
}

// Two columns side by side, despiking on the left and heights on the right, above a row for
// switching windows. The names button_Basis and button_Analyse also occur in other windows and
// lead to the same handlers.
GtkWidget* create_window_Daten(void) {
  GtkWidget* w = new_window("window_Daten");

  GtkWidget* vbox4 = gtk_vbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(w), vbox4);
  hook(w, vbox4, "vbox4");

  pack_label(w, vbox4, "label_Daten", "Datenaufbereitung", 5);

  GtkWidget* hbox13 = hook(w, gtk_hbox_new(FALSE, 2), "hbox13");
  pack(vbox4, hbox13, false, false, 5);

  // Despiking of one measuring point.
  GtkWidget* vbox5 = hook(w, gtk_vbox_new(FALSE, 15), "vbox5");
  gtk_container_set_border_width(GTK_CONTAINER(vbox5), 5);
  pack(hbox13, vbox5, true, false, 5);
  pack_label(w, vbox5, "label_Despiking", "Despiking der Daten mit SPIKO und Splineinterpolation",
             0);

  // One row each for lamella, point and component, which together name the series to be despiked
  // by the "Start" button below.
  GtkWidget* table7 = hook(w, gtk_table_new(3, 2, FALSE), "table7");
  gtk_table_set_row_spacings(GTK_TABLE(table7), 5);
  gtk_table_set_col_spacings(GTK_TABLE(table7), 5);
  pack(vbox5, table7, false, false, 5);
  attach_label(table7, table_label(w, "label_SPIKO_Lamelle", "Lamelle:"), 0, 0);
  attach_fill(table7, entry(w, "entry_SPIKO_Lamelle", "0_00", 45), 1, 0);
  attach_label(table7, table_label(w, "label_SPIKO_Punkt", "Punktnr:."), 0, 1);
  attach_fill(table7, entry(w, "entry_SPIKO_Punkt", "0", 30), 1, 1);
  attach_label(table7, table_label(w, "label_SPIKO_Komp", "Komponente:"), 0, 2);
  attach_fill(table7, entry(w, "entry_SPIKO_Komp", "u", 15), 1, 2);

  GtkWidget* hbox_SPIKO = hook(w, gtk_hbox_new(FALSE, 5), "hbox_SPIKO");
  pack(vbox5, hbox_SPIKO, false, false, 0);
  // Not growing, so both buttons keep their natural width at the left of the row.
  pack_button(w, hbox_SPIKO, "button_StartSPIKO", "gtk-apply", "Start",
              G_CALLBACK(on_button_StartSPIKO_clicked), false);
  pack_button(w, hbox_SPIKO, "button_AlleDespiken", "gtk-execute", "Alle Punkte despiken",
              G_CALLBACK(on_button_AlleDespiken_clicked), false);

  // Heights and their correction.
  GtkWidget* vbox17 = hook(w, gtk_vbox_new(FALSE, 15), "vbox17");
  gtk_container_set_border_width(GTK_CONTAINER(vbox17), 5);
  pack(hbox13, vbox17, true, false, 5);
  pack_label(w, vbox17, "label_Datenzusammenfassung", "Datenzusammenfassung und -ergänzung", 0);
  pack_label(w, vbox17, "label_Hoehen", "Fehlende Höhen:", 0);
  // In a vertical box the last argument concerns the height only; the button still gets the full
  // width of the column.
  pack_button(w, vbox17, "button_Hoehen", "gtk-apply", "Eingabe",
              G_CALLBACK(on_button_Hoehen_clicked), false);
  pack_label(w, vbox17, "label_Nivello", "Nivello:", 0);
  pack_button(w, vbox17, "button_Nivello", "gtk-apply", "Eingabe",
              G_CALLBACK(on_button_Nivello_clicked), false);

  // Window switching.
  GtkWidget* vbox16 = hook(w, gtk_vbox_new(FALSE, 0), "vbox16");
  pack(vbox4, vbox16, false, false, 5);
  // Homogeneous like the button row of the base-data window, so the three buttons are equally
  // wide.
  GtkWidget* hbox40 = hook(w, gtk_hbox_new(TRUE, 0), "hbox40");
  pack(vbox16, hbox40, false, false, 0);
  pack_button(w, hbox40, "button_Basis", "gtk-media-play", "Basis",
              G_CALLBACK(on_button_Basis_clicked), true);
  pack_button(w, hbox40, "button_Analyse", "gtk-media-play", "Analyse",
              G_CALLBACK(on_button_Analyse_clicked), true);
  pack(hbox40, quit_button(w), true, true, 0);

  gtk_widget_show_all(vbox4);
  return w;
}

namespace {

// One row of table15: quantity label, "Speicherpfad:", path entry, optional check button,
// Start button.
void analysis_row(GtkWidget* w, GtkWidget* table, int row, const char* label_name,
                  const char* label_text, const char* entry_name, const char* check_name,
                  const char* check_text, const char* button_name, GCallback handler) {
  attach_label(table, table_label(w, label_name, label_text), 0, row);
  // Rows count from 0 but these names from 1: row 0 gets label_Speicherpfad1 and row 5
  // label_Speicherpfad6.
  std::string path_label = std::string("label_Speicherpfad") + std::to_string(row + 1);
  attach_label(table, table_label(w, path_label.c_str(), "Speicherpfad:"), 1, row);
  // The path entry is the only widget of the row that expands, so extra width goes to the paths.
  attach_fill(table, entry(w, entry_name, "", -1), 2, row);
  // Without a name the cell stays empty and check_text is not read, so both may be null. The Start
  // button is in column 4 either way and stays in line with the other rows.
  if (check_name) {
    GtkWidget* check = gtk_check_button_new_with_label(check_text);
    hook(w, check, check_name);
    attach_label(table, check, 3, row);
  }
  // Built and connected by hand, because pack_button can only place a button in a box, not in a
  // table cell.
  GtkWidget* button = image_button(w, button_name, "gtk-apply", "Start");
  attach_label(table, button, 4, row);
  on_clicked(button, handler);
}

// A vertical box of radio buttons in one group, the first one active.
GtkWidget* radio_group(GtkWidget* w, const char* box_name, const char* const names[],
                       const char* const texts[], int n) {
  // Both arrays need at least n entries in matching order; their lengths are not checked.
  GtkWidget* box = gtk_vbox_new(FALSE, 0);
  hook(w, box, box_name);
  GSList* group = nullptr;
  GtkWidget* first = nullptr;
  for (int i = 0; i < n; i++) {
    GtkWidget* r = gtk_radio_button_new_with_label(group, texts[i]);
    // Each new button changes the head of the group's list, so it is fetched again before the next
    // one joins.
    group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(r));
    hook(w, r, names[i]);
    pack(box, r, false, false, 0);
    if (i == 0) first = r;
  }
  // With n = 0 there is no first button, and an empty box is returned.
  if (first) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(first), TRUE);
  return box;
}

}  // namespace

// Four blocks below each other: the table of analyses, the additional output format, the report
// line and the window switching. Each analysis has its own row, path and Start button, so they can
// be started independently.
GtkWidget* create_window_Analyse(void) {
  GtkWidget* w = new_window("window_Analyse");

  GtkWidget* vbox9 = gtk_vbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(w), vbox9);
  hook(w, vbox9, "vbox9");

  GtkWidget* vbox10 = hook(w, gtk_vbox_new(FALSE, 0), "vbox10");
  pack(vbox9, vbox10, false, false, 5);
  pack_label(w, vbox10, "label_Analyse", "Analyse", 0);

  // Six rows, one per analysis, by five columns: quantity, caption, path, option and Start button.
  GtkWidget* table15 = hook(w, gtk_table_new(6, 5, FALSE), "table15");
  gtk_container_set_border_width(GTK_CONTAINER(table15), 10);
  gtk_table_set_row_spacings(GTK_TABLE(table15), 2);
  gtk_table_set_col_spacings(GTK_TABLE(table15), 5);
  pack(vbox10, table15, false, false, 0);

  // The rows follow the order of export_radio_names, so table and radio buttons list the analyses
  // alike.
  analysis_row(w, table15, 0, "label_Mittelwerte", "Mittlere Punktgeschwindigkeiten",
               "entry_Pfad_Mittelwerte", nullptr, nullptr, "button_Mittelwerte",
               G_CALLBACK(on_button_Mittelwerte_clicked));
  analysis_row(w, table15, 1, "label_Fluktuation", "Turbulenzintensität (v_r.m.s.)",
               "entry_Pfad_Standardabweichung", nullptr, nullptr, "button_Standardabweichung",
               G_CALLBACK(on_button_Standardabweichung_clicked));
  // This row and the one for the stresses in xyz are the only ones with a check button for an
  // extra result.
  analysis_row(w, table15, 2, "label_Zeitmassstab", "Integraler Zeitmaßstab",
               "entry_Pfad_Zeitmassstab", "checkbutton_Autokorrel",
               "Autokorrelationskoeffizienten", "button_Zeitmassstab",
               G_CALLBACK(on_button_Zeitmassstab_clicked));
  // The names within a row do not share one stem: here the entry ends in Laengenskale and the
  // button in Laengenmassstab. A lookup has to use the exact spelling given in this table.
  analysis_row(w, table15, 3, "label_Laengenmassstab", "Makroturb. Längenmaßstab",
               "entry_Pfad_Laengenskale", nullptr, nullptr, "button_Laengenmassstab",
               G_CALLBACK(on_button_Laengenmassstab_clicked));
  analysis_row(w, table15, 4, "label_Schubspannung", "Schubspannungsverteilung (xyz)",
               "entry_Pfad_Schubspannung", "checkbutton_Tensor", "Spannungstensor",
               "button_Schubspannung", G_CALLBACK(on_button_Schubspannung_clicked));
  analysis_row(w, table15, 5, "label_Schubspannungortho", "Schubspannungsverteilung (xr)",
               "entry_Pfad_Schubspannungortho", nullptr, nullptr, "button_Schubspannungortho",
               G_CALLBACK(on_button_Schubspannungortho_clicked));

  // Additional output format: contour geometry of one analysis result.
  GtkWidget* vbox11 = hook(w, gtk_vbox_new(FALSE, 10), "vbox11");
  gtk_container_set_border_width(GTK_CONTAINER(vbox11), 5);
  pack(vbox9, vbox11, false, false, 5);
  pack_label(w, vbox11, "label_Ausgabe", "Zusätzliches Ausgabeformat", 0);
  GtkWidget* hbox33 = hook(w, gtk_hbox_new(FALSE, 0), "hbox33");
  pack(vbox11, hbox33, true, true, 0);

  // Text i labels the button named export_radio_names[i], so both lists must be changed together
  // and hold NEXPORTS entries.
  static const char* const a_texts[] = {
      "Mittlere Punktgeschwindigkeiten", "Turbulenzintensität (v r.m.s.)",
      "Integraler Zeitmassstab",         "Makroturb. Längenmaßstab",
      "Schubspannungsverteilung (xyz)",  "Schubspannungsverteilung (xr)"};
  // Each call of radio_group opens a group of its own, so one analysis and one form of heights are
  // chosen independently of each other.
  pack(hbox33, radio_group(w, "vbox15", export_radio_names, a_texts, NEXPORTS), true, true, 0);

  static const char* const b_names[] = {"radiobutton_relativ", "radiobutton_absolut",
                                        "radiobutton_absrel"};
  static const char* const b_texts[] = {"Relative Höhen und Breiten",
                                        "Absolute Höhen (m HN) und lokale Breiten",
                                        "Relative und absolute Darstellung"};
  // The 3 has to match the number of entries in b_names and b_texts.
  pack(hbox33, radio_group(w, "vbox13", b_names, b_texts, 3), true, true, 0);

  GtkWidget* surfer = pack_button(w, hbox33, "button_Surfergeometrie", "gtk-apply", "Start",
                                  G_CALLBACK(on_button_Surfergeometrie_clicked), false);
  // The border lies around the button itself and keeps it clear of the radio buttons beside it.
  gtk_container_set_border_width(GTK_CONTAINER(surfer), 5);

  // Report of the whole campaign.
  GtkWidget* hbox_Bericht = hook(w, gtk_hbox_new(FALSE, 10), "hbox_Bericht");
  gtk_container_set_border_width(GTK_CONTAINER(hbox_Bericht), 5);
  pack(vbox9, hbox_Bericht, false, false, 5);
  pack(hbox_Bericht, table_label(w, "label_Bericht", "Kampagnenbericht:"), false, false, 5);
  // Expands and fills, so it takes the width left over and pushes the report button to the right
  // edge, while its text stays left-aligned next to the caption.
  pack(hbox_Bericht, table_label(w, "label_Bericht_Pfad", ""), true, true, 0);
  pack_button(w, hbox_Bericht, "button_Bericht", "gtk-apply", "Bericht",
              G_CALLBACK(on_button_Bericht_clicked), false);

  // Window switching.
  GtkWidget* hbox24 = hook(w, gtk_hbox_new(TRUE, 15), "hbox24");
  gtk_container_set_border_width(GTK_CONTAINER(hbox24), 10);
  pack(vbox9, hbox24, false, false, 0);
  pack_button(w, hbox24, "button_Basis", "gtk-media-play", "Basis",
              G_CALLBACK(on_button_Basis_clicked), true);
  pack_button(w, hbox24, "button_Daten", "gtk-media-play", "Daten",
              G_CALLBACK(on_button_Daten_clicked), true);
  pack(hbox24, quit_button(w), true, true, 0);

  gtk_widget_show_all(vbox9);
  return w;
}

// Built without new_window, since its closing is handled differently. It has a title line, a line
// for the campaign, the progress bar, a line of text and the cancel button.
GtkWidget* create_window_Fortschritt(void) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), FRONTEND_TITLE);
  // While a modal window is shown, the other windows of the program take no input, so no second
  // action can be started from them during the run.
  gtk_window_set_modal(GTK_WINDOW(w), TRUE);
  // Only the width is given; -1 leaves the height to the contents.
  gtk_window_set_default_size(GTK_WINDOW(w), 460, -1);
  gtk_container_set_border_width(GTK_CONTAINER(w), 10);
  GLADE_HOOKUP_OBJECT_NO_REF(w, w, "window_Fortschritt");
  // Closing the window cancels the run, like the button.
  g_signal_connect(G_OBJECT(w), "delete_event", G_CALLBACK(on_window_Fortschritt_delete_event),
                   nullptr);

  GtkWidget* vbox = hook(w, gtk_vbox_new(FALSE, 8), "vbox_Fortschritt");
  gtk_container_add(GTK_CONTAINER(w), vbox);
  pack(vbox, table_label(w, "label_Fortschritt_Titel", "Alle Punkte der Kampagne werden despikt:"),
       false, false, 0);
  // This label, the bar and the text line below it start empty and are reached through their
  // registered names, as only the window is returned.
  pack(vbox, table_label(w, "label_Fortschritt_Kampagne", ""), false, false, 0);
  pack(vbox, hook(w, gtk_progress_bar_new(), "progressbar_Despiken"), false, false, 0);
  pack(vbox, table_label(w, "label_Fortschritt", ""), false, false, 0);
  GtkWidget* row = hook(w, gtk_hbox_new(FALSE, 0), "hbox_Fortschritt");
  pack(vbox, row, false, false, 0);
  // Made with image_button because pack_button packs from the start of the box; pack_end puts the
  // button at the right edge.
  GtkWidget* cancel = image_button(w, "button_Abbrechen", "gtk-cancel", "Abbrechen");
  gtk_box_pack_end(GTK_BOX(row), cancel, FALSE, FALSE, 0);
  on_clicked(cancel, G_CALLBACK(on_button_Abbrechen_clicked));

  // As with the main windows, the caller still has to show the window itself, after filling in its
  // texts if they are to be there from the start.
  gtk_widget_show_all(vbox);
  return w;
}
