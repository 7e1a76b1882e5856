// The analyses beyond means: spectra and dissipation, statistics in flow axes, log-law fits and
// bed shear stress per lamella, and the discharge of the section. Each returns 0, or -1 with the
// failure in st; result tables are written (atomically) only after every point went well.
// Units as in analyses.hpp: velocities cm/s, heights cm above the bed, stresses N/m².
#pragma once

#include "status.hpp"

// spectra: Welch density of vx, vy, vz per point into target + "_" + lamella + "_" + m + ".psd",
// and the dissipation rate from the streamwise spectrum of every point into target + ".eps".
int run_spectra(const char* campaign, const char* target, AnalysisStatus* st);

// flowaxes: statistics in flow axes per point into target + ".axes".
int run_flowaxes(const char* campaign, const char* target, AnalysisStatus* st);

// loglaw: per lamella the log-law fit and three bed shear stresses into target + ".loglaw".
int run_loglaw(const char* campaign, const char* geometry, const char* basedata, const char* target,
               AnalysisStatus* st);

// discharge: Q, wetted area and mean velocity into target + ".discharge", the panels of the
// lamellae into target + ".panels".
int run_discharge(const char* campaign, const char* geometry, const char* basedata, const char* target,
                  AnalysisStatus* st);

// Command-line entry of the four programs above (and their --help, --version).
// Returns 0 on success, 1 on a failure, 2 on wrong arguments.
int turbulence_program_main(const char* name, int argc, char** argv);
