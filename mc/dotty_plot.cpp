// Drawing dotty.png with gnuplot (see dotty_plot.hpp).
#include "mc/dotty_plot.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "gnuplot.hpp"

namespace mc {
namespace {

// Returns one gnuplot data block holding the samples whose flag equals `behavioural`, one line per
// sample: its parameter values in order, then its total. dotty_script calls it once per class, so
// every sample lands in exactly one block. d.behavioural and each column of d.values must be as
// long as d.totals, since i indexes them all.
std::string block(const DottyData& d, const char* name, bool behavioural) {
  std::string t = std::string("$") + name + " << EOD\n";
  char buf[40];
  for (size_t i = 0; i < d.totals.size(); ++i) {
    if (d.behavioural[i] != behavioural) continue;
    for (const auto& col : d.values) {
      std::snprintf(buf, sizeof buf, "%.9g ", col[i]);
      t += buf;
    }
    std::snprintf(buf, sizeof buf, "%.9g\n", d.totals[i]);
    t += buf;
  }
  return t + "EOD\n";
}

}  // namespace

std::string dotty_script(const DottyData& d, const std::string& output) {
  const size_t n = d.names.size();
  const size_t cols = n < 3 ? n : 3;
  // Rounds up, so the last row of panels may be partly filled: 4 parameters give 3 columns and (4
  // + 2) / 3 = 2 rows, an image of 1260 by 680. At least one name is needed, because cols is the
  // divisor.
  const size_t rows = (n + cols - 1) / cols;
  bool positive = !d.totals.empty();
  for (double t : d.totals)
    if (!(t > 0.0)) positive = false;
  std::string s;
  s += "set terminal pngcairo size " + std::to_string(420 * cols) + "," +
       std::to_string(340 * rows) + " font 'Sans,9'\n";
  s += "set output " + gnuplot_literal(output) + "\n";
  s += block(d, "other", false);
  s += block(d, "behavioural", true);
  s += "set multiplot layout " + std::to_string(rows) + "," + std::to_string(cols) + "\n";
  // Set once before the panels, as all of them share the sum axis. One total of 0, below 0 or NaN
  // is enough to keep the axis linear.
  if (positive) s += "set logscale y\nset format y '%.0e'\n";
  s += "set ylabel " + gnuplot_literal(d.sum_label) + " noenhanced\nset key top right noenhanced\n";
  s += "set format x '%g'\nset xtics rotate by -30\n";
  s += "set rmargin 5\n";
  // gnuplot counts columns from 1, so with 4 parameters the values are columns 1 to 4 and the
  // total is column 5.
  const std::string total_col = std::to_string(n + 1);
  for (size_t k = 0; k < n; ++k) {
    const std::string c = std::to_string(k + 1);
    s += "set xlabel " + gnuplot_literal(d.names[k]) + " noenhanced\n";
    // Settings carry over from one panel to the next, so a linear panel must switch off the
    // logarithmic axis of the one before it.
    s += k < d.logx.size() && d.logx[k] ? "set logscale x\n" : "unset logscale x\n";
    s += "plot $other using " + c + ":" + total_col +
         " with points pt 7 ps 0.35 lc rgb '#a0a0a0' title 'other', $behavioural using " + c +
         ":" + total_col + " with points pt 7 ps 0.45 lc rgb '#c00000' title 'behavioural'\n";
  }
  s += "unset multiplot\n";
  return s;
}

bool draw_dotty(const DottyData& d, const std::string& png, std::string* err) {
  namespace fs = std::filesystem;
  const fs::path target(png);
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // The process id keeps runs drawing the same target at once from sharing temporary files. Both
  // files lie in the target's folder, so the final rename stays within one file system.
  const std::string stem = "." + target.filename().string() + "." + std::to_string(getpid());
  const std::string tmp_png = stem + ".tmp";
  const std::string script_path = (dir / (stem + ".gp")).string();
  {
    std::ofstream out(script_path, std::ios::binary);
    // The script names the image without its folder, because gnuplot is started with `dir` as its
    // folder.
    out << dotty_script(d, tmp_png);
    if (!out) {
      *err = script_path + ": cannot be written";
      return false;
    }
  }
  const std::string script_name = stem + ".gp";
  GnuplotStart how;
  how.dir = dir.c_str();
  pid_t pid = 0;
  const int rc = gnuplot_start(script_name.c_str(), how, &pid);
  // Passing an error code keeps a failed clean-up from throwing.
  std::error_code ec;
  if (rc != 0) {
    fs::remove(script_path, ec);
    *err = png + ": gnuplot cannot be started: " + std::strerror(rc);
    return false;
  }
  // A wait that fails leaves the status at 0.
  int status = 0;
  gnuplot_wait(pid, &status);
  fs::remove(script_path, ec);
  const fs::path tmp = dir / tmp_png;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(tmp)) {
    fs::remove(tmp, ec);
    *err = png + ": gnuplot failed drawing the samples";
    return false;
  }
  // gnuplot has closed its output; flush it to the disk before it takes the final name.
  std::FILE* f = std::fopen(tmp.c_str(), "rb");
  if (f != nullptr) {
    fsync(fileno(f));
    std::fclose(f);
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    *err = png + ": cannot be replaced";
    return false;
  }
  return true;
}

}  // namespace mc
