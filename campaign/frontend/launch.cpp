#include "launch.hpp"

#include <glib.h>

#include <initializer_list>

const char* const export_extension[NEXPORTS] = {".pmv", ".std", ".tz", ".ld", ".tau", ".sek"};

static void add_arg(Command* c, const std::string& arg) {
  // The builders below never pass more than MAX_COMMAND_ARGS words.
  if (c->argc < MAX_COMMAND_ARGS) c->argv[c->argc++] = arg;
}

// `dir` + "/" + `program` followed by `args`.
static Command command_at(const std::string& dir, const char* program,
                          std::initializer_list<std::string> args) {
  Command c{};
  add_arg(&c, dir + "/" + program);
  for (const std::string& a : args) add_arg(&c, a);
  return c;
}

// An option of an analysis program: "1" on, "0" off.
static std::string flag(bool on) { return on ? "1" : "0"; }

Command processing_command(const std::string& dir, const char* program,
                           const std::string& campaign_dir) {
  return command_at(dir, program, {campaign_dir});
}

Command velmean_command(const CampaignSettings& set, const FrontendState& st) {
  return command_at(set.analysis_dir, "velmean", {st.campaign_dir});
}

Command pmv_command(const CampaignSettings& set, const FrontendState& st, const AnalysisTexts& t) {
  return command_at(set.analysis_dir, "PMV", {st.campaign_dir, t.mittelwerte});
}

Command turbint_command(const CampaignSettings& set, const FrontendState& st,
                        const AnalysisTexts& t) {
  return command_at(set.analysis_dir, "turbint",
                    {st.campaign_dir, t.standardabweichung, st.point_means_path});
}

Command tscale_command(const CampaignSettings& set, const FrontendState& st,
                       const AnalysisTexts& t, bool autocorrelation) {
  return command_at(set.analysis_dir, "tscale",
                    {st.campaign_dir, t.zeitmassstab, flag(autocorrelation)});
}

Command eddysize_command(const CampaignSettings& set, FrontendState* st, const AnalysisTexts& t) {
  st->point_means_path = t.mittelwerte;
  return command_at(set.analysis_dir, "eddysize", {t.mittelwerte, t.zeitmassstab, t.laengenskale});
}

Command shearxyz_command(const CampaignSettings& set, const FrontendState& st,
                         const AnalysisTexts& t, bool tensor) {
  return command_at(set.analysis_dir, "shearxyz", {st.campaign_dir, t.schubspannung, flag(tensor)});
}

Command shearxr_command(const CampaignSettings& set, const FrontendState& st,
                        const AnalysisTexts& t) {
  return command_at(set.analysis_dir, "shearxr", {st.campaign_dir, t.schubspannungortho});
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

  return command_at(set.analysis_dir, "bedgrid",
                    {*target + export_extension[ext], st.geometry_file, *target, base_data_path(st),
                     factor_text, std::to_string(static_cast<int>(reference)),
                     std::to_string(extra)});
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
