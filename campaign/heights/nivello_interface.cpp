// The height correction window: one row of three entries (lamella number, point number, height)
// per point file of the table, in a scrolled list with the save button.
#include "nivello_interface.hpp"

#include "nivello_callbacks.hpp"
#include "support.hpp"

// Builds the window top down, with the captions in a fixed head, the cells in a scrolled table and
// the save button below. The window and its save handler work on the caller's table by pointer, so
// the table must outlive the window, and its rows must keep their number and order until saving.
// The saved flag and failure count are left as the caller set them.
GtkWidget* create_window_Nivello(NivelloTable* table) {
  guint rows = static_cast<guint>(table->rows.size());

  GtkWidget* window_Nivello = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_Nivello), "Korrektur");
  gtk_window_set_default_size(GTK_WINDOW(window_Nivello), 460, 480);

  GtkWidget* vbox1 = gtk_vbox_new(FALSE, 2);
  gtk_widget_show(vbox1);
  gtk_container_add(GTK_CONTAINER(window_Nivello), vbox1);

  GtkWidget* vbox2 = gtk_vbox_new(FALSE, 0);
  gtk_widget_show(vbox2);
  gtk_box_pack_start(GTK_BOX(vbox1), vbox2, FALSE, FALSE, 0);

  GtkWidget* label_Hoehenkontrolle = gtk_label_new("Korrekturtabelle der Höhenangaben");
  gtk_widget_show(label_Hoehenkontrolle);
  gtk_box_pack_start(GTK_BOX(vbox2), label_Hoehenkontrolle, FALSE, FALSE, 5);

  // Homogeneous packing gives the three captions equal widths. They sit outside the scrolled
  // window and so stay in view while the rows scroll.
  GtkWidget* hbox1 = gtk_hbox_new(TRUE, 0);
  gtk_widget_show(hbox1);
  gtk_box_pack_start(GTK_BOX(vbox2), hbox1, TRUE, TRUE, 4);

  GtkWidget* label_Lamlle = gtk_label_new("Lamelle");
  gtk_widget_show(label_Lamlle);
  gtk_box_pack_start(GTK_BOX(hbox1), label_Lamlle, FALSE, FALSE, 0);

  GtkWidget* label_Punkt = gtk_label_new("Punktnummer");
  gtk_widget_show(label_Punkt);
  gtk_box_pack_start(GTK_BOX(hbox1), label_Punkt, FALSE, FALSE, 0);

  GtkWidget* label_Hoehe = gtk_label_new("Höhe über Sohle \n         [cm]");
  gtk_widget_show(label_Hoehe);
  gtk_box_pack_start(GTK_BOX(hbox1), label_Hoehe, FALSE, FALSE, 0);

  GtkWidget* scrolledwindow1 = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_show(scrolledwindow1);
  gtk_box_pack_start(GTK_BOX(vbox1), scrolledwindow1, TRUE, TRUE, 0);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolledwindow1), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);

  // A GtkTable cannot scroll by itself; the viewport supplies the scrolling.
  GtkWidget* viewport1 = gtk_viewport_new(nullptr, nullptr);
  gtk_widget_show(viewport1);
  gtk_container_add(GTK_CONTAINER(scrolledwindow1), viewport1);

  // A table needs at least one row; an empty campaign gets an empty one-row table.
  GtkWidget* table1 = gtk_table_new(rows > 0 ? rows : 1, 3, FALSE);
  gtk_widget_show(table1);
  gtk_container_add(GTK_CONTAINER(viewport1), table1);
  gtk_widget_set_size_request(table1, 415, -1);
  gtk_table_set_row_spacings(GTK_TABLE(table1), 5);
  gtk_table_set_col_spacings(GTK_TABLE(table1), 5);

  // The loop below only appends, so entries left from an earlier window would shift the pairing of
  // heights with rows.
  table->height_entries.clear();
  table->cell_entries.clear();
  // Counting from 1 makes r the lower edge of the table row and r - 1 both its upper edge and the
  // index into rows: r = 2 shows rows[1] between edges 1 and 2. With no rows the loop does not
  // run.
  for (guint r = 1; r <= rows; r++) {
    RowCells cells;
    format_row_cells(table->rows[r - 1], &cells);
    // These pointers refer to the buffers in cells and hold for this pass only; the entry keeps
    // its own copy of the text.
    const char* texts[3] = {cells.lamella, cells.point, cells.height};
    for (guint c = 0; c < 3; c++) {
      GtkWidget* entry = gtk_entry_new();
      gtk_widget_show(entry);
      gtk_table_attach(GTK_TABLE(table1), entry, c, c + 1, r - 1, r,
                       static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL),
                       static_cast<GtkAttachOptions>(0), 0, 0);
      gtk_entry_set_text(GTK_ENTRY(entry), texts[c]);
      table->cell_entries.push_back(entry);
      // One push per row keeps height_entries[i] beside rows[i], the pairing that saving relies
      // on.
      if (c == 2) table->height_entries.push_back(entry);
    }
  }

  GtkWidget* button_Eingabe = gtk_button_new_from_stock("gtk-save");
  gtk_widget_show(button_Eingabe);
  gtk_box_pack_start(GTK_BOX(vbox1), button_Eingabe, FALSE, FALSE, 0);
  gtk_widget_set_size_request(button_Eingabe, 50, -1);
  gtk_container_set_border_width(GTK_CONTAINER(button_Eingabe), 5);

  g_signal_connect(G_OBJECT(button_Eingabe), "clicked", G_CALLBACK(on_button_Eingabe_clicked),
                   nullptr);
  g_signal_connect(G_OBJECT(window_Nivello), "delete-event",
                   G_CALLBACK(on_window_Nivello_delete_event), nullptr);

  // The save handler fetches the table under this same key, because its signal passes no user
  // data.
  g_object_set_data(G_OBJECT(window_Nivello), "nivello_table", table);
  // The save handler finds the window from the button by this name.
  GLADE_HOOKUP_OBJECT_NO_REF(window_Nivello, window_Nivello, "window_Nivello");
  GLADE_HOOKUP_OBJECT(window_Nivello, vbox1, "vbox1");
  GLADE_HOOKUP_OBJECT(window_Nivello, vbox2, "vbox2");
  GLADE_HOOKUP_OBJECT(window_Nivello, label_Hoehenkontrolle, "label_Hoehenkontrolle");
  GLADE_HOOKUP_OBJECT(window_Nivello, hbox1, "hbox1");
  GLADE_HOOKUP_OBJECT(window_Nivello, label_Lamlle, "label_Lamlle");
  GLADE_HOOKUP_OBJECT(window_Nivello, label_Punkt, "label_Punkt");
  GLADE_HOOKUP_OBJECT(window_Nivello, label_Hoehe, "label_Hoehe");
  GLADE_HOOKUP_OBJECT(window_Nivello, scrolledwindow1, "scrolledwindow1");
  GLADE_HOOKUP_OBJECT(window_Nivello, viewport1, "viewport1");
  GLADE_HOOKUP_OBJECT(window_Nivello, table1, "table1");
  GLADE_HOOKUP_OBJECT(window_Nivello, button_Eingabe, "button_Eingabe");
  return window_Nivello;
}
