// The review despiker's window: a block for the plot files (delete, keep, folder to keep them
// in) and a block for the spikes (another pass, finish, output file), with their handlers.
#include "spiko2_interface.hpp"

#include "support.hpp"

// Builds the window from two blocks of the same layout, one for the plot files and one for the
// spikes, and gives the buttons their meaning only when the handlers are connected. Each path
// entry and save button starts insensitive and is enabled by the block's cancel button. Finally
// the widgets are registered on the window under the names by which the handlers look them up, so
// names here and in the handlers must agree.
static GtkWidget* stock_image_button(const char* stock) {
  GtkWidget* button = gtk_button_new();
  GtkWidget* image = gtk_image_new_from_stock(stock, GTK_ICON_SIZE_BUTTON);
  // Showing a container does not show its children, so the image needs a call of its own.
  gtk_widget_show(image);
  gtk_container_add(GTK_CONTAINER(button), image);
  gtk_widget_show(button);
  return button;
}

static GtkWidget* left_label(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  // Alignment 0.0, 0.5 puts the text at the left edge and vertically in the middle; labels are
  // centred otherwise.
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_widget_show(label);
  return label;
}

static void attach(GtkWidget* table, GtkWidget* child, guint col, guint row, gboolean expand) {
  // In C++ the combined flags are an int, so they must be cast back to the enum type that
  // gtk_table_attach takes.
  GtkAttachOptions x = expand ? GtkAttachOptions(GTK_EXPAND | GTK_FILL) : GTK_FILL;
  gtk_table_attach(GTK_TABLE(table), child, col, col + 1, row, row + 1, x, GtkAttachOptions(0), 0, 0);
}

// One decision block: apply button (row 0), cancel button (row 1), "Speichern unter:", the path
// entry and the save button (row 1).
struct Block {
  // The pointers only serve to connect and register the widgets; the table holds the widgets
  // packed into it.
  GtkWidget *table, *apply, *cancel, *label, *entry, *save;
};

static Block make_block(const char* path) {
  Block b;
  b.table = gtk_table_new(2, 4, FALSE);
  gtk_table_set_row_spacings(GTK_TABLE(b.table), 5);
  gtk_table_set_col_spacings(GTK_TABLE(b.table), 5);
  gtk_widget_show(b.table);
  b.apply = stock_image_button("gtk-apply");
  attach(b.table, b.apply, 0, 0, FALSE);
  b.cancel = stock_image_button("gtk-cancel");
  attach(b.table, b.cancel, 0, 1, FALSE);
  b.label = left_label("Speichern unter:");
  attach(b.table, b.label, 1, 1, FALSE);
  b.entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(b.entry), path);
  gtk_widget_set_sensitive(b.entry, FALSE);
  gtk_widget_show(b.entry);
  // Only the entry's column expands, so a wider window gives the extra width to the path and not
  // to the buttons.
  attach(b.table, b.entry, 2, 1, TRUE);
  b.save = gtk_button_new_from_stock("gtk-save");
  gtk_widget_set_sensitive(b.save, FALSE);
  gtk_widget_show(b.save);
  attach(b.table, b.save, 3, 1, FALSE);
  return b;
}

GtkWidget* create_window_SPIKO(Spiko2State* state, const char* image_dir, const char* probe_path) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "spiko2");

  GtkWidget* vbox1 = gtk_vbox_new(FALSE, 5);
  gtk_container_set_border_width(GTK_CONTAINER(vbox1), 10);
  gtk_widget_show(vbox1);
  gtk_container_add(GTK_CONTAINER(window), vbox1);

  GtkWidget* label_Bilder_loeschen = gtk_label_new("Bilder löschen?");
  gtk_widget_show(label_Bilder_loeschen);
  gtk_box_pack_start(GTK_BOX(vbox1), label_Bilder_loeschen, FALSE, FALSE, 0);
  // In this block apply means delete the plots and cancel means keep them.
  Block images = make_block(image_dir);
  gtk_box_pack_start(GTK_BOX(vbox1), images.table, TRUE, TRUE, 0);

  GtkWidget* label_Spikes_loeschen = gtk_label_new("Spikes löschen?");
  gtk_widget_show(label_Spikes_loeschen);
  gtk_box_pack_start(GTK_BOX(vbox1), label_Spikes_loeschen, FALSE, FALSE, 0);
  Block spikes = make_block(probe_path);
  gtk_box_pack_start(GTK_BOX(vbox1), spikes.table, TRUE, TRUE, 0);

  g_signal_connect(window, "delete_event", G_CALLBACK(on_window_SPIKO_delete_event), state);
  g_signal_connect(images.apply, "clicked", G_CALLBACK(on_button_Bild_loeschen_clicked), state);
  g_signal_connect(images.cancel, "clicked", G_CALLBACK(on_button_Bild_behalten_clicked), state);
  g_signal_connect(images.save, "clicked", G_CALLBACK(on_button_Bild_Speichern_clicked), state);
  g_signal_connect(spikes.apply, "clicked", G_CALLBACK(on_button_Spike_loeschen_clicked), state);
  // Handlers run in the order they were connected, so the decision is recorded before the loop is
  // told to quit.
  g_signal_connect(spikes.apply, "clicked", G_CALLBACK(spiko2_quit_main), state);
  // No quit handler here: this button only opens the path entry and save button, and saving then
  // ends the pass.
  g_signal_connect(spikes.cancel, "clicked", G_CALLBACK(on_button_SPIKO_Ende_clicked), state);
  g_signal_connect(spikes.save, "clicked", G_CALLBACK(on_button_Speichern_Spike_clicked), state);
  g_signal_connect(spikes.save, "clicked", G_CALLBACK(spiko2_quit_main), state);

  // The window is registered on itself without a reference; a counted one would be a cycle that
  // keeps it from being freed.
  GLADE_HOOKUP_OBJECT_NO_REF(window, window, "window_SPIKO");
  GLADE_HOOKUP_OBJECT(window, vbox1, "vbox1");
  GLADE_HOOKUP_OBJECT(window, label_Bilder_loeschen, "label_Bilder_loeschen");
  GLADE_HOOKUP_OBJECT(window, images.table, "table1");
  GLADE_HOOKUP_OBJECT(window, images.apply, "button_Bild_loeschen");
  GLADE_HOOKUP_OBJECT(window, images.cancel, "button_Bild_behalten");
  GLADE_HOOKUP_OBJECT(window, images.label, "label_Bild_speichern");
  GLADE_HOOKUP_OBJECT(window, images.entry, "entry_Bildpfad");
  GLADE_HOOKUP_OBJECT(window, images.save, "button_Bild_Speichern");
  GLADE_HOOKUP_OBJECT(window, label_Spikes_loeschen, "label_Spikes_loeschen");
  GLADE_HOOKUP_OBJECT(window, spikes.table, "table2");
  GLADE_HOOKUP_OBJECT(window, spikes.apply, "button_Spike_loeschen");
  GLADE_HOOKUP_OBJECT(window, spikes.cancel, "button_SPIKO_Ende");
  GLADE_HOOKUP_OBJECT(window, spikes.label, "label_Speicherpfad");
  GLADE_HOOKUP_OBJECT(window, spikes.entry, "entry_Speicherpfad");
  GLADE_HOOKUP_OBJECT(window, spikes.save, "button_Speichern_Spike");
  return window;
}
