// Widget registry and pixmap search path of the window support module.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <functional>
#include <vector>

#include "support.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

namespace {

void touch(const std::string& path) { ASSERT_TRUE(testsupport::write_file(path, "")); }

// A window holding a box with one entry, as a window constructor registers them: the window on
// itself under `window_name`, the entry under `entry_name` (the box is not registered).
struct EntryWindow {
  GtkWidget* window;
  GtkWidget* box;
  GtkWidget* entry;
};

EntryWindow entry_window(const char* window_name, const char* entry_name) {
  EntryWindow e;
  e.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  e.box = gtk_vbox_new(FALSE, 0);
  e.entry = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(e.window), e.box);
  gtk_box_pack_start(GTK_BOX(e.box), e.entry, FALSE, FALSE, 0);
  GLADE_HOOKUP_OBJECT_NO_REF(e.window, e.window, window_name);
  GLADE_HOOKUP_OBJECT(e.window, e.entry, entry_name);
  return e;
}

TEST(Support, LookupFindsOnlyWidgetsOfItsOwnWindow) {
  EntryWindow a = entry_window("window_A", "entry_A");
  GtkWidget* w1 = a.window;
  GtkWidget* box1 = a.box;
  GtkWidget* entry1 = a.entry;

  GtkWidget* w2 = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* entry2 = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(w2), entry2);
  GLADE_HOOKUP_OBJECT(w2, entry2, "entry_B");

  EXPECT_EQ(lookup_widget(entry1, "entry_A"), entry1);
  EXPECT_EQ(lookup_widget(box1, "window_A"), w1);
  EXPECT_EQ(lookup_widget(entry2, "entry_B"), entry2);
  EXPECT_EQ(lookup_widget(entry2, "entry_A"), nullptr);  // registered only on the other window
  EXPECT_EQ(lookup_widget(entry1, "entry_B"), nullptr);

  // A detached widget that names its parent under "GladeParentKey" reaches that window.
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  g_object_set_data(G_OBJECT(menu), "GladeParentKey", w1);
  EXPECT_EQ(lookup_widget(menu, "entry_A"), entry1);
  g_object_unref(menu);

  gtk_widget_destroy(w1);
  gtk_widget_destroy(w2);
}

TEST(Support, DirectoryAddedLastIsSearchedFirst) {
  clear_pixmap_directories();
  testsupport::TempDir a_dir("pixA.");
  std::string a = a_dir.path();
  testsupport::TempDir b_dir("pixB.");
  std::string b = b_dir.path();
  touch(a + "/both.png");
  touch(b + "/both.png");
  touch(a + "/only_a.png");
  add_pixmap_directory(a.c_str());
  add_pixmap_directory(b.c_str());

  gchar* both = find_pixmap_file("both.png");
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(std::string(both), b + "/both.png");
  g_free(both);
  gchar* only = find_pixmap_file("only_a.png");
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(std::string(only), a + "/only_a.png");
  g_free(only);
  EXPECT_EQ(find_pixmap_file("none.png"), nullptr);

  // Empty or missing names give an empty image / no pixbuf; an unloadable file gives no pixbuf.
  GtkWidget* img = create_pixmap(nullptr, "");
  EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(img)), GTK_IMAGE_EMPTY);
  g_object_ref_sink(img);
  g_object_unref(img);
  EXPECT_EQ(create_pixbuf(""), nullptr);
  EXPECT_EQ(create_pixbuf("both.png"), nullptr);  // empty file: not loadable
  clear_pixmap_directories();
}

// Messages of the module, captured from the toolkit's log at warning level.
struct LoggedWarnings {
  std::vector<std::string> texts;
  guint handler = 0;
  LoggedWarnings() {
    handler = g_log_set_handler(
        nullptr, GLogLevelFlags(G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
          static_cast<LoggedWarnings*>(data)->texts.push_back(message);
        },
        this);
  }
  ~LoggedWarnings() { g_log_remove_handler(nullptr, handler); }
};

// What `f` writes on the standard error stream.
template <typename F>
std::string stderr_of(F f) {
  fflush(stderr);
  int saved = dup(2);
  FILE* tmp = tmpfile();
  dup2(fileno(tmp), 2);
  f();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string out;
  rewind(tmp);
  int c;
  while ((c = fgetc(tmp)) != EOF) out.push_back(static_cast<char>(c));
  fclose(tmp);
  return out;
}

