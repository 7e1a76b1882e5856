// Paths of the campaign programs: the folder of the running program, and each setting taken
// from the environment, then the key file settings.ini, then its default.
#include "settings.hpp"

#include <glib.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

// The pixmap folder relative to the program folder; the build derives it from the install
// directories.
#ifndef KAVO_PIXMAP_RELDIR
#error "KAVO_PIXMAP_RELDIR must be defined by the build"
#endif

std::string program_directory(const char* argv0) {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  std::string exe;
  if (n > 0) {
    exe.assign(buf.data(), static_cast<size_t>(n));
  } else if (argv0 && argv0[0]) {
    exe = argv0;
  }
  if (exe.empty()) return ".";
  gchar* dir = g_path_get_dirname(exe.c_str());
  std::string out(dir);
  g_free(dir);
  return out;
}

static std::string home_dir() {
  const char* h = g_get_home_dir();
  return h ? std::string(h) : std::string(".");
}

// One setting: environment, then key file, then default.
static std::string pick(GKeyFile* kf, const char* env, const char* key, const std::string& def) {
  const char* e = std::getenv(env);
  if (e && e[0]) return e;
  if (kf) {
    gchar* v = g_key_file_get_string(kf, "paths", key, nullptr);
    if (v) {
      std::string s(v);
      g_free(v);
      if (!s.empty()) return s;
    }
  }
  return def;
}

CampaignSettings load_campaign_settings(const char* argv0) {
  std::string cfg;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0])
    cfg = std::string(xdg) + "/campaign/settings.ini";
  else
    cfg = home_dir() + "/.config/campaign/settings.ini";

  GKeyFile* kf = g_key_file_new();
  if (!g_key_file_load_from_file(kf, cfg.c_str(), G_KEY_FILE_NONE, nullptr)) {
    g_key_file_free(kf);
    kf = nullptr;
  }
  std::string home = home_dir();
  std::string progdir = program_directory(argv0);
  CampaignSettings s;
  s.measurement_root = pick(kf, "CAMPAIGN_MEASUREMENT_ROOT", "measurement_root", home + "/Projekte/Messungen/");
  s.evaluation_root = pick(kf, "CAMPAIGN_EVALUATION_ROOT", "evaluation_root", home + "/Projekte/");
  s.tool_dir = pick(kf, "CAMPAIGN_TOOL_DIR", "tool_dir", progdir);
  s.analysis_dir = pick(kf, "CAMPAIGN_ANALYSIS_DIR", "analysis_dir", progdir);
  s.temp_dir = pick(kf, "CAMPAIGN_TEMP_DIR", "temp_dir", home + "/temp");
  s.pixmap_dir = pick(kf, "CAMPAIGN_PIXMAP_DIR", "pixmap_dir", progdir + "/" KAVO_PIXMAP_RELDIR);
  if (kf) g_key_file_free(kf);
  return s;
}
