// The height correction window.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "nivello_table.hpp"

// The table shown by window_Nivello and the entries of its cells; stored on the window under
// "nivello_table".
struct NivelloTable {
  std::vector<PointRow> rows;
  std::vector<GtkWidget*> height_entries;  // column 2 of each row (the only one read back)
  std::vector<GtkWidget*> cell_entries;    // all cells, row by row, columns 0, 1, 2
  bool saved;
  int save_failures;
};

// Builds window_Nivello (title "Korrektur", not shown) with one row of three entries per row of
// `table`, and fills the entry lists of `table`.
GtkWidget* create_window_Nivello(NivelloTable* table);
