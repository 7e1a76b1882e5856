// Drawing fit.png with gnuplot (see fit_plot.hpp).
//
// Layout: one band per site, bands stacked from the top; in each band the curve panel takes
// the upper 70 %, the residual panel the lower 30 %; the left half is linear, the right half
// logarithmic.  The data travel inside the script as data blocks, so gnuplot reads no file but
// the script, and the script names only the temporary output file.
#include "report/fit_plot.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gnuplot.hpp"
#include "report/atomic_file.hpp"
#include "report/general_number.hpp"

namespace kavoreport {

namespace {

std::string num(double v) { return kavoreport::general_number(v, 9); }

// A tick step of 1, 2 or 5 times a power of ten near `span` / 2, and the symmetric range
// [-limit, limit] it covers, so a short residual panel gets two ticks either side of 0.
void residual_axis(const std::vector<double>& v, double* limit, double* step) {
  double m = 0.0;
  for (double x : v)
    if (std::isfinite(x) && std::fabs(x) > m) m = std::fabs(x);
  if (m == 0.0) m = 1.0;
  const double raw = m / 2.0;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / p;
  *step = (f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0) * p;
  *limit = std::ceil(m / *step) * *step;
}

void block(std::string& s, const std::string& name, const std::vector<double>& x,
           const std::vector<double>& y) {
  s += "$" + name + " << EOD\n";
  for (size_t i = 0; i < x.size(); ++i) s += num(x[i]) + " " + num(y[i]) + "\n";
  s += "EOD\n";
}

}  // namespace

double interpolate(const std::vector<double>& x, const std::vector<double>& c, double t) {
  if (x.empty()) return NAN;
  if (t <= x.front()) return c.front();
  for (size_t i = 1; i < x.size(); ++i)
    if (t <= x[i]) {
      const double dx = x[i] - x[i - 1];
      return dx > 0.0 ? c[i - 1] + (c[i] - c[i - 1]) * (t - x[i - 1]) / dx : c[i];
    }
  return c.back();
}

std::string fit_script(const std::vector<Site>& sites, const std::string& xlabel,
                       const std::string& output) {
  const int n = static_cast<int>(sites.size());
  std::string s;
  for (int k = 0; k < n; ++k) {
    const Site& st = sites[k];
    std::vector<double> res(st.obs_x.size()), rel(st.obs_x.size());
    for (size_t i = 0; i < st.obs_x.size(); ++i) {
      res[i] = st.obs_c[i] - st.sim_at_obs[i];
      rel[i] = st.sim_at_obs[i] != 0.0 ? 100.0 * res[i] / st.sim_at_obs[i] : NAN;
    }
    block(s, "sim" + std::to_string(k), st.sim_x, st.sim_c);
    block(s, "obs" + std::to_string(k), st.obs_x, st.obs_c);
    block(s, "res" + std::to_string(k), st.obs_x, res);
    block(s, "rel" + std::to_string(k), st.obs_x, rel);
  }
  const int height = 120 + 520 * n;
  s += "set terminal pngcairo size 1400," + std::to_string(height) + " font 'sans,10'\n";
  s += "set output " + gnuplot_literal(output) + "\n";
  s += "set datafile missing 'nan'\n";
  s += "set multiplot\n";
  s += "set grid\nset key top right\n";
  const double top = 1.0 - 60.0 / height;   // room for nothing but a margin at the top
  const double band = top / n;
  for (int k = 0; k < n; ++k) {
    const std::string id = std::to_string(k);
    const double y0 = top - (k + 1) * band;
    double xmin = INFINITY, xmax = -INFINITY;
    for (const std::vector<double>* xs : {&sites[k].sim_x, &sites[k].obs_x})
      for (double x : *xs) {
        if (x < xmin) xmin = x;
        if (x > xmax) xmax = x;
      }
    if (!(xmax > xmin)) {
      xmin -= 1.0;
      xmax += 1.0;
    }
    s += "set xrange [" + num(xmin) + ":" + num(xmax) + "]\n";
    for (int logscale = 0; logscale <= 1; ++logscale) {
      const std::string x0 = logscale ? "0.5" : "0.0";
      // curve panel
      s += "set origin " + x0 + "," + num(y0 + 0.3 * band) + "\n";
      s += "set size 0.5," + num(0.7 * band) + "\n";
      s += "set title " +
           gnuplot_literal(sites[k].title + (logscale ? " (logarithmic)" : " (linear)")) + "\n";
      s += "unset xlabel\n";
      s += "set ylabel 'concentration [mg/L]'\n";
      s += logscale ? "set logscale y\n" : "unset logscale y\n";
      s += "plot $sim" + id + " using 1:($2 > 0 || !" + std::to_string(logscale) +
           " ? $2 : 1/0) with lines lw 2 lc rgb '#1f77b4' title 'simulated', "
           "$obs" + id + " using 1:($2 > 0 || !" + std::to_string(logscale) +
           " ? $2 : 1/0) with points pt 7 ps 0.5 lc rgb '#d62728' title 'samples'\n";
      // residual panel
      s += "unset logscale y\n";
      s += "set origin " + x0 + "," + num(y0) + "\n";
      s += "set size 0.5," + num(0.3 * band) + "\n";
      s += "unset title\n";
      s += "set xlabel " + gnuplot_literal(xlabel) + "\n";
      s += logscale ? "set ylabel 'residual [%]'\n" : "set ylabel 'residual [mg/L]'\n";
      std::vector<double> r(sites[k].obs_x.size());
      for (size_t i = 0; i < r.size(); ++i) {
        const double d = sites[k].obs_c[i] - sites[k].sim_at_obs[i];
        r[i] = logscale ? (sites[k].sim_at_obs[i] != 0.0 ? 100.0 * d / sites[k].sim_at_obs[i] : NAN) : d;
      }
      double lim, step;
      residual_axis(r, &lim, &step);
      s += "set yrange [" + num(-lim) + ":" + num(lim) + "]\nset ytics " + num(step) + "\n";
      s += std::string("plot ") + (logscale ? "$rel" : "$res") + id +
           " using 1:2 with impulses lc rgb '#555555' notitle, 0 with lines lc rgb 'black' notitle\n";
      s += "set autoscale y\nset ytics autofreq\n";
    }
  }
  s += "unset multiplot\n";
  return s;
}

bool draw_fit(const std::vector<Site>& sites, const std::string& xlabel, const std::string& png,
              std::string* err) {
  const size_t slash = png.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : png.substr(0, slash);
  const std::string base = slash == std::string::npos ? png : png.substr(slash + 1);
  const std::string part = base + ".part";
  const std::string script = ".fit.gp";
  if (!replace_file(folder + "/" + script, fit_script(sites, xlabel, part), err)) return false;

  GnuplotStart how;
  how.dir = folder.c_str();
  pid_t pid = 0;
  const int rc = gnuplot_start(script.c_str(), how, &pid);
  bool ok = false;
  if (rc != 0) {
    *err = png + ": gnuplot cannot be started: " + std::strerror(rc);
  } else {
    // A wait that fails leaves the status at 0.
    int status = 0;
    gnuplot_wait(pid, &status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
      ok = commit_file(folder + "/" + part, png, err);
    else
      *err = png + ": gnuplot failed drawing the fit";
  }
  ::unlink((folder + "/" + script).c_str());
  if (!ok) ::unlink((folder + "/" + part).c_str());
  return ok;
}

}  // namespace kavoreport
