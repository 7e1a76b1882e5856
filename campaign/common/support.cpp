// Window support of the campaign programs: finding a named widget on its top-level window, the
// search path of image files and images loaded from it, and the accessible description of a
// widget action.
#include "support.hpp"

#include <cstdio>

// Search path of pixmap directories, newest first.
static GList* pixmaps_directories = nullptr;

GtkWidget* lookup_widget(GtkWidget* widget, const gchar* widget_name) {
  GtkWidget* parent;
  GtkWidget* found_widget;

  for (;;) {
    if (GTK_IS_MENU(widget))
      parent = gtk_menu_get_attach_widget(GTK_MENU(widget));
    else
      parent = widget->parent;
    if (!parent) parent = (GtkWidget*)g_object_get_data(G_OBJECT(widget), "GladeParentKey");
    if (parent == nullptr) break;
    widget = parent;
  }

  found_widget = (GtkWidget*)g_object_get_data(G_OBJECT(widget), widget_name);
  if (!found_widget) g_warning("Widget not found: %s", widget_name);
  return found_widget;
}

void add_pixmap_directory(const gchar* directory) {
  pixmaps_directories = g_list_prepend(pixmaps_directories, g_strdup(directory));
}

void clear_pixmap_directories(void) {
  g_list_free_full(pixmaps_directories, g_free);
  pixmaps_directories = nullptr;
}

gchar* find_pixmap_file(const gchar* filename) {
  for (GList* elem = pixmaps_directories; elem; elem = elem->next) {
    gchar* pathname = g_strdup_printf("%s%s%s", (gchar*)elem->data, G_DIR_SEPARATOR_S, filename);
    if (g_file_test(pathname, G_FILE_TEST_EXISTS)) return pathname;
    g_free(pathname);
  }
  return nullptr;
}

GtkWidget* create_pixmap(GtkWidget* /*widget*/, const gchar* filename) {
  if (!filename || !filename[0]) return gtk_image_new();

  gchar* pathname = find_pixmap_file(filename);
  if (!pathname) {
    g_warning("Couldn't find pixmap file: %s", filename);
    return gtk_image_new();
  }
  GtkWidget* pixmap = gtk_image_new_from_file(pathname);
  g_free(pathname);
  return pixmap;
}

GdkPixbuf* create_pixbuf(const gchar* filename) {
  if (!filename || !filename[0]) return nullptr;

  gchar* pathname = find_pixmap_file(filename);
  if (!pathname) {
    g_warning("Couldn't find pixmap file: %s", filename);
    return nullptr;
  }
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(pathname, &error);
  if (!pixbuf) {
    fprintf(stderr, "Failed to load pixbuf file: %s: %s\n", pathname, error->message);
    g_error_free(error);
  }
  g_free(pathname);
  return pixbuf;
}

void glade_set_atk_action_description(AtkAction* action, const gchar* action_name,
                                      const gchar* description) {
  gint n_actions = atk_action_get_n_actions(action);
  for (gint i = 0; i < n_actions; i++) {
    // An action may have no name (NULL); it matches no name.
    if (g_strcmp0(atk_action_get_name(action, i), action_name) == 0)
      atk_action_set_description(action, i, description);
  }
}
