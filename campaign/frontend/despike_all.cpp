// Despiking of all points in one run of spikoall: its command line, the reading of its progress
// lines ("points N", "done K/N ..."), the summary of its quality table spikoall.csv counted by
// point, and what the front end tells the user when the run ends or is cancelled.
#include "despike_all.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

// Builds the spikoall command, turns each progress line into a DespikeProgress that the fraction
// and text functions read, and condenses the finished table into one count per point. The table is
// read in two passes: every row first adds its result bit to a map keyed by lamella and point, and
// only then is each point counted once by its heaviest bit. Whether there is a new table to show
// is decided apart from that, by comparing two file stamps, so the first stamp has to be taken
// before the child starts. Nothing is kept between calls.
Command despike_all_command(const std::string& tool_dir, const std::string& campaign_dir) {
  Command c{};
  c.argc = 3;
  c.argv[0] = tool_dir + "/spikoall";
  c.argv[1] = campaign_dir;
  c.argv[2] = "--quiet";
  return c;
}

std::string despike_table_path(const std::string& campaign_dir) {
  return campaign_dir + "/spikoall.csv";
}

namespace {

// Words of `line` separated by single blanks.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  size_t pos = 0;
  // Two blanks in a row give an empty word: "done 3/8  P1" still splits into four words, with the
  // third one empty. despike_progress_line therefore tests the words as well as their number.
  for (;;) {
    size_t sp = line.find(' ', pos);
    out.push_back(line.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos));
    if (sp == std::string::npos) break;
    pos = sp + 1;
  }
  return out;
}

// A decimal count without sign, within int range.
bool count_of(const std::string& text, int* value) {
  // Nine digits give at most 999999999, so the sum below stays within a 32-bit int. A longer
  // number is refused even when leading zeros make it small.
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// "1 min 20 s", "12 s", "2 h 5 min".
std::string duration_text(double seconds) {
  // Rounding comes before the choice of the unit, so 59.6 becomes 60 and reads "1 min 0 s", not
  // "60 s".
  long s = std::lround(seconds);
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + std::to_string((s % 3600) / 60) + " min";
}

}  // namespace

bool despike_progress_line(const std::string& line, DespikeProgress* p) {
  std::vector<std::string> w = words(line);
  int n = 0;
  if (w.size() == 2 && w[0] == "points" && count_of(w[1], &n)) {
    p->total = n;
    p->done = 0;
    return true;
  }
  if (w.size() == 4 && w[0] == "done" && !w[2].empty() && !w[3].empty()) {
    size_t slash = w[1].find('/');
    int k = 0;
    // All checks come before the first write to *p, so a refused line changes nothing. Refusing k
    // > n keeps the fraction at 1 or below.
    if (slash == std::string::npos || !count_of(w[1].substr(0, slash), &k) ||
        !count_of(w[1].substr(slash + 1), &n) || k > n)
      return false;
    // The total is taken from this line too, so progress is right even if no "points" line came
    // before.
    p->total = n;
    p->done = k;
    p->lamella = w[2];
    p->point = w[3];
    return true;
  }
  return false;
}

double despike_progress_fraction(const DespikeProgress& p) {
  // Covers both the unknown total (-1) and a campaign without points, which would divide by zero.
  if (p.total <= 0) return 0.0;
  return static_cast<double>(p.done) / p.total;
}

std::string despike_progress_text(const DespikeProgress& p, double elapsed) {
  if (p.total < 0) return "Die Punkte der Kampagne werden gesucht …";
  std::string text =
      std::to_string(p.done) + " von " + std::to_string(p.total) + " Punkten fertig";
  if (p.done > 0) {
    text += " (zuletzt Lamelle " + p.lamella + ", Punkt " + p.point + ")";
    // The mean time per finished point is applied to the points left: 3 of 12 points after 60 s
    // make 20 s each, so 9 more give "3 min 0 s".
    if (p.done < p.total && elapsed > 0)
      text += ", noch etwa " + duration_text(elapsed / p.done * (p.total - p.done));
  }
  return text;
}

namespace {

// Compared as a whole with the first line, so a table with other or reordered columns is refused
// before any field is taken by its index.
const char* const table_header =
    "lamella,point,component,samples,flagged_percent,spline_fills,line_fills,large_gaps,first,"
    "last,result";
const int table_fields = 11;

// Results of the rows of one point, one bit each.
enum {
  // Powers of two, so that the results of several rows fit side by side in one int.
  RESULT_CLEANED = 1,
  RESULT_MARKED = 2,
  RESULT_DELETED = 4,
  RESULT_SKIPPED = 8,
  RESULT_ERROR = 16,
  RESULT_GAP = 32,  // cleaned-with-gap
};

int result_bit(const std::string& r) {
  struct Name { const char* text; int bit; };
  static const Name names[] = {
      {"cleaned", RESULT_CLEANED}, {"marked", RESULT_MARKED},   {"deleted", RESULT_DELETED},
      {"skipped", RESULT_SKIPPED}, {"error", RESULT_ERROR}, {"cleaned-with-gap", RESULT_GAP},
  };
  for (const Name& n : names)
    if (r == n.text) return n.bit;
  // No result has the value 0, so it can stand for an unknown word.
  return 0;
}

}  // namespace

