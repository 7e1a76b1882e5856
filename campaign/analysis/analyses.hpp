// The analysis programs of a campaign as routines: each returns 0, or -1 with the failure in st.
// Velocities are in cm/s as in the ".mp" files, heights in cm above the bed, times in s.
#pragma once

#include "status.hpp"

// Name of the point-means file inside the campaign directory.
constexpr const char* POINT_MEANS_NAME = "/Punktmittel";

// velmean: time means of every point into campaign + "/Punktmittel".
int run_velmean(const char* campaign, AnalysisStatus* st);

// PMV: the point means of campaign + "/Punktmittel" with samples, ordered by tape position and
// height, with the magnitude of the mean velocity, into target + ".pmv".
int run_pmv(const char* campaign, const char* target, AnalysisStatus* st);

// turbint: r.m.s. of the fluctuations and turbulence intensities into target + ".std".
// point_means names a point-means file, or a PMV target whose ".pmv" file is read.
int run_turbint(const char* campaign, const char* target, const char* point_means, AnalysisStatus* st);

// tscale: integral time scales into target + ".tz"; with_coefficients != 0 also writes the
// autocorrelation coefficients of each point to target + "_" + lamella + "_" + m + ".akf".
int run_tscale(const char* campaign, const char* target, int with_coefficients, AnalysisStatus* st);

// eddysize: length scales L = |mean velocity| · T into target + ".ld". The two inputs name files
// or targets (whose ".pmv" and ".tz" files are read).
int run_eddysize(const char* point_means, const char* time_scales, const char* target, AnalysisStatus* st);

// shearxyz: Reynolds shear stresses (tensor != 0: the full tensor) into target + ".tau".
int run_shearxyz(const char* campaign, const char* target, int tensor, AnalysisStatus* st);

// shearxr: Reynolds shear stresses in axes turned into the mean horizontal flow direction,
// into target + ".sek".
int run_shearxr(const char* campaign, const char* target, AnalysisStatus* st);

// bedgrid: contour data and outline of the section from a result file; see contour_export.
int run_bedgrid(const char* result, const char* geometry, const char* target, const char* basedata, double factor,
                int reference, int extra, AnalysisStatus* st);

// Command-line entry of the program `name` (one of the eight above): checks the arguments, runs
// the routine, prints a failure as one line "name: message" on standard error.
// Returns 0 on success, 1 on a failure, 2 on wrong arguments.
int analysis_program_main(const char* name, int argc, char** argv);
