// PNG plot of one despiked component: raw series, despiked series, flagged samples.
//
// gnuplot (pngcairo terminal, no display needed) writes into a private folder made with mkdtemp
// beside the target; the finished picture is then renamed onto its name, so an existing entry of
// that name (also a symbolic link) is replaced, never written through.
#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "spikoall.hpp"

static void remove_private(const std::string& dir) {
  for (const char* name : {"reihe.dat", "plot.plt", "plot.png"}) unlink((dir + "/" + name).c_str());
  rmdir(dir.c_str());
}

int spikoall_plot(const SpikoallPlot& p, const std::string& png) {
  size_t slash = png.rfind('/');
  std::string folder = slash == std::string::npos ? "." : png.substr(0, slash);
  std::string tmpl = folder + "/.spikoall-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    fprintf(stderr, "spikoall: Plotordner kann nicht angelegt werden: %s\n", folder.c_str());
    return -1;
  }
  std::string dir = buf.data();
  std::string data = dir + "/reihe.dat", script = dir + "/plot.plt", out = dir + "/plot.png";

  FILE* f = spike_create_exclusive(data.c_str());
  bool ok = f != nullptr;
  if (f) {
    // Columns: sample, raw value, despiked value (NaN outside the written range), raw value of a
    // flagged sample (NaN for the others); gnuplot leaves NaN points out.
    for (int i = 1; i <= p.n; i++) {
      bool written = i >= p.first && i <= p.last;
      fprintf(f, "%d\t%.6f\t", i, p.raw[i]);
      if (written) fprintf(f, "%.6f\t", p.clean[i]); else fputs("NaN\t", f);
      if (p.flagged[i]) fprintf(f, "%.6f\n", p.raw[i]); else fputs("NaN\n", f);
    }
    if (ferror(f)) ok = false;
    if (fclose(f) != 0) ok = false;
  }
  char qdata[3 * 4096], qout[3 * 4096], qtitle[3 * 4096];
  if (ok && (gnuplot_string(data.c_str(), qdata, sizeof qdata) != 0 ||
             gnuplot_string(out.c_str(), qout, sizeof qout) != 0 ||
             gnuplot_string(p.title.c_str(), qtitle, sizeof qtitle) != 0))
    ok = false;
  if (ok) {
    f = spike_create_exclusive(script.c_str());
    ok = f != nullptr;
    if (f) {
      fprintf(f, "set terminal pngcairo size 1200,500 noenhanced\n");
      fprintf(f, "set output %s\n", qout);
      fprintf(f, "set title %s\n", qtitle);
      fprintf(f, "set xlabel 'Messwert [-]'\n");
      fprintf(f, "set ylabel 'v [cm/s]'\n");
      fprintf(f, "set key outside right top\n");
      fprintf(f, "set datafile missing 'NaN'\n");
      fprintf(f,
              "plot %s using 1:2 with lines lc rgb '#a0a0a0' title 'roh', "
              "%s using 1:3 with lines lc rgb '#0050c0' title 'despikt'",
              qdata, qdata);
      // gnuplot warns about a column without any point: the marks only when there are some.
      bool any = false;
      for (int i = 1; i <= p.n; i++) any = any || p.flagged[i];
      if (any) fprintf(f, ", %s using 1:4 with points pt 7 ps 0.6 lc rgb '#d00000' title 'markiert'", qdata);
      fputc('\n', f);
      fprintf(f, "unset output\n");
      if (ferror(f)) ok = false;
      if (fclose(f) != 0) ok = false;
    }
  }
  if (!ok) {
    fprintf(stderr, "spikoall: Plotdatei kann nicht geschrieben werden: %s\n", png.c_str());
    remove_private(dir);
    return -1;
  }
  int rc = run_gnuplot(script.c_str());
  if (rc != 0 || rename(out.c_str(), png.c_str()) != 0) {
    if (rc > 0)
      fprintf(stderr, "spikoall: gnuplot endete mit Status %d, kein Plot: %s\n", rc, png.c_str());
    else
      fprintf(stderr, "spikoall: Plot kann nicht angelegt werden: %s\n", png.c_str());
    remove_private(dir);
    return -1;
  }
  remove_private(dir);
  return 0;
}
