// The window toolkit start in-process under a display: which locale categories it takes from a
// German environment, numbers still written and read with ".", stock buttons in German, and an
// argument of the toolkit's own option syntax that is not acted on.
//   test_window_toolkit MARKER_MODULE
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <dlfcn.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/temp_dir.hpp"
#include "window_toolkit.hpp"

namespace {

const char* const kGerman = "de_DE.UTF-8";
std::string g_module;       // path of the marker module
std::string g_marker;       // the file it leaves when loaded
bool g_german = false;      // the German locale exists on this system
char* g_argv_before[3];     // the program's argument vector as it was before the start
char** g_argv;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(WindowToolkit, LocaleFromTheEnvironmentExceptNumbers) {
  if (!g_german) GTEST_SKIP() << kGerman << " is not installed";
  struct Case {
    int category;
    const char* name;
    const char* want;
  } cases[] = {
      {LC_NUMERIC, "LC_NUMERIC", "C"},       {LC_MESSAGES, "LC_MESSAGES", kGerman},
      {LC_CTYPE, "LC_CTYPE", kGerman},       {LC_TIME, "LC_TIME", kGerman},
      {LC_COLLATE, "LC_COLLATE", kGerman},   {LC_MONETARY, "LC_MONETARY", kGerman},
  };
  for (const Case& c : cases) EXPECT_STREQ(setlocale(c.category, nullptr), c.want) << c.name;
}

TEST(WindowToolkit, NumbersKeepTheDecimalPointUnderAGermanLocale) {
  if (!g_german) GTEST_SKIP() << kGerman << " is not installed";
  char text[64];
  snprintf(text, sizeof text, "%.3lf|%f", 15.5, 2.25);
  EXPECT_STREQ(text, "15.500|2.250000");
  EXPECT_EQ(strtod("2.5", nullptr), 2.5);
  double v = 0;
  EXPECT_EQ(sscanf("1234.5 7", "%lf", &v), 1);
  EXPECT_EQ(v, 1234.5);
  // A number typed into an entry and read back the way the programs read it.
  GtkWidget* entry = gtk_entry_new();
  g_object_ref_sink(entry);
  gtk_entry_set_text(GTK_ENTRY(entry), "17.25");
  EXPECT_EQ(strtod(gtk_entry_get_text(GTK_ENTRY(entry)), nullptr), 17.25);
  g_object_unref(entry);
}

// The stock labels come from the toolkit's message catalogue in the user's language.
TEST(WindowToolkit, StockButtonsSpeakTheUsersLanguage) {
  if (!g_german) GTEST_SKIP() << kGerman << " is not installed";
  struct Case {
    const char* stock;
    const char* label;
  } cases[] = {
      {GTK_STOCK_SAVE, "_Speichern"}, {GTK_STOCK_CANCEL, "_Abbrechen"}, {GTK_STOCK_QUIT, "_Beenden"},
  };
  for (const Case& c : cases) {
    GtkStockItem item;
    ASSERT_TRUE(gtk_stock_lookup(c.stock, &item)) << c.stock;
    EXPECT_STREQ(item.label, c.label) << c.stock;
  }
}

TEST(WindowToolkit, ArgumentsAreNeitherParsedNorChanged) {
  EXPECT_FALSE(exists(g_marker)) << "the toolkit loaded the module named by an argument";
  for (int i = 0; i < 3; i++) EXPECT_EQ(g_argv[i], g_argv_before[i]) << "argv[" << i << "]";
  EXPECT_STREQ(g_get_prgname(), "test_window_toolkit");
  // The module leaves its marker when it is loaded: the check above can see a load.
  void* h = dlopen(g_module.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  EXPECT_TRUE(exists(g_marker));
  dlclose(h);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: test_window_toolkit MARKER_MODULE [gtest options]\n");
    return 2;
  }
  char* module = realpath(argv[1], nullptr);  // the toolkit loads absolute module paths as given
  if (!module) return 1;
  g_module = module;
  free(module);
  testsupport::TempDir marker_dir("window-toolkit.");
  if (!marker_dir.ok()) return 1;
  g_marker = marker_dir.file("marker");
  setenv("KAVO_MARKER_FILE", g_marker.c_str(), 1);
  unsetenv("GTK_MODULES");
  unsetenv("LANGUAGE");
  setenv("LC_ALL", kGerman, 1);
  g_german = newlocale(LC_ALL_MASK, kGerman, static_cast<locale_t>(0)) != static_cast<locale_t>(0);

  // The program's arguments: its name, then an outside argument in the toolkit's own option
  // syntax, as a campaign directory of that name would be.
  static char name[] = "test_window_toolkit";
  std::string option = "--gtk-module=" + g_module;
  static char* program_argv[4] = {name, strdup(option.c_str()), strdup("--sync"), nullptr};
  for (int i = 0; i < 3; i++) g_argv_before[i] = program_argv[i];
  g_argv = program_argv;
  if (!start_window_toolkit(3, program_argv)) return 77;  // no display: skip
  // The tests run in the toolkit's locale; gtest's own options follow the module path.
  argv[1] = argv[0];
  int gargc = argc - 1;
  char** gargv = argv + 1;
  testing::InitGoogleTest(&gargc, gargv);
  return RUN_ALL_TESTS();
}
