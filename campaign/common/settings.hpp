// Paths the campaign programs need beyond their command line.
//
// Each setting is taken, first match wins, from
//   1. the environment: CAMPAIGN_MEASUREMENT_ROOT, CAMPAIGN_EVALUATION_ROOT, CAMPAIGN_TOOL_DIR,
//      CAMPAIGN_ANALYSIS_DIR, CAMPAIGN_TEMP_DIR, CAMPAIGN_PIXMAP_DIR;
//   2. the key file $XDG_CONFIG_HOME/campaign/settings.ini (default ~/.config/campaign/settings.ini),
//      group [paths], keys measurement_root, evaluation_root, tool_dir, analysis_dir, temp_dir,
//      pixmap_dir;
//   3. the defaults: measurement_root = $HOME/Projekte/Messungen/, evaluation_root = $HOME/Projekte/,
//      tool_dir = analysis_dir = the directory of the running program, temp_dir = $HOME/temp,
//      pixmap_dir = the pixmap folder of the installed tree, found from the directory of the
//      running program (bin/../share/kavo-toolkit/pixmaps; the build tree has the same layout).
// pixmap_dir holds one folder per window program: MORV, morv2 and Nivello.
// The two roots are used as prefixes of further path text and keep their trailing "/" as given.
#pragma once

#include <string>

struct CampaignSettings {
  std::string measurement_root;
  std::string evaluation_root;
  std::string tool_dir;
  std::string analysis_dir;
  std::string temp_dir;
  std::string pixmap_dir;
};

// Loads the settings as described above. `argv0` locates the running program when
// /proc/self/exe cannot be read.
CampaignSettings load_campaign_settings(const char* argv0);

// The directory of the running program (absolute where it can be found), without trailing "/".
std::string program_directory(const char* argv0);
