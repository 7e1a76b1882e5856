// Window support shared by every windowed campaign program: a registry of named widgets kept as
// object data on the top-level window, and a search path for image files.
#pragma once

#include <gtk/gtk.h>

// Registers `widget` on `window` under `name`, holding a reference released with the window.
// The window itself is registered on itself under its own name.
#define GLADE_HOOKUP_OBJECT(component, widget, name)                                        \
  g_object_set_data_full(G_OBJECT(component), name, g_object_ref(widget),                   \
                         (GDestroyNotify)g_object_unref)
#define GLADE_HOOKUP_OBJECT_NO_REF(component, widget, name)                                 \
  g_object_set_data(G_OBJECT(component), name, widget)

// The widget registered under `widget_name` on the top-level window of `widget`; NULL and the
// warning "Widget not found: <name>" when there is none.
GtkWidget* lookup_widget(GtkWidget* widget, const gchar* widget_name);

// Puts a copy of `directory` at the front of the pixmap search path.
void add_pixmap_directory(const gchar* directory);

// The first existing "<dir>/<filename>" along the search path (newly allocated, g_free it),
// or NULL.
gchar* find_pixmap_file(const gchar* filename);

// An image widget showing `filename` (found on the search path); an empty image widget when the
// name is empty or not found (warning "Couldn't find pixmap file: <name>" in the latter case).
GtkWidget* create_pixmap(GtkWidget* widget, const gchar* filename);

// A pixel buffer loaded from `filename`; NULL when empty, not found or not loadable.
GdkPixbuf* create_pixbuf(const gchar* filename);

// Sets `description` on every action named `action_name` of `action`.
void glade_set_atk_action_description(AtkAction* action, const gchar* action_name,
                                      const gchar* description);

// Forgets the search path (tests).
void clear_pixmap_directories(void);
