// Command lines of the programs the front end starts, and their start.
//
// Every program is started from an argument vector, without a shell: a path with blanks,
// quotes or shell characters reaches the program as exactly one argument and can start
// nothing else. The standard error of a program goes to an unnamed temporary file; when the
// program has ended, the file is copied to the front end's own standard error (a user who
// started the front end from a terminal still sees it there) and its last lines are kept for
// the message of a program that failed.
#pragma once

#include <string>

#include "basedata.hpp"
#include "settings.hpp"

enum { MAX_COMMAND_ARGS = 8 };

// argv[0] is the path of the program, argv[1..argc-1] its arguments.
struct Command {
  int argc;
  std::string argv[MAX_COMMAND_ARGS];
};

// Analyses whose result the contour export (bedgrid) reads, in the order of the window's group.
enum ExportAnalysis {
  EXPORT_MITTELWERTE = 0,          // point means, ".pmv"
  EXPORT_STANDARDABWEICHUNG,       // turbulence intensity, ".std"
  EXPORT_ZEITMASSSTAB,             // time scale, ".tz"
  EXPORT_LAENGENMASSSTAB,          // length scale, ".ld"
  EXPORT_SCHUBSPANNUNG,            // shear stress xyz, ".tau"
  EXPORT_SCHUBSPANNUNGORTHO,       // shear stress xr, ".sek"
  NEXPORTS
};

// Height and width reference of the export: the number passed to bedgrid.
enum ExportReference { REFERENCE_RELATIV = 0, REFERENCE_ABSOLUT = 1, REFERENCE_ABSREL = 2 };

// The path entries of the analysis window.
struct AnalysisTexts {
  std::string mittelwerte;           // entry_Pfad_Mittelwerte
  std::string standardabweichung;    // entry_Pfad_Standardabweichung
  std::string zeitmassstab;          // entry_Pfad_Zeitmassstab
  std::string laengenskale;          // entry_Pfad_Laengenskale
  std::string schubspannung;         // entry_Pfad_Schubspannung
  std::string schubspannungortho;    // entry_Pfad_Schubspannungortho
};

// Extension of the result file of each export analysis (indexed by ExportAnalysis).
extern const char* const export_extension[NEXPORTS];

// `dir` + "/" + `program` with the campaign directory as single argument (spiko, spiko2, hoehe,
// hoehe2, nivello).
Command processing_command(const std::string& dir, const char* program,
                           const std::string& campaign_dir);

// The analysis programs, each as `analysis_dir` + "/" + name followed by its arguments.
Command velmean_command(const CampaignSettings& set, const FrontendState& st);
Command pmv_command(const CampaignSettings& set, const FrontendState& st, const AnalysisTexts& t);
Command turbint_command(const CampaignSettings& set, const FrontendState& st,
                        const AnalysisTexts& t);
Command tscale_command(const CampaignSettings& set, const FrontendState& st,
                       const AnalysisTexts& t, bool autocorrelation);
// Also makes the text of entry_Pfad_Mittelwerte the point-means path of `st`.
Command eddysize_command(const CampaignSettings& set, FrontendState* st, const AnalysisTexts& t);
Command shearxyz_command(const CampaignSettings& set, const FrontendState& st,
                         const AnalysisTexts& t, bool tensor);
Command shearxr_command(const CampaignSettings& set, const FrontendState& st,
                        const AnalysisTexts& t);
// bedgrid: result file (target path + extension), geometry file path, target path,
// campaign directory + "/Grunddaten.txt", factor ("%f": 0.010000 for point means, else
// 1.000000), reference, extra (1 for point means, else 0).
Command bedgrid_command(const CampaignSettings& set, const FrontendState& st,
                        const AnalysisTexts& t, ExportAnalysis analysis,
                        ExportReference reference);

// The campaign report: `analysis_dir` + "/campaign-report" campaign directory, report folder.
Command report_command(const CampaignSettings& set, const FrontendState& st);

// How a started program ended.
struct ChildEnd {
  bool exited;             // true: ended by exit() with `status`; false: ended by `signal`
  int status;
  int signal;
  std::string error_tail;  // the last lines of its standard error, valid UTF-8
};

// True when the program ended by a signal or with a nonzero exit status.
bool child_failed(const ChildEnd& end);

// The last `max_lines` lines of `text` (a final line end does not start another line), at most
// `max_bytes` bytes of it (cut at a line start where one lies in reach), made valid UTF-8.
std::string last_lines(const std::string& text, int max_lines, size_t max_bytes);

// The German message for a failed program: `program` as it is shown, how it ended, and its
// last lines of standard error (or that it wrote none).
std::string child_failure_text(const std::string& program, const ChildEnd& end);

// Starts `cmd` and waits for it to end. Returns 0 when it was started, with how it ended in
// *end; -1 when it could not be started, with the reason in *error.
int run_command(const Command& cmd, ChildEnd* end, std::string* error);

// Starts `cmd` without waiting. The child reads /dev/null; its standard output goes to a pipe
// whose reading end is returned in *stdout_fd; its standard error to an unnamed temporary file
// returned in *error_fd. Returns 0 and the process id in *pid, or -1 with the reason in *error
// (no descriptor is left open then). The caller reaps the child and passes its wait status and
// *error_fd to child_end.
int start_command(const Command& cmd, int* pid, int* stdout_fd, int* error_fd, std::string* error);

// How the child ended from its wait status, with the tail of its standard error read from
// `error_fd` (which is copied to the front end's standard error and closed).
ChildEnd child_end(int wait_status, int error_fd);
