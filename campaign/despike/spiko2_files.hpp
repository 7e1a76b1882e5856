// File work of the review despiker (no window types): the per-pass plot files, keeping or
// deleting them, and the cleaned probe file.
#pragma once

#include <cstdio>
#include <string>

#include "despike.hpp"

constexpr int SPIKO2_PLOT_FILES = 8;

// Plot files of a pass in the campaign directory and the names of their kept copies, in the
// order data u_du, du_d2u, u_d2u, ut_datei, then scripts SPIKO_1..SPIKO_4.
extern const char* const spiko2_plot_names[SPIKO2_PLOT_FILES];
extern const char* const spiko2_kept_names[SPIKO2_PLOT_FILES];

// The probe file of a point: dir/lamella/<point>_Probe_1_(A820).vel.
std::string spiko2_probe_path(const std::string& dir, const SpikeRequest& req);

// Computes the pass statistics of `s` into `p` and writes the four data files of the pass into
// `dir` ("%lf\t%lf\n" u du, du d2u, u d2u; "%i\t%lf\n" i u, one line per unflagged tested sample).
// Returns 0, or -1 when a data file could not be written (the statistics are computed anyway).
int spiko2_pass_files(const std::string& dir, SpikeSeries* s, SpikePass* p);

// Writes and runs the four plot scripts of the pass. Returns 0, or the number of plots that
// failed (script not written, gnuplot not started or ending with a nonzero status).
int spiko2_plots(const std::string& dir, const SpikeSeries* s, const SpikePass* p);

// After the window of a pass: keep == 0 removes the eight files; keep == 1 moves them into
// `target` under their kept names, replacing older copies; with an empty target they stay where
// they are. Missing files are passed over silently. Returns the number of files that could not
// be moved although they existed.
int spiko2_dispose_plots(const std::string& dir, int keep, const std::string& target);

// Writes the cleaned series to `out_path`: first line "Mehr als 10 % Fehler" when count / n is at
// least 0.1, else empty; then "vx vy vz corx cory corz" per sample with the selected component
// holding v. The file is replaced atomically; when it is the probe file (by any spelling of its
// path) the raw probe file is
// first kept once as probe + ".orig". Returns 0, or -1 (nothing changed).
// Writes the series in the probe format to `out`: first line "Mehr als 10 % Fehler" when `marker`,
// else empty; then "vx vy vz corx cory corz" per sample, the selected component taking v (copied
// into s). Returns 0, or -1 when a write failed.
int spiko2_write_series(FILE* out, SpikeSeries* s, int component, bool marker);

// Fraction count / n of the last detection pass (0 for an empty series); at least 0.1 marks.
double spiko2_fraction(const SpikeSeries* s);

int spiko2_write_output(const std::string& out_path, const std::string& probe_path, SpikeSeries* s,
                        int component);
