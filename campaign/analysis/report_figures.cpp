// Pictures of the campaign report, drawn by gnuplot with the pngcairo terminal (no display):
//   contour_vmag.png    |v̄| over the section with the secondary flow (v, w) as arrows, the
//                       lateral component taken across the mean flow direction of the section;
//   contour_Iu.png      streamwise turbulence intensity σ_u / ū;
//   contour_k.png       turbulent kinetic energy k;
//   contour_tau_uw.png  -ρ<u'w'> in flow axes;
//   profile_j_kl.png    mean streamwise velocity over the height with the log-law fit;
//   spectrum.png        spectra of the chosen point with the -5/3 line of its inertial band.
// The contours are gridded by section_grid (within the outline of the flowing part, along the
// relative depth between the verticals). Every data file and the script are written in the
// temporary directory and gnuplot is started there from an argument vector, so no path needs
// quoting inside the script.
#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "adv_stats.hpp"
#include "campaign_report.hpp"
#include "gnuplot.hpp"
#include "section_grid.hpp"

namespace {

constexpr int GRID_NX = 500;
constexpr int GRID_NY = 200;
constexpr int CONTOUR_W = 1000, CONTOUR_H = 520;
// Plot area of the contour pictures in screen fractions; fixed so that the arrows of the
// secondary flow can be drawn true to direction although x and y have different scales.
constexpr double PLOT_L = 0.09, PLOT_R = 0.86, PLOT_B = 0.12, PLOT_T = 0.88;
constexpr double ARROW_PX = 45.0;  // length of the longest secondary-flow arrow

SectionGrid g_grid;
VerticalValues g_values[MAXVERTICALS];

FILE* open_in(const char* dir, const char* name, AnalysisStatus* st) {
  char path[MAXPATH];
  int len = snprintf(path, sizeof path, "%s/%s", dir, name);
  if (len < 0 || static_cast<size_t>(len) >= sizeof path) {
    status_fail(st, "path too long: %s", dir);
    return nullptr;
  }
  FILE* f = fopen(path, "w");
  if (!f) status_fail(st, "cannot create %s: %s", path, strerror(errno));
  return f;
}

int close_in(FILE* f, const char* dir, const char* name, AnalysisStatus* st) {
  bool bad = ferror(f) != 0;
  if (fclose(f) != 0 || bad) return status_fail(st, "cannot write %s/%s", dir, name);
  return 0;
}

void write_number(FILE* f, double v) {
  if (std::isfinite(v)) {
    fprintf(f, "%.9g", v);
  } else {
    fputs("NaN", f);
  }
}

// Quantities of a point shown as contours.
enum Quantity { Q_VMAG, Q_IU, Q_K, Q_TAU_UW, NQUANTITIES };

struct QuantityInfo {
  const char* name;     // file name part
  const char* label;    // colour bar label (gnuplot enhanced text)
  const char* caption;  // caption on the page
};

const QuantityInfo kQuantity[NQUANTITIES] = {
    {"vmag", "|v| (cm/s)", "Betrag der mittleren Geschwindigkeit |v| (cm/s) mit der Sekundärströmung (v, w)"},
    {"Iu", "I_u = {/Symbol s}_u / u", "Turbulenzintensität in Fließrichtung I_u = σ_u / ū"},
    {"k", "k (cm^2/s^2)", "Turbulente kinetische Energie k (cm²/s²)"},
    {"tau_uw", "-{/Symbol r}<u'w'> (N/m^2)", "Reynolds-Schubspannung −ρ⟨u′w′⟩ in Strömungsachsen (N/m²)"},
};

double point_quantity(const PointRecord* p, Quantity q) {
  const FlowAxesStats& s = p->s;
  switch (q) {
    case Q_VMAG: return std::sqrt(s.mean[0] * s.mean[0] + s.mean[1] * s.mean[1] + s.mean[2] * s.mean[2]);
    case Q_IU: return s.u > 0.0 ? s.sigma[0] / s.u : NAN;
    case Q_K: return s.k;
    case Q_TAU_UW: return reynolds_stress(s.cov_uw);
    case NQUANTITIES: break;
  }
  return NAN;
}

void fill_vertical_values(const ReportData* d, Quantity q) {
  const SectionVerticals* sv = d->section;
  for (int i = 0; i < sv->n; ++i) {
    const Vertical* v = &sv->v[i];
    VerticalValues* out = &g_values[i];
    out->station = v->station;
    out->n = 0;
    for (int k = 0; k < v->n && out->n < MAXPROFILEPOINTS; ++k) {
      const PointRecord* p = &d->stats->p[v->point[k]];
      double value = point_quantity(p, q);
      if (!std::isfinite(value)) continue;
      out->eta[out->n] = p->z / v->depth;
      out->value[out->n] = value;
      ++out->n;
    }
  }
}

// x range and y range shown by the contours: the wetted stretch with a margin, so that a dry
// bank rising above the water is seen beside it.
void contour_ranges(const ReportData* d, double* x0, double* x1, double* y0, double* y1) {
  const SectionVerticals* sv = d->section;
  double left = sv->wet.left - d->base.dy_vp, right = sv->wet.right - d->base.dy_vp;
  double w = right - left;
  *x0 = left - 0.08 * w;
  *x1 = right + 0.08 * w;
  double low = sv->wsp;
  for (int i = 0; i < d->outline.n; ++i) low = std::fmin(low, d->outline.y[i]);
  double depth = sv->wsp - low;
  *y0 = low - 0.08 * depth;
  *y1 = sv->wsp + 0.15 * depth;
}

int write_section_files(const char* dir, const ReportData* d, AnalysisStatus* st) {
  FILE* f = open_in(dir, "outline.dat", st);
  if (!f) return -1;
  for (int i = 0; i < d->outline.n; ++i) fprintf(f, "%.9g %.9g\n", d->outline.x[i], d->outline.y[i]);
  if (close_in(f, dir, "outline.dat", st) != 0) return -1;

  f = open_in(dir, "bed.dat", st);
  if (!f) return -1;
  for (int i = 0; i < d->profile->n; ++i) {
    fprintf(f, "%.9g %.9g\n", d->profile->station[i] - d->base.dy_vp, d->profile->bed[i]);
  }
  if (close_in(f, dir, "bed.dat", st) != 0) return -1;

  f = open_in(dir, "surface.dat", st);
  if (!f) return -1;
  const SectionVerticals* sv = d->section;
  fprintf(f, "%.9g %.9g\n%.9g %.9g\n", sv->wet.left - d->base.dy_vp, sv->wsp, sv->wet.right - d->base.dy_vp, sv->wsp);
  if (close_in(f, dir, "surface.dat", st) != 0) return -1;

  f = open_in(dir, "points.dat", st);
  if (!f) return -1;
  for (int i = 0; i < sv->n; ++i) {
    const Vertical* v = &sv->v[i];
    for (int k = 0; k < v->n; ++k) {
      fprintf(f, "%.9g %.9g\n", v->position, v->bed + d->stats->p[v->point[k]].z / 100.0);
    }
  }
  return close_in(f, dir, "points.dat", st);
}

// Arrows of the secondary flow: lateral component across the section's mean flow direction and
// the vertical component, scaled to screen pixels so that the direction is true on the picture.
// Returns the speed (cm/s) of the longest arrow through *vmax.
int write_vectors(const char* dir, const ReportData* d, double x0, double x1, double y0, double y1, double* vmax,
                  AnalysisStatus* st) {
  const SectionVerticals* sv = d->section;
  double c = std::cos(d->flow_direction), s = std::sin(d->flow_direction);
  *vmax = 0.0;
  for (int i = 0; i < sv->n; ++i) {
    for (int k = 0; k < sv->v[i].n; ++k) {
      const FlowAxesStats& m = d->stats->p[sv->v[i].point[k]].s;
      double lat = -s * m.mean[0] + c * m.mean[1];
      *vmax = std::fmax(*vmax, std::hypot(lat, m.mean[2]));
    }
  }
  FILE* f = open_in(dir, "vectors.dat", st);
  if (!f) return -1;
  double px_x = (PLOT_R - PLOT_L) * CONTOUR_W / (x1 - x0);  // pixels per metre
  double px_y = (PLOT_T - PLOT_B) * CONTOUR_H / (y1 - y0);
  double scale = *vmax > 0.0 ? ARROW_PX / *vmax : 0.0;     // pixels per cm/s
  for (int i = 0; i < sv->n; ++i) {
    const Vertical* v = &sv->v[i];
    for (int k = 0; k < v->n; ++k) {
      const PointRecord* p = &d->stats->p[v->point[k]];
      double lat = -s * p->s.mean[0] + c * p->s.mean[1];
      fprintf(f, "%.9g %.9g %.9g %.9g\n", v->position, v->bed + p->z / 100.0, lat * scale / px_x,
              p->s.mean[2] * scale / px_y);
    }
  }
  return close_in(f, dir, "vectors.dat", st);
}

int write_grid(const char* dir, const char* name, AnalysisStatus* st) {
  FILE* f = open_in(dir, name, st);
  if (!f) return -1;
  for (int j = 0; j < g_grid.ny; ++j) {
    for (int i = 0; i < g_grid.nx; ++i) {
      fprintf(f, "%.7g %.7g ", g_grid.x0 + i * g_grid.dx, g_grid.y0 + j * g_grid.dy);
      write_number(f, g_grid.value[j * g_grid.nx + i]);
      fputc('\n', f);
    }
    fputc('\n', f);
  }
  return close_in(f, dir, name, st);
}

void add_figure(FigureSet* out, const char* file, const char* caption) {
  Figure* fig = &out->f[out->n++];
  snprintf(fig->file, sizeof fig->file, "%s", file);
  snprintf(fig->caption, sizeof fig->caption, "%s", caption);
}

void contour_script(FILE* gp, const ReportData* d, Quantity q, double x0, double x1, double y0, double y1,
                    double vmax) {
  const QuantityInfo& info = kQuantity[q];
  fprintf(gp, "set terminal pngcairo size %d,%d enhanced font 'Sans,11'\n", CONTOUR_W, CONTOUR_H);
  fprintf(gp, "set output 'contour_%s.png'\n", info.name);
  fprintf(gp, "set lmargin at screen %g\nset rmargin at screen %g\n", PLOT_L, PLOT_R);
  fprintf(gp, "set bmargin at screen %g\nset tmargin at screen %g\n", PLOT_B, PLOT_T);
  fprintf(gp, "set xrange [%.9g:%.9g]\nset yrange [%.9g:%.9g]\n", x0, x1, y0, y1);
  fprintf(gp, "set xlabel 'Lage am Maßband (m)'\nset ylabel 'Höhe (m HN)' offset 1,0\n");
  fprintf(gp, "set cblabel \"%s\"\n", info.label);
  fprintf(gp, "set key outside top center horizontal\n");
  fprintf(gp, "unset arrow\nunset label\n");
  const char* vectors = "";
  if (q == Q_VMAG && vmax > 0.0) {
    // Reference arrow: ARROW_PX pixels stand for vmax.
    double len = ARROW_PX / CONTOUR_W;
    fprintf(gp, "set arrow 1 from screen 0.70,0.035 rto screen %.6f,0 head filled size screen 0.008,20 lc rgb 'black'\n",
            len);
    fprintf(gp, "set label 1 sprintf('= %%.2f cm/s (v, w)', %.9g) at screen %.6f,0.035 left\n", vmax, 0.705 + len);
    vectors =
        ", 'vectors.dat' using 1:2:3:4 with vectors head filled size screen 0.006,20 lw 1.2 lc rgb 'black' "
        "title 'Sekundärströmung'";
  }
  (void)d;
  fprintf(gp,
          "plot 'grid_%s.dat' using 1:2:3 with image notitle, "
          "'bed.dat' using 1:2 with lines lw 2.5 lc rgb '#5a3d1e' title 'Sohle (Profil)', "
          "'surface.dat' using 1:2 with lines lw 2 lc rgb '#1f5fbf' title 'Wasserspiegel', "
          "'outline.dat' using 1:2 with lines lw 0.8 lc rgb '#404040' title 'abflusswirksamer Bereich', "
          "'points.dat' using 1:2 with points pt 7 ps 0.35 lc rgb '#202020' title 'Messpunkte'%s\n",
          info.name, vectors);
}

int write_profile_files(const char* dir, const ReportData* d, const Vertical* v, const char* name,
                        AnalysisStatus* st) {
  char file[64];
  snprintf(file, sizeof file, "prof_%s.dat", name);
  FILE* f = open_in(dir, file, st);
  if (!f) return -1;
  for (int k = 0; k < v->n; ++k) {
    const PointRecord* p = &d->stats->p[v->point[k]];
    bool used = v->fit.used > 0 && k >= v->fit.first_used && k < v->fit.first_used + v->fit.used;
    fprintf(f, "%.9g %.9g %d\n", p->z, p->s.u, used ? 1 : 0);
  }
  if (close_in(f, dir, file, st) != 0) return -1;
  snprintf(file, sizeof file, "fit_%s.dat", name);
  f = open_in(dir, file, st);
  if (!f) return -1;
  if (v->fit.ustar > 0.0 && v->fit.z0 > 0.0 && v->fit.z0 < v->depth) {
    // The law from z0 up to the surface, on a logarithmic spacing so that the bend near the
    // bed is drawn smoothly.
    for (int i = 0; i <= 100; ++i) {
      double z = v->fit.z0 * std::pow(v->depth / v->fit.z0, i / 100.0);
      fprintf(f, "%.9g %.9g\n", z, v->fit.ustar / KARMAN * std::log(z / v->fit.z0));
    }
  }
  return close_in(f, dir, file, st);
}

void profile_script(FILE* gp, const Vertical* v, const char* name) {
  fprintf(gp, "set terminal pngcairo size 640,520 enhanced font 'Sans,11'\n");
  fprintf(gp, "set output 'profile_%s.png'\n", name);
  fprintf(gp, "unset arrow\nunset label\nunset logscale\nset autoscale\nset key inside top left box opaque Left reverse\n");
  fprintf(gp, "set lmargin 10\nset rmargin 3\nset bmargin 4\nset tmargin 3\n");
  fprintf(gp, "set xlabel 'u (cm/s), mittlere Geschwindigkeit in Fließrichtung'\nset ylabel 'z (cm über Sohle)'\n");
  fprintf(gp, "set yrange [0:%.9g]\nset xrange [0:*]\n", v->depth);
  bool fitted = v->fit.ustar > 0.0 && v->fit.z0 > 0.0 && v->fit.z0 < v->depth;
  char fit_text[160];
  if (fitted) {
    snprintf(fit_text, sizeof fit_text, "u* = %.2f cm/s, z0 = %.3g cm, R² = %.3f, %d Punkte (%s)", v->fit.ustar,
             v->fit.z0, v->fit.r2, v->fit.used, v->fit.all_points ? "alle" : "unter 0,2 h");
  } else {
    snprintf(fit_text, sizeof fit_text, "kein logarithmisches Wandgesetz anpassbar");
  }
  fprintf(gp, "set title \"Lamelle %s (%.2f m), Wassertiefe %.1f cm\\n%s\" noenhanced\n", name, v->position,
          v->depth, fit_text);
  fprintf(gp,
          "plot 'prof_%s.dat' using ($3 > 0 ? $2 : 1/0):1 with points pt 7 ps 1.2 lc rgb '#1f5fbf' "
          "title 'Punktmittel (angepasst)', "
          "'' using ($3 > 0 ? 1/0 : $2):1 with points pt 6 ps 1.2 lc rgb '#1f5fbf' title 'Punktmittel', "
          "'fit_%s.dat' using 2:1 with lines lw 2 lc rgb '#c03020' title 'log. Wandgesetz'\n",
          name, name);
}

int write_spectrum_files(const char* dir, const ReportData* d, double* line_f0, double* line_f1, AnalysisStatus* st) {
  FILE* f = open_in(dir, "spectrum.dat", st);
  if (!f) return -1;
  for (int k = 1; k < d->nfreq; ++k) {
    fprintf(f, "%.9g %.9g %.9g %.9g %.9g\n", k * d->df, d->psd[0][k], d->psd[1][k], d->psd[2][k], d->psd[3][k]);
  }
  if (close_in(f, dir, "spectrum.dat", st) != 0) return -1;
  // The -5/3 line: over the fitted band at the fitted level, else as a reference through the
  // streamwise spectrum at the middle (in log f) of the resolved range.
  f = open_in(dir, "line53.dat", st);
  if (!f) return -1;
  double fmax = (d->nfreq - 1) * d->df;
  double f0, f1, level;
  if (std::isfinite(d->fit.eps)) {
    f0 = d->fit.f_low;
    f1 = d->fit.f_high;
    const PointRecord* p = &d->stats->p[d->spectrum_point];
    // S f^{5/3} = C1 ε^{2/3} (U/2π)^{2/3}, the level the dissipation was taken from.
    level = KOLMOGOROV_C1 * std::pow(d->fit.eps, 2.0 / 3.0) * std::pow(p->s.u / (2.0 * M_PI), 2.0 / 3.0);
  } else {
    f0 = d->df * 2.0;
    f1 = fmax;
    int mid = static_cast<int>(std::lround(std::sqrt(2.0 * (d->nfreq - 1))));
    if (mid < 1 || mid >= d->nfreq) mid = d->nfreq - 1;
    level = d->psd[3][mid] * std::pow(mid * d->df, 5.0 / 3.0);
  }
  for (int i = 0; i <= 20 && f1 > f0 && level > 0.0; ++i) {
    double fr = f0 * std::pow(f1 / f0, i / 20.0);
    fprintf(f, "%.9g %.9g\n", fr, level * std::pow(fr, -5.0 / 3.0));
  }
  *line_f0 = f0;
  *line_f1 = f1;
  return close_in(f, dir, "line53.dat", st);
}

void spectrum_script(FILE* gp, const ReportData* d) {
  const PointRecord* p = &d->stats->p[d->spectrum_point];
  char name[16];
  lamella_name(&p->id, name, sizeof name);
  fprintf(gp, "set terminal pngcairo size 800,560 enhanced font 'Sans,11'\n");
  fprintf(gp, "set output 'spectrum.png'\n");
  fprintf(gp, "unset arrow\nunset label\nset autoscale\nset logscale xy\nset key inside bottom left box opaque Left reverse\n");
  fprintf(gp, "set lmargin 12\nset rmargin 3\nset bmargin 4\nset tmargin 3\n");
  fprintf(gp, "set format y '10^{%%L}'\nset format x '%%g'\n");
  fprintf(gp, "set xlabel 'f (Hz)'\nset ylabel 'S ((cm/s)^2/Hz)'\n");
  fprintf(gp, "set title 'Spektren am Punkt %s/%d, z = %.1f cm' noenhanced\n", name, p->id.m, p->z);
  fprintf(gp, "set xrange [%.9g:%.9g]\n", d->df, (d->nfreq - 1) * d->df);
  const char* line_title =
      std::isfinite(d->fit.eps) ? "f^{-5/3}, Trägheitsbereich der Anpassung" : "f^{-5/3} (Referenz, kein Trägheitsbereich)";
  fprintf(gp,
          "plot 'spectrum.dat' using 1:2 with lines lw 1.2 lc rgb '#1f5fbf' title 'S_{xx}', "
          "'' using 1:3 with lines lw 1.2 lc rgb '#2f9f3f' title 'S_{yy}', "
          "'' using 1:4 with lines lw 1.2 lc rgb '#c08020' title 'S_{zz}', "
          "'line53.dat' using 1:2 with lines lw 2.5 dt 2 lc rgb '#c03020' title \"%s\"\n",
          line_title);
}

// Runs gnuplot on the script in dir; its standard error goes to dir/gnuplot.err.
int run_gnuplot(const char* dir, const char* script, AnalysisStatus* st) {
  char errpath[MAXPATH];
  snprintf(errpath, sizeof errpath, "%s/gnuplot.err", dir);
  GnuplotStart how;
  how.dir = dir;
  how.null_stdio = true;
  how.stderr_file = errpath;
  pid_t pid = 0;
  int rc = gnuplot_start(script, how, &pid);
  if (rc != 0) return status_fail(st, "cannot start gnuplot: %s", strerror(rc));
  int ws = 0;
  rc = gnuplot_wait(pid, &ws);
  if (rc != 0) return status_fail(st, "waiting for gnuplot: %s", strerror(rc));
  if (WIFEXITED(ws) && WEXITSTATUS(ws) == 0) return 0;
  char first[256] = "";
  FILE* e = fopen(errpath, "r");
  if (e) {
    // The last non-blank line names the fault; gnuplot puts the script line before it.
    char line[256];
    while (fgets(line, sizeof line, e)) {
      line[strcspn(line, "\r\n")] = '\0';
      if (line[0] != '\0') snprintf(first, sizeof first, "%s", line);
    }
    fclose(e);
  }
  if (WIFEXITED(ws)) {
    if (WEXITSTATUS(ws) == 127) return status_fail(st, "cannot start gnuplot");
    return status_fail(st, "gnuplot failed with status %d: %s", WEXITSTATUS(ws), first);
  }
  return status_fail(st, "gnuplot ended by signal %d", WTERMSIG(ws));
}

}  // namespace

