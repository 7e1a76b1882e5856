// Widget registry and pixmap search path of the window support module.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support.hpp"

namespace {

std::string make_dir(const char* tmpl) {
  char buf[256];
  snprintf(buf, sizeof buf, "%s", tmpl);
  return std::string(g_mkdtemp(buf));
}

void touch(const std::string& path) {
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

TEST(Support, LookupFindsOnlyWidgetsOfItsOwnWindow) {
  GtkWidget* w1 = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box1 = gtk_vbox_new(FALSE, 0);
  GtkWidget* entry1 = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(w1), box1);
  gtk_box_pack_start(GTK_BOX(box1), entry1, FALSE, FALSE, 0);
  GLADE_HOOKUP_OBJECT_NO_REF(w1, w1, "window_A");
  GLADE_HOOKUP_OBJECT(w1, entry1, "entry_A");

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
  std::string a = make_dir("/tmp/pixA.XXXXXX");
  std::string b = make_dir("/tmp/pixB.XXXXXX");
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

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) return 77;  // no display: skip
  setlocale(LC_ALL, "C");
  // Warnings of the registry are expected in these tests; keep them from aborting.
  g_log_set_always_fatal(G_LOG_LEVEL_CRITICAL);
  return RUN_ALL_TESTS();
}
