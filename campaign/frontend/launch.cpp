#include "launch.hpp"

#include <glib.h>

const char* const export_extension[NEXPORTS] = {".pmv", ".std", ".tz", ".ld", ".tau", ".sek"};

static void add_arg(Command* c, const std::string& arg) {
  // The builders below never pass more than MAX_COMMAND_ARGS words.
  if (c->argc < MAX_COMMAND_ARGS) c->argv[c->argc++] = arg;
}

static Command program_at(const std::string& dir, const char* program) {
  Command c{};
  add_arg(&c, dir + "/" + program);
  return c;
}

Command processing_command(const std::string& dir, const char* program,
                           const std::string& campaign_dir) {
  Command c = program_at(dir, program);
  add_arg(&c, campaign_dir);
  return c;
}

Command velmean_command(const CampaignSettings& set, const FrontendState& st) {
  Command c = program_at(set.analysis_dir, "velmean");
  add_arg(&c, st.campaign_dir);
  return c;
}

Command pmv_command(const CampaignSettings& set, const FrontendState& st, const AnalysisTexts& t) {
  Command c = program_at(set.analysis_dir, "PMV");
  add_arg(&c, st.campaign_dir);
  add_arg(&c, t.mittelwerte);
  return c;
}

Command turbint_command(const CampaignSettings& set, const FrontendState& st,
                        const AnalysisTexts& t) {
  Command c = program_at(set.analysis_dir, "turbint");
  add_arg(&c, st.campaign_dir);
  add_arg(&c, t.standardabweichung);
  add_arg(&c, st.point_means_path);
  return c;
}

Command tscale_command(const CampaignSettings& set, const FrontendState& st,
                       const AnalysisTexts& t, bool autocorrelation) {
  Command c = program_at(set.analysis_dir, "tscale");
  add_arg(&c, st.campaign_dir);
  add_arg(&c, t.zeitmassstab);
  add_arg(&c, autocorrelation ? "1" : "0");
  return c;
}

Command eddysize_command(const CampaignSettings& set, FrontendState* st, const AnalysisTexts& t) {
  st->point_means_path = t.mittelwerte;
  Command c = program_at(set.analysis_dir, "eddysize");
  add_arg(&c, t.mittelwerte);
  add_arg(&c, t.zeitmassstab);
  add_arg(&c, t.laengenskale);
  return c;
}

Command shearxyz_command(const CampaignSettings& set, const FrontendState& st,
                         const AnalysisTexts& t, bool tensor) {
  Command c = program_at(set.analysis_dir, "shearxyz");
  add_arg(&c, st.campaign_dir);
  add_arg(&c, t.schubspannung);
  add_arg(&c, tensor ? "1" : "0");
  return c;
}

Command shearxr_command(const CampaignSettings& set, const FrontendState& st,
                        const AnalysisTexts& t) {
  Command c = program_at(set.analysis_dir, "shearxr");
  add_arg(&c, st.campaign_dir);
  add_arg(&c, t.schubspannungortho);
  return c;
}

Command bedgrid_command(const CampaignSettings& set, const FrontendState& st,
                        const AnalysisTexts& t, ExportAnalysis analysis,
                        ExportReference reference) {
  const std::string* target = &t.mittelwerte;
  double factor = 1.0;
  int extra = 0;
  switch (analysis) {
    case EXPORT_MITTELWERTE:
      target = &t.mittelwerte;
      factor = 0.01;
      extra = 1;
      break;
    case EXPORT_STANDARDABWEICHUNG: target = &t.standardabweichung; break;
    case EXPORT_ZEITMASSSTAB: target = &t.zeitmassstab; break;
    case EXPORT_LAENGENMASSSTAB: target = &t.laengenskale; break;
    case EXPORT_SCHUBSPANNUNG: target = &t.schubspannung; break;
    case EXPORT_SCHUBSPANNUNGORTHO: target = &t.schubspannungortho; break;
    case NEXPORTS: break;
  }
  int ext = (analysis >= 0 && analysis < NEXPORTS) ? analysis : EXPORT_MITTELWERTE;
  char factor_text[G_ASCII_DTOSTR_BUF_SIZE];
  g_ascii_formatd(factor_text, sizeof factor_text, "%f", factor);

  Command c = program_at(set.analysis_dir, "bedgrid");
  add_arg(&c, *target + export_extension[ext]);
  add_arg(&c, st.geometry_file);
  add_arg(&c, *target);
  add_arg(&c, base_data_path(st));
  add_arg(&c, factor_text);
  add_arg(&c, std::to_string(static_cast<int>(reference)));
  add_arg(&c, std::to_string(extra));
  return c;
}

int run_command(const Command& cmd, std::string* error) {
  if (cmd.argc < 1) {
    *error = "empty command";
    return -1;
  }
  gchar* argv[MAX_COMMAND_ARGS + 1];
  for (int i = 0; i < cmd.argc; i++) argv[i] = const_cast<gchar*>(cmd.argv[i].c_str());
  argv[cmd.argc] = nullptr;

  // No shell and no search of PATH: argv[0] is the path of the program, the words are passed
  // unchanged. The child inherits the standard input, output and error of the front end.
  GError* err = nullptr;
  gint wait_status = 0;
  gboolean ok = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_CHILD_INHERITS_STDIN, nullptr,
                             nullptr, nullptr, nullptr, &wait_status, &err);
  if (!ok) {
    *error = err ? err->message : "unknown error";
    if (err) g_error_free(err);
    return -1;
  }
  return 0;
}