// An accessible object with four actions, two of them named "click" and one without a name
// (atk_action_get_name gives NULL for it).
struct FakeAction { GObject parent; };
struct FakeActionClass { GObjectClass parent_class; };
const char* const fake_names[] = {"click", "press", nullptr, "click"};
std::string fake_descriptions[4];

void fake_action_iface_init(gpointer g_iface, gpointer) {
  AtkActionIface* iface = static_cast<AtkActionIface*>(g_iface);
  iface->get_n_actions = [](AtkAction*) -> gint { return 4; };
  iface->get_name = [](AtkAction*, gint i) -> const gchar* { return fake_names[i]; };
  iface->get_description = [](AtkAction*, gint i) -> const gchar* {
    return fake_descriptions[i].c_str();
  };
  iface->set_description = [](AtkAction*, gint i, const gchar* d) -> gboolean {
    fake_descriptions[i] = d;
    return TRUE;
  };
}

GType fake_action_get_type() {
  static GType type = 0;
  if (!type) {
    type = g_type_register_static_simple(G_TYPE_OBJECT, "FakeAction", sizeof(FakeActionClass),
                                         nullptr, sizeof(FakeAction), nullptr, GTypeFlags(0));
    const GInterfaceInfo info = {fake_action_iface_init, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_ACTION, &info);
  }
  return type;
}

TEST(Support, LookupFromAPopupMenuGoesThroughItsAttachWidget) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* button = gtk_button_new();
  gtk_container_add(GTK_CONTAINER(w), button);
  GLADE_HOOKUP_OBJECT_NO_REF(w, w, "window_M");
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_attach_to_widget(GTK_MENU(menu), button, nullptr);
  GtkWidget* item = gtk_menu_item_new_with_label("x");
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  GLADE_HOOKUP_OBJECT(w, item, "item_X");
  // The item's container parent is the menu, whose own parent is the menu's toplevel popup; the
  // window is reached only through the attach widget.
  EXPECT_EQ(lookup_widget(item, "window_M"), w);
  EXPECT_EQ(lookup_widget(menu, "item_X"), item);
  gtk_widget_destroy(w);
}

TEST(Support, RegistryHoldsWidgetsUntilTheWindowIsDestroyed) {
  EntryWindow r = entry_window("window_R", "entry_R");
  GtkWidget* w = r.window;
  GtkWidget* box = r.box;
  GtkWidget* entry = r.entry;
  GLADE_HOOKUP_OBJECT(w, box, "box_R");
  gpointer entry_alive = entry;
  gpointer window_alive = w;
  g_object_add_weak_pointer(G_OBJECT(entry), &entry_alive);
  g_object_add_weak_pointer(G_OBJECT(w), &window_alive);

  // Taken out of its box the entry lives on through the registry alone.
  gtk_container_remove(GTK_CONTAINER(box), entry);
  ASSERT_NE(entry_alive, nullptr);
  EXPECT_EQ(lookup_widget(w, "entry_R"), entry);

  // Destroying the window releases the window itself and every reference it held.
  gtk_widget_destroy(w);
  while (gtk_events_pending()) gtk_main_iteration();
  EXPECT_EQ(window_alive, nullptr);
  EXPECT_EQ(entry_alive, nullptr);
}

