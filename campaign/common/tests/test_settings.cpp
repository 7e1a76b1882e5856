// Settings: environment wins over the key file, which wins over the defaults.
#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings.hpp"
#include "testing/temp_dir.hpp"

namespace {

const char* kVars[] = {"CAMPAIGN_MEASUREMENT_ROOT", "CAMPAIGN_EVALUATION_ROOT", "CAMPAIGN_TOOL_DIR",
                       "CAMPAIGN_ANALYSIS_DIR", "CAMPAIGN_TEMP_DIR", "CAMPAIGN_PIXMAP_DIR"};

// The folders of the test outlive each test: GLib keeps the home of the first one for the rest
// of the program.  They are removed when the program ends.
struct Env {
  std::string dir = testsupport::program_temp_dir("settings");
  Env() {
    for (const char* v : kVars) unsetenv(v);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    setenv("HOME", (dir + "/home").c_str(), 1);
  }
  void write_ini(const std::string& text) {
    g_mkdir_with_parents((dir + "/campaign").c_str(), 0700);
    FILE* f = fopen((dir + "/campaign/settings.ini").c_str(), "w");
    fputs(text.c_str(), f);
    fclose(f);
  }
};

TEST(Settings, DefaultsKeyFileAndEnvironmentInOrder) {
  Env env;
  CampaignSettings d = load_campaign_settings("/nowhere/morv");
  // g_get_home_dir caches HOME on first use; the defaults sit under whatever home GLib uses.
  std::string home = g_get_home_dir();
  EXPECT_EQ(d.measurement_root, home + "/Projekte/Messungen/");
  EXPECT_EQ(d.evaluation_root, home + "/Projekte/");
  EXPECT_EQ(d.temp_dir, home + "/temp");
  EXPECT_EQ(d.tool_dir, program_directory(nullptr));
  EXPECT_EQ(d.analysis_dir, d.tool_dir);
  // The default finds the siblings of the running program: this test program lies there too.
  EXPECT_TRUE(g_file_test((d.tool_dir + "/test_settings").c_str(), G_FILE_TEST_IS_EXECUTABLE))
      << d.tool_dir;

  env.write_ini("[paths]\nmeasurement_root=/data/mess/\ntool_dir=/opt/kit/bin\ntemp_dir=/var/tmp/x\n");
  CampaignSettings k = load_campaign_settings(nullptr);
  EXPECT_EQ(k.measurement_root, "/data/mess/");
  EXPECT_EQ(k.tool_dir, "/opt/kit/bin");
  EXPECT_EQ(k.temp_dir, "/var/tmp/x");
  EXPECT_EQ(k.evaluation_root, home + "/Projekte/");

  setenv("CAMPAIGN_TOOL_DIR", "/env/tools dir", 1);
  setenv("CAMPAIGN_ANALYSIS_DIR", "/env/ana", 1);
  CampaignSettings e = load_campaign_settings(nullptr);
  EXPECT_EQ(e.tool_dir, "/env/tools dir");
  EXPECT_EQ(e.analysis_dir, "/env/ana");
  EXPECT_EQ(e.measurement_root, "/data/mess/");
  for (const char* v : kVars) unsetenv(v);
}

TEST(Settings, PixmapFolderDefaultsToTheTreeOfTheRunningProgram) {
  Env env;
  // Installed and build trees alike hold bin/ and share/kavo-toolkit/pixmaps/ side by side.
  CampaignSettings d = load_campaign_settings(nullptr);
  EXPECT_EQ(d.pixmap_dir, program_directory(nullptr) + "/../share/kavo-toolkit/pixmaps");
  for (const char* icon : {"MORV/morv.svg", "morv2/morv2.svg", "Nivello/nivello.svg"})
    EXPECT_TRUE(g_file_test((d.pixmap_dir + "/" + icon).c_str(), G_FILE_TEST_IS_REGULAR))
        << d.pixmap_dir << "/" << icon;

  env.write_ini("[paths]\npixmap_dir=/opt/kit/pixmaps\n");
  EXPECT_EQ(load_campaign_settings(nullptr).pixmap_dir, "/opt/kit/pixmaps");
  setenv("CAMPAIGN_PIXMAP_DIR", "/env/pix", 1);
  EXPECT_EQ(load_campaign_settings(nullptr).pixmap_dir, "/env/pix");
  for (const char* v : kVars) unsetenv(v);
}

TEST(Settings, KeyFileUnderDotConfigWithoutXdgAndEmptyValuesCountAsUnset) {
  Env env;
  // Without XDG_CONFIG_HOME the key file is ~/.config/campaign/settings.ini, where ~ is the home
  // GLib uses (a folder of this test, see above).
  std::string home = g_get_home_dir();
  ASSERT_EQ(home.rfind(testsupport::temp_root() + "/settings", 0), 0u) << home;
  setenv("XDG_CONFIG_HOME", "", 1);
  ASSERT_EQ(g_mkdir_with_parents((home + "/.config/campaign").c_str(), 0700), 0);
  FILE* f = fopen((home + "/.config/campaign/settings.ini").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("[paths]\nmeasurement_root=/dot/config/mess/\nevaluation_root=\ntool_dir=/dot/tools\n", f);
  fclose(f);
  setenv("CAMPAIGN_TOOL_DIR", "", 1);  // set but empty: the key file still decides

  CampaignSettings s = load_campaign_settings(nullptr);
  EXPECT_EQ(s.measurement_root, "/dot/config/mess/");
  EXPECT_EQ(s.evaluation_root, home + "/Projekte/");  // empty key: the default
  EXPECT_EQ(s.tool_dir, "/dot/tools");
  EXPECT_EQ(s.analysis_dir, program_directory(nullptr));
  for (const char* v : kVars) unsetenv(v);
}

}  // namespace