int make_report_figures(const char* dir, const ReportData* d, FigureSet* out, AnalysisStatus* st) {
  out->n = 0;
  double x0, x1, y0, y1, vmax = 0.0;
  contour_ranges(d, &x0, &x1, &y0, &y1);
  if (write_section_files(dir, d, st) != 0) return -1;
  if (write_vectors(dir, d, x0, x1, y0, y1, &vmax, st) != 0) return -1;
  FILE* gp = open_in(dir, "report.gp", st);
  if (!gp) return -1;
  fprintf(gp, "# Pictures of the campaign report.\nset encoding utf8\nset palette rgbformulae 33,13,10\n");
  for (int q = 0; q < NQUANTITIES; ++q) {
    fill_vertical_values(d, static_cast<Quantity>(q));
    grid_section(d->profile, d->section->wsp, d->base.dy_vp, &d->outline, g_values, d->section->n, GRID_NX, GRID_NY,
                 &g_grid);
    char name[64];
    snprintf(name, sizeof name, "grid_%s.dat", kQuantity[q].name);
    if (write_grid(dir, name, st) != 0) {
      fclose(gp);
      return -1;
    }
    contour_script(gp, d, static_cast<Quantity>(q), x0, x1, y0, y1, vmax);
    char file[64];
    snprintf(file, sizeof file, "contour_%s.png", kQuantity[q].name);
    add_figure(out, file, kQuantity[q].caption);
  }
  for (int i = 0; i < d->section->n; ++i) {
    const Vertical* v = &d->section->v[i];
    char name[16];
    lamella_name(&v->id, name, sizeof name);
    if (write_profile_files(dir, d, v, name, st) != 0) {
      fclose(gp);
      return -1;
    }
    profile_script(gp, v, name);
    char file[64], caption[256];
    snprintf(file, sizeof file, "profile_%s.png", name);
    snprintf(caption, sizeof caption, "Geschwindigkeitsprofil der Lamelle %s mit dem logarithmischen Wandgesetz", name);
    add_figure(out, file, caption);
  }
  double f0 = 0, f1 = 0;
  if (write_spectrum_files(dir, d, &f0, &f1, st) != 0) {
    fclose(gp);
    return -1;
  }
  spectrum_script(gp, d);
  add_figure(out, "spectrum.png", "Leistungsdichtespektren S_xx, S_yy, S_zz des gewählten Punktes mit der −5/3-Geraden");
  if (close_in(gp, dir, "report.gp", st) != 0) return -1;
  return run_gnuplot(dir, "report.gp", st);
}