int read_despike_table(const std::string& path, DespikeSummary* s, std::string* error) {
  *s = DespikeSummary{};
  gchar* data = nullptr;
  gsize len = 0;
  GError* err = nullptr;
  if (!g_file_get_contents(path.c_str(), &data, &len, &err)) {
    *error = err ? err->message : "unbekannter Fehler";
    if (err) g_error_free(err);
    return -1;
  }
  std::string text(data, len);
  g_free(data);

  std::map<std::pair<std::string, std::string>, int> points;
  size_t pos = 0;
  int line_no = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // A last line without line end moves pos to the end of the text, which ends the loop after
    // that line.
    pos = (nl == std::string::npos) ? text.size() : nl + 1;
    line_no++;
    // Removed before the header is compared, so a table with CR LF line ends is accepted as well.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line_no == 1) {
      if (line != table_header) {
        *error = "Zeile 1 ist nicht die erwartete Kopfzeile";
        return -1;
      }
      continue;
    }
    if (line.empty()) continue;
    // A plain split at commas without quoting: a comma inside a field shows up as a wrong number
    // of fields.
    std::vector<std::string> f;
    size_t p = 0;
    for (;;) {
      size_t comma = line.find(',', p);
      f.push_back(line.substr(p, comma == std::string::npos ? std::string::npos : comma - p));
      if (comma == std::string::npos) break;
      p = comma + 1;
    }
    if (static_cast<int>(f.size()) != table_fields) {
      *error = "Zeile " + std::to_string(line_no) + " hat " + std::to_string(f.size()) +
               " statt " + std::to_string(table_fields) + " Felder";
      return -1;
    }
    int bit = result_bit(f[table_fields - 1]);
    if (bit == 0) {
      *error = "Zeile " + std::to_string(line_no) + ": unbekanntes Ergebnis „" +
               f[table_fields - 1] + "“";
      return -1;
    }
    // A new key starts at 0, so the order of the rows does not matter.
    points[{f[0], f[1]}] |= bit;
  }
  // Only an empty file gets here with 0. A table with nothing but its header is valid and gives a
  // summary of zeros.
  if (line_no == 0) {
    *error = "die Datei ist leer";
    return -1;
  }
  // The counters are filled only now, so a failed read leaves *s all zero. A point with rows
  // cleaned, marked and cleaned-with-gap has 1 + 2 + 32 = 35: it counts as marked and also in
  // with_gap.
  for (const auto& [key, bits] : points) {
    s->points++;
    if (bits & RESULT_ERROR)
      s->errors++;
    else if (bits & RESULT_DELETED)
      s->deleted++;
    else if (bits & RESULT_MARKED)
      s->marked++;
    else if (bits & (RESULT_CLEANED | RESULT_GAP))
      s->cleaned++;
    else
      s->skipped++;
    if (bits & RESULT_GAP) s->with_gap++;
  }
  return 0;
}

std::string despike_summary_text(const DespikeSummary& s, const std::string& table) {
  auto n = [](int v) { return std::to_string(v); };
  return "Despiking aller Punkte beendet.\n\n"
         "Punkte in der Qualitätstabelle: " + n(s.points) + "\n"
         "Bearbeitet: " + n(s.cleaned + s.marked + s.deleted) + "\n"
         "    bereinigt: " + n(s.cleaned) + "\n"
         "    markiert (eine Komponente mit 10 % oder mehr ersetzt): " + n(s.marked) + "\n"
         "    gelöscht (zwei große Lücken): " + n(s.deleted) + "\n"
         "Mit verbliebener Lücke: " + n(s.with_gap) + "\n"
         "Übersprungen (schon markiert): " + n(s.skipped) + "\n"
         "Fehler: " + n(s.errors) + "\n\n"
         "Qualitätstabelle: " + table;
}

FileStamp file_stamp(const std::string& path) {
  FileStamp f{};
  struct stat st;
  // Any failure of stat counts as a missing file, not only a file that does not exist.
  if (stat(path.c_str(), &st) != 0) return f;
  f.exists = true;
  f.device = st.st_dev;
  f.inode = st.st_ino;
  f.size = static_cast<unsigned long long>(st.st_size);
  f.mtime_sec = st.st_mtim.tv_sec;
  f.mtime_nsec = st.st_mtim.tv_nsec;
  return f;
}

bool same_file_stamp(const FileStamp& a, const FileStamp& b) {
  // Two missing files count as the same, so a run that leaves no table is not taken to have
  // written one.
  if (!a.exists || !b.exists) return a.exists == b.exists;
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.mtime_sec == b.mtime_sec && a.mtime_nsec == b.mtime_nsec;
}

DespikeAllOutcome despike_all_outcome(bool cancelled, const ChildEnd& end, const FileStamp& before,
                                      const FileStamp& after) {
  bool failed = child_failed(end);
  // Tested before the table, so a cancelled run that failed shows no summary even if the table is
  // new.
  if (cancelled && failed) return DESPIKE_CANCELLED;
  // A table that an earlier run left is not this run's.
  if (after.exists && !same_file_stamp(before, after)) return DESPIKE_TABLE;
  return failed ? DESPIKE_FAILED : DESPIKE_NO_TABLE;
}

std::string despike_cancel_text(const DespikeProgress& p) {
  if (p.total < 0)
    return "Das Despiking aller Punkte wurde abgebrochen, bevor die Punkte gezählt waren.";
  return "Das Despiking aller Punkte wurde nach " + std::to_string(p.done) + " von " +
         std::to_string(p.total) + " Punkten abgebrochen.";
}