TEST(Support, MissingWidgetOrPixmapIsAWarningNamingIt) {
  clear_pixmap_directories();
  testsupport::TempDir pixmaps("pixW.");
  std::string dir = pixmaps.path();
  touch(dir + "/broken.png");  // exists, but is no image
  add_pixmap_directory(dir.c_str());
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);

  struct Case { const char* what; std::function<void()> call; const char* warning; };
  const Case cases[] = {
      {"lookup", [w] { EXPECT_EQ(lookup_widget(w, "entry_Gibtsnicht"), nullptr); },
       "Widget not found: entry_Gibtsnicht"},
      {"pixmap", [] {
         GtkWidget* img = create_pixmap(nullptr, "fehlt.png");
         EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(img)), GTK_IMAGE_EMPTY);
         g_object_ref_sink(img);
         g_object_unref(img);
       },
       "Couldn't find pixmap file: fehlt.png"},
      {"pixbuf", [] { EXPECT_EQ(create_pixbuf("fehlt.xpm"), nullptr); },
       "Couldn't find pixmap file: fehlt.xpm"},
      {"empty pixmap name", [] {
         GtkWidget* img = create_pixmap(nullptr, "");
         g_object_ref_sink(img);
         g_object_unref(img);
       },
       nullptr},
      {"empty pixbuf name", [] { EXPECT_EQ(create_pixbuf(""), nullptr); }, nullptr},
  };
  for (const Case& c : cases) {
    LoggedWarnings log;
    std::string err = stderr_of(c.call);
    if (c.warning)
      EXPECT_EQ(log.texts, std::vector<std::string>{c.warning}) << c.what;
    else
      EXPECT_TRUE(log.texts.empty()) << c.what;
    EXPECT_EQ(err, "") << c.what;
  }

  // A file that is found but cannot be loaded: one line on the standard error stream with the
  // path and the loader's reason, no warning.
  LoggedWarnings log;
  GdkPixbuf* pb = nullptr;
  std::string err = stderr_of([&pb] { pb = create_pixbuf("broken.png"); });
  EXPECT_EQ(pb, nullptr);
  EXPECT_TRUE(log.texts.empty());
  const std::string head = "Failed to load pixbuf file: " + dir + "/broken.png: ";
  ASSERT_GT(err.size(), head.size() + 1) << err;
  EXPECT_EQ(err.substr(0, head.size()), head);
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  gtk_widget_destroy(w);
  clear_pixmap_directories();
}

TEST(Support, FoundPixmapIsShownAndLoaded) {
  clear_pixmap_directories();
  testsupport::TempDir pixmaps("pixF.");
  std::string dir = pixmaps.path();
  GdkPixbuf* src = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2);
  gdk_pixbuf_fill(src, 0x336699ff);
  ASSERT_TRUE(gdk_pixbuf_save(src, (dir + "/logo.png").c_str(), "png", nullptr, nullptr));
  g_object_unref(src);
  add_pixmap_directory(dir.c_str());

  GtkWidget* img = create_pixmap(nullptr, "logo.png");
  g_object_ref_sink(img);
  ASSERT_EQ(gtk_image_get_storage_type(GTK_IMAGE(img)), GTK_IMAGE_PIXBUF);
  GdkPixbuf* shown = gtk_image_get_pixbuf(GTK_IMAGE(img));
  EXPECT_EQ(gdk_pixbuf_get_width(shown), 3);
  EXPECT_EQ(gdk_pixbuf_get_height(shown), 2);
  g_object_unref(img);

  GdkPixbuf* pb = create_pixbuf("logo.png");
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(pb), 3);
  EXPECT_EQ(gdk_pixbuf_get_height(pb), 2);
  const guchar* px = gdk_pixbuf_get_pixels(pb);
  EXPECT_EQ((int(px[0]) << 16) | (int(px[1]) << 8) | px[2], 0x336699);
  g_object_unref(pb);
  clear_pixmap_directories();
}

TEST(Support, ActionDescriptionGoesToEveryActionOfThatNameAndSkipsUnnamedOnes) {
  for (std::string& d : fake_descriptions) d = "alt";
  GObject* obj = G_OBJECT(g_object_new(fake_action_get_type(), nullptr));
  glade_set_atk_action_description(ATK_ACTION(obj), "click", "Startet die Auswertung");
  const char* const expected[] = {"Startet die Auswertung", "alt", "alt",
                                  "Startet die Auswertung"};
  for (int i = 0; i < 4; i++)
    EXPECT_STREQ(atk_action_get_description(ATK_ACTION(obj), i), expected[i]) << i;
  glade_set_atk_action_description(ATK_ACTION(obj), "drag", "nie");  // no such action
  for (int i = 0; i < 4; i++)
    EXPECT_STREQ(atk_action_get_description(ATK_ACTION(obj), i), expected[i]) << i;
  g_object_unref(obj);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) return 77;  // no display: skip
  setlocale(LC_ALL, "C");
  // Warnings of the registry are expected in these tests; keep them from aborting.
  g_log_set_always_fatal(G_LOG_LEVEL_CRITICAL);
  return RUN_ALL_TESTS();
}
