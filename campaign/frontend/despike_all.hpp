// Despiking of every point of a campaign in one run of `spikoall`: its command line, the
// progress it reports, and the summary of its quality table.
//
// spikoall writes to standard output, one line each: first "points N", then "done K/N LAMELLA
// POINT" for every point finished. At its end CAMPAIGN/spikoall.csv holds one header line
//   lamella,point,component,samples,flagged_percent,spline_fills,line_fills,large_gaps,first,last,result
// and one row per point and component; result is one of cleaned, marked, deleted, skipped,
// error, cleaned-with-gap.
//
// Counting the points of the table. A point has one row per component, and is counted once,
// by the most serious result among its rows, in this order:
//   error > deleted > marked > cleaned (cleaned or cleaned-with-gap) > skipped.
// So a point is "marked" when any of its components reached 10 %, "deleted" when any gave the
// deleted form, "skipped" only when every row says so. Points worked on are the deleted, marked
// and cleaned ones. Independently of that, a point counts as "with gap left" when any of its
// rows is cleaned-with-gap.
#pragma once

#include <string>

#include "launch.hpp"

// tool_dir + "/spikoall" campaign directory "--quiet".
Command despike_all_command(const std::string& tool_dir, const std::string& campaign_dir);

// campaign directory + "/spikoall.csv".
std::string despike_table_path(const std::string& campaign_dir);

// Progress of a run as far as its output has been read.
struct DespikeProgress {
  int total;            // from "points N"; -1 before that line
  int done;             // K of the last "done" line
  std::string lamella;  // of the last point finished
  std::string point;
};

// Takes one line of output into *p. Returns false (and leaves *p) for a line that is not of
// the protocol.
bool despike_progress_line(const std::string& line, DespikeProgress* p);

// Share of points done, 0..1 (0 while the total is unknown or zero).
double despike_progress_fraction(const DespikeProgress& p);

// German text beside the progress bar, with an estimate of the time left from `elapsed`
// seconds since the start (none before the first point).
std::string despike_progress_text(const DespikeProgress& p, double elapsed);

// Points of the table by result, counted as described above.
struct DespikeSummary {
  int points;
  int cleaned, marked, deleted, skipped, errors;
  int with_gap;
};

// Reads the quality table at `path`. Returns 0, or -1 with a German reason in *error (a file
// that cannot be read, a header that differs, a row with a wrong number of fields or an unknown
// result, naming the line).
int read_despike_table(const std::string& path, DespikeSummary* s, std::string* error);

// The German summary: points of the campaign, worked on and by result, and where the table is
// (`table` as it is to be shown).
std::string despike_summary_text(const DespikeSummary& s, const std::string& table);

// Identity of a file as far as it tells whether a program has written it anew: a program that
// replaces the file through a rename gives it a new inode, one that rewrites it a new time.
struct FileStamp {
  bool exists;
  unsigned long long device, inode, size;
  long long mtime_sec, mtime_nsec;
};
FileStamp file_stamp(const std::string& path);
bool same_file_stamp(const FileStamp& a, const FileStamp& b);

// What the end of a run leaves to show.
enum DespikeAllOutcome {
  DESPIKE_CANCELLED,  // cancelled, and ended by it: that, and nothing else
  DESPIKE_FAILED,     // failed without writing a table anew: its failure only
  DESPIKE_NO_TABLE,   // ended with status 0 but wrote no table anew: a fault of the program
  DESPIKE_TABLE,      // wrote the table anew: its summary (after the failure, when it failed)
};

// The outcome of a run from whether the user cancelled it, how it ended, and the stamps of the
// table before the start and after the end. A run cancelled too late to take effect (ended
// with status 0) counts as not cancelled.
DespikeAllOutcome despike_all_outcome(bool cancelled, const ChildEnd& end, const FileStamp& before,
                                      const FileStamp& after);

// German message of a cancelled run, with the points done as far as reported.
std::string despike_cancel_text(const DespikeProgress& p);
