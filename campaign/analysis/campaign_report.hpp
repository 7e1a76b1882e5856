// The campaign report: one HTML page over a campaign with its base data, the despiking quality,
// the discharge, the log-law fits and bed shear stresses per lamella, and pictures of the
// section (gnuplot, pngcairo), every table also as CSV beside the page.
#pragma once

#include "inertial_subrange.hpp"
#include "mp_series.hpp"
#include "point_statistics.hpp"
#include "section.hpp"
#include "section_verticals.hpp"
#include "status.hpp"
#include "welch_spectrum.hpp"

struct ReportOptions {
  const char* campaign;
  const char* outdir;
  const char* geometry;  // nullptr: the profile file the front end proposes
  const char* basedata;  // nullptr: campaign + "/Grunddaten.txt"
  const char* point;     // nullptr: nearest mid-depth of the deepest lamella; else "j_kl/m"
};

// Everything the page and its pictures show, computed once.
struct ReportData {
  const char* campaign;
  char geometry[MAXPATH];
  char basedata[MAXPATH];
  const CampaignStatistics* stats;
  const SectionVerticals* section;
  const SectionProfile* profile;
  BaseData base;
  Polygon outline;        // flowing part, absolute frame (tape position, m HN)
  double flow_direction;  // mean flow direction of the section (rad), for the secondary flow
  // Spectra of the chosen point.
  int spectrum_point;     // index into stats
  int nfreq;
  double df;
  double psd[4][WELCH_MAXFREQ];  // Sxx, Syy, Szz, Suu (streamwise)
  InertialFit fit;               // of Suu; eps in cm²/s³
  bool has_quality;              // campaign + "/spikoall.csv" exists
};

constexpr int MAXFIGURES = 8 + MAXVERTICALS;

struct Figure {
  char file[64];      // PNG name inside the output directory
  char caption[256];  // UTF-8 text
};

struct FigureSet {
  int n;
  Figure f[MAXFIGURES];
};

// Writes the report into options->outdir (created when missing, its parent must exist).
int run_campaign_report(const ReportOptions* options, AnalysisStatus* st);

// Draws the pictures: data files and a gnuplot script in tempdir, gnuplot run there; the PNG
// files are left in tempdir under the names of out.
int make_report_figures(const char* tempdir, const ReportData* d, FigureSet* out, AnalysisStatus* st);

// Writes index.html and the CSV files into outdir (atomically each).
int write_report_page(const char* outdir, const ReportData* d, const FigureSet* figures, AnalysisStatus* st);
