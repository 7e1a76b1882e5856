// The HTML page of the campaign report and the CSV files of its tables.
//
// index.html needs nothing but the files beside it: the PNG pictures and the CSV tables are
// referred to by their bare names, the style sheet is inline, there are no scripts and no
// outside addresses. Every table of the page is also written as name.csv: one header line of
// column names with their units, then one line per row, fields separated by commas.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "adv_stats.hpp"
#include "atomic_file.hpp"
#include "campaign_report.hpp"
#include "turbulence_tables.hpp"

namespace {

// Turns the computed campaign data into text tables, writes each as CSV and assembles the HTML
// page that shows or links them. The table builders fill a TextTable with formatted cells, which
// csv_text and html_table then render, so both outputs carry the same rounded numbers. The quality
// table takes the other direction: it is parsed from an existing CSV for the page, while its raw
// text is copied through. write_report_page drives all this, writes the CSV files first and
// index.html last, and stops at the first failed write.
std::string escape_html(const std::string& s) {
  std::string out;
  // Working from the input character by character into a new string keeps the & of an inserted
  // entity from being escaped again. Bytes of UTF-8 letters match none of the cases and pass
  // unchanged.
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// fmt must take exactly one double. The default keeps four significant digits, so 12.3456 becomes
// "12.35".
std::string number(double v, const char* fmt = "%.4g") {
  // NaN and both infinities share one spelling, so the tables do not depend on how printf writes
  // them.
  if (!std::isfinite(v)) return "nan";
  char buf[64];
  snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// A table held as text: header cells (column names with units) and rows of cells.
struct TextTable {
  // Cells hold plain, unescaped text; html_table escapes them when rendering. Nothing checks that
  // a row is as long as the header, so each builder must keep the two in step.
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t p = line.find(sep, start);
    // Empty fields are kept so that later cells stay under their columns: "a,,b" gives three
    // cells, and an empty line gives one empty cell. Quotes have no special meaning.
    out.push_back(line.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

std::string csv_text(const TextTable& t) {
  std::string out;
  // Cells are joined without quoting, so a header or cell must contain no comma or line break.
  for (size_t i = 0; i < t.header.size(); ++i) out += (i ? "," : "") + t.header[i];
  out += "\n";
  for (const auto& r : t.rows) {
    for (size_t i = 0; i < r.size(); ++i) out += (i ? "," : "") + r[i];
    out += "\n";
  }
  return out;
}

std::string html_table(const TextTable& t, const char* csv_name) {
  std::string out = "<table>\n<tr>";
  for (const auto& h : t.header) out += "<th>" + escape_html(h) + "</th>";
  out += "</tr>\n";
  for (const auto& r : t.rows) {
    out += "<tr>";
    for (const auto& c : r) out += "<td>" + escape_html(c) + "</td>";
    out += "</tr>\n";
  }
  // csv_name goes into the link unescaped and must be the bare name under which write_report_page
  // stores the table.
  out += "</table>\n<p class=\"csv\">Tabelle als CSV: <a href=\"" + std::string(csv_name) + "\">" + csv_name +
         "</a></p>\n";
  return out;
}

// The tab-separated column line of a result table as CSV header cells.
std::vector<std::string> columns_of(const char* tab_columns) { return split(tab_columns, '\t'); }

TextTable base_table(const ReportData* d) {
  TextTable t;
  t.header = {"dz_Wsp_m", "dy_VP_m", "dy_L_m", "dy_R_m", "dz_oMP_cm", "VP_elevation_mHN", "water_surface_mHN"};
  const BaseData& b = d->base;
  // The cells follow the header order above by position; a column added to one must be added at
  // the same place in the other.
  t.rows.push_back({number(b.dz_wsp, "%.3f"), number(b.dy_vp, "%.3f"), number(b.dy_l, "%.3f"),
                    number(b.dy_r, "%.3f"), number(b.dz_omp, "%.1f"), number(d->profile->vp_elevation, "%.3f"),
                    number(d->section->wsp, "%.3f")});
  return t;
}

TextTable discharge_table(const ReportData* d) {
  TextTable t;
  t.header = columns_of(kDischargeColumns);
  // discharge_values fills this array and returns how many entries count, which must not exceed 8.
  double v[8];
  int n = discharge_values(d->section, v);
  std::vector<std::string> row;
  // The last value is printed as a whole number, the others with five significant digits.
  for (int i = 0; i < n; ++i) row.push_back(number(v[i], i == n - 1 ? "%.0f" : "%.5g"));
  t.rows.push_back(row);
  return t;
}

// Shared by the panel and log-law tables. The column line must start with the name and position of
// the lamella, followed by the quantities in the order in which the callback stores them.
TextTable lamella_table(const ReportData* d, const char* columns, int (*values)(const Vertical*, double*)) {
  TextTable t;
  t.header = columns_of(columns);
  for (int i = 0; i < d->section->n; ++i) {
    const Vertical* v = &d->section->v[i];
    char name[16];
    lamella_name(&v->id, name, sizeof name);
    // The callback gets no array size, so it may store at most 16 values.
    double val[16];
    int n = values(v, val);
    std::vector<std::string> row = {name, number(v->position, "%.2f")};
    for (int k = 0; k < n; ++k) row.push_back(number(val[k]));
    t.rows.push_back(row);
  }
  return t;
}

TextTable points_table(const ReportData* d) {
  TextTable t;
  t.header = {"lamella", "point", "y", "z_cm", "vx_cm/s", "vy_cm/s", "vz_cm/s", "vmag_cm/s"};
  std::vector<std::string> axes = columns_of(kAxesColumns);
  // The first four column names are dropped because the header above supplies its own leading
  // columns. What remains must match the AXES_VALUES numbers from axes_values in count and order.
  t.header.insert(t.header.end(), axes.begin() + 4, axes.end());
  for (int i = 0; i < d->stats->n; ++i) {
    const PointRecord* p = &d->stats->p[i];
    char name[16];
    lamella_name(&p->id, name, sizeof name);
    const double* m = p->s.mean;
    // The last of these cells is the magnitude of the mean vector, not the mean of the momentary
    // magnitudes: means 3, 4 and 0 give 5.
    std::vector<std::string> row = {name, std::to_string(p->id.m), number(p->y, "%g"), number(p->z, "%g"),
                                    number(m[0]), number(m[1]), number(m[2]),
                                    number(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]))};
    double v[AXES_VALUES];
    axes_values(&p->s, v);
    for (double x : v) row.push_back(number(x));
    t.rows.push_back(row);
  }
  return t;
}

TextTable spectrum_point_table(const ReportData* d) {
  // spectrum_point is an index into stats->p and must be valid; it is not checked here.
  const PointRecord* p = &d->stats->p[d->spectrum_point];
  char name[16];
  lamella_name(&p->id, name, sizeof name);
  TextTable t;
  t.header = columns_of(kEpsColumns);
  // The dissipation rate is converted from cm² to m² units to suit its column. If the fit gave no
  // finite value, number() writes "nan" and the row stays complete.
  t.rows.push_back({name, std::to_string(p->id.m), number(p->y, "%g"), number(p->z, "%g"),
                    number(d->fit.eps * CM2_TO_M2), number(d->fit.f_low), number(d->fit.f_high),
                    number(d->fit.slope), number(d->fit.r2), number(p->s.u)});
  return t;
}

// Reads campaign + "/spikoall.csv" as it stands: its first line is the header.
bool read_quality(const char* campaign, TextTable* t, std::string* raw) {
  std::string path = std::string(campaign) + "/spikoall.csv";
  FILE* f = fopen(path.c_str(), "r");
  // Only a file that cannot be opened counts as absent; an empty one returns true with an empty
  // table.
  if (!f) return false;
  char buf[4096];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) raw->append(buf, got);
  fclose(f);
  size_t start = 0;
  bool first = true;
  // Example: "a,b\r\n1,2" first yields "a,b" with the carriage return removed and moves start to
  // 5. The second search finds no newline, so "1,2" is taken to the end and start becomes the
  // size, which ends the loop.
  while (start < raw->size()) {
    size_t end = raw->find('\n', start);
    std::string line = raw->substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end == std::string::npos ? raw->size() : end + 1;
    // Blank lines are skipped before the header test, so a leading one cannot become the header.
    if (line.empty()) continue;
    if (first) {
      t->header = split(line, ',');
      first = false;
    } else {
      t->rows.push_back(split(line, ','));
    }
  }
  return true;
}

// Every file of the report goes through here; a path that would be cut off is refused, so nothing
// is written under a shortened name.
int write_text(const char* outdir, const char* name, const std::string& text, AnalysisStatus* st) {
  char path[MAXPATH];
  int len = snprintf(path, sizeof path, "%s/%s", outdir, name);
  if (len < 0 || static_cast<size_t>(len) >= sizeof path) return status_fail(st, "path too long: %s", outdir);
  return atomic_write_text(path, text.data(), text.size(), st);
}

// Placed in the page unescaped, inside the style element. The first cell of a row is left-aligned
// because it often holds a name, and the 48% width puts two profile pictures side by side.
const char* const kStyle =
    "body{font-family:sans-serif;margin:2em;max-width:1100px;color:#202020}"
    "h1{font-size:1.6em}h2{font-size:1.25em;margin-top:1.8em;border-bottom:1px solid #aaa}"
    "table{border-collapse:collapse;margin:0.5em 0;font-size:0.9em}"
    "th,td{border:1px solid #bbb;padding:2px 6px;text-align:right}th{background:#eef}"
    "td:first-child{text-align:left}p.csv{font-size:0.85em;color:#555}"
    "figure{margin:1em 0}figcaption{font-size:0.9em;color:#333}img{max-width:100%;border:1px solid #ddd}"
    "div.profiles{display:flex;flex-wrap:wrap;gap:8px}div.profiles figure{width:48%;margin:0}";

}  // namespace

// figures must list the contours first, then the profiles, then the rest, as make_report_figures
// adds them. A failure returns -1 and leaves the CSV files already written in place.
int write_report_page(const char* outdir, const ReportData* d, const FigureSet* figures, AnalysisStatus* st) {
  struct Named {
    const char* csv;
    TextTable table;
  };
  TextTable base = base_table(d), discharge = discharge_table(d);
  TextTable panels = lamella_table(d, kPanelColumns, panel_values);
  TextTable loglaw = lamella_table(d, kLogLawColumns, loglaw_values);
  TextTable points = points_table(d), spectrum = spectrum_point_table(d);
  TextTable quality;
  std::string quality_raw;
  // A missing quality table is no error: its CSV is skipped and the page says so in its section.
  bool has_quality = read_quality(d->campaign, &quality, &quality_raw);

  // These names are repeated in the links further down, so a renamed file needs both places
  // changed. Each entry holds its own copy of the table.
  const Named csvs[] = {{"basedata.csv", base},     {"discharge.csv", discharge}, {"panels.csv", panels},
                        {"loglaw.csv", loglaw},     {"points.csv", points},       {"spectrum_point.csv", spectrum}};
  for (const Named& n : csvs) {
    if (write_text(outdir, n.csv, csv_text(n.table), st) != 0) return -1;
  }
  // The quality table is copied as the despiker wrote it.
  if (has_quality && write_text(outdir, "spikoall.csv", quality_raw, st) != 0) return -1;

  const SectionVerticals* sv = d->section;
  std::string h;
  h += "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n";
  h += "<title>Messkampagne " + escape_html(d->campaign) + "</title>\n";
  h += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  // The paths are arbitrary text and may hold characters such as &, so they are escaped wherever
  // they enter the page.
  h += "<h1>Messkampagne " + escape_html(d->campaign) + "</h1>\n";
  h += "<p>Profil: " + escape_html(d->geometry) + "<br>Grunddaten: " + escape_html(d->basedata) + "<br>" +
       std::to_string(d->stats->n) + " Messpunkte in " + std::to_string(sv->n) + " Lamellen.</p>\n";

  h += "<h2>Grunddaten</h2>\n" + html_table(base, "basedata.csv");

  h += "<h2>Qualität der Entstörung (Despiking)</h2>\n";
  if (has_quality) {
    h += html_table(quality, "spikoall.csv");
  } else {
    h += "<p>Keine Qualitätstabelle spikoall.csv in der Messkampagne.</p>\n";
  }

  h += "<h2>Abfluss</h2>\n";
  h += "<p>Q = " + number(sv->discharge, "%.4f") + " m³/s, durchströmte Fläche " + number(sv->wetted_area, "%.3f") +
       " m², mittlere Geschwindigkeit " + number(sv->mean_velocity, "%.3f") +
       " m/s (Geschwindigkeitsflächenverfahren, Mittenmethode zwischen den Uferlinien; " +
       "tiefengemittelte Geschwindigkeit v̄x je Lamelle: Trapezregel über die Punkte, " +
       "logarithmisches Wandgesetz zur Sohle, konstant zum Wasserspiegel).</p>\n";
  h += html_table(discharge, "discharge.csv");
  h += "<p>Lamellen:</p>\n" + html_table(panels, "panels.csv");

  h += "<h2>Wandgesetz und Sohlschubspannung je Lamelle</h2>\n";
  h += "<p>u(z) = (u*/κ) ln(z/z0), κ = 0,41, angepasst an die Punkte unter 20 % der örtlichen Wassertiefe "
       "(all_points = 0) oder an alle Punkte, wenn dort weniger als drei liegen (all_points = 1). "
       "Sohlschubspannung aus ρu*², aus dem zur Sohle verlängerten Profil von −ρ⟨u′w′⟩ und aus 0,19ρk am "
       "untersten Punkt.</p>\n";
  h += html_table(loglaw, "loglaw.csv");

  h += "<h2>Verteilungen im Querschnitt</h2>\n";
  h += "<p>Gitter innerhalb des abflusswirksamen Querschnitts (Umriss wie im .bln-Export), zwischen den "
       "Lotrechten entlang der relativen Tiefe interpoliert. Sekundärströmung (v, w) quer zur mittleren "
       "Fließrichtung des Querschnitts (" +
       number(d->flow_direction * 180.0 / M_PI, "%.1f") + "° gegen x).</p>\n";
  // One index runs through all three picture loops, each starting where the last stopped. With
  // four contours and six lamellas, the contours take 0 to 3, the profiles 4 to 9 and the spectrum
  // 10.
  int k = 0;
  for (; k < figures->n && strncmp(figures->f[k].file, "contour_", 8) == 0; ++k) {
    h += "<figure><img src=\"" + std::string(figures->f[k].file) + "\" alt=\"" + escape_html(figures->f[k].caption) +
         "\"><figcaption>" + escape_html(figures->f[k].caption) + "</figcaption></figure>\n";
  }
  h += "<h2>Geschwindigkeitsprofile</h2>\n<div class=\"profiles\">\n";
  for (; k < figures->n && strncmp(figures->f[k].file, "profile_", 8) == 0; ++k) {
    h += "<figure><img src=\"" + std::string(figures->f[k].file) + "\" alt=\"" + escape_html(figures->f[k].caption) +
         "\"><figcaption>" + escape_html(figures->f[k].caption) + "</figcaption></figure>\n";
  }
  h += "</div>\n";
  h += "<h2>Spektren</h2>\n";
  h += "<p>Welch-Verfahren (Hann-Fenster, Abschnitte zu 1024 Werten, 50 % Überlappung), einseitig, "
       "Integral gleich der Varianz. Dissipationsrate aus dem Trägheitsbereich des Spektrums in "
       "Fließrichtung (Taylor-Hypothese, C1 = 0,53).</p>\n";
  h += html_table(spectrum, "spectrum_point.csv");
  // There is no name test here: whatever the two prefix loops left over is shown, so a contour or
  // profile listed out of order would land in this section.
  for (; k < figures->n; ++k) {
    h += "<figure><img src=\"" + std::string(figures->f[k].file) + "\" alt=\"" + escape_html(figures->f[k].caption) +
         "\"><figcaption>" + escape_html(figures->f[k].caption) + "</figcaption></figure>\n";
  }
  // The full point table is only linked, not rendered, unlike the other tables.
  h += "<h2>Alle Messpunkte</h2>\n<p>Mittelwerte und Statistik in Strömungsachsen je Punkt: "
       "<a href=\"points.csv\">points.csv</a></p>\n";
  h += "</body>\n</html>\n";
  // Written last, so a new index.html appears only after the CSV files it links to have been
  // stored.
  return write_text(outdir, "index.html", h, st);
}
