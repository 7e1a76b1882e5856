// The verticals (lamellae) of a campaign placed in the surveyed cross-section, with the log-law
// fit of each, its bed shear stress three ways, and the discharge through the section.
//
// Placing: a lamella at tape position p stands at station s = dy_VP + p; its local depth is
// h = wsp - bed(s) with wsp = E_VP - dz_Wsp and the bed interpolated linearly in the profile.
// Per vertical, with the points ordered by height z (cm):
//   log law   fit of the mean streamwise velocity ū (flow axes) as in log_law.hpp;
//   τ_b       ρ u*²; the profile of -ρ<u'w'> over the points of the fit extrapolated to z = 0
//             by a least-squares line (the one value when one point); 0.19 ρ k at the lowest
//             point (the kinetic energy near the bed);
//   discharge the depth average of v̄x, the component normal to the section, with the bed part
//             from a log-law fit of v̄x by the same rule, and the panels of discharge.hpp.
#pragma once

#include "discharge.hpp"
#include "log_law.hpp"
#include "point_statistics.hpp"
#include "section.hpp"

constexpr int MAXVERTICALS = 26 * 100;  // lamella names j_kl
constexpr int MAXVERTICALPOINTS = 25;   // points 1.mp .. 25.mp

constexpr double TKE_STRESS_FACTOR = 0.19;  // τ = 0.19 ρ k near the bed

struct Vertical {
  PointId id;                        // lamella (m unused)
  double position;                   // tape position j.kl (m)
  double station;                    // m from VP
  double bed;                        // bed elevation (m HN)
  double depth;                      // local water depth (cm)
  int n;                             // points
  int point[MAXVERTICALPOINTS];      // indices into the campaign statistics, z ascending
  LogLawFit fit;                     // of ū (flow axes)
  double tau_loglaw;                 // ρ u*² (N/m²)
  double tau_reynolds;               // -ρ<u'w'> extrapolated to the bed (N/m²)
  double tau_tke;                    // 0.19 ρ k at the lowest point (N/m²)
  LogLawFit fit_x;                   // of v̄x, for the bed part of the depth average
  double ubar_x;                     // depth-averaged v̄x (cm/s)
  int log_bed;                       // 1: bed part by the log law, 0: held constant
  double panel_from, panel_to;       // panel of the mid-section method (stations, m)
  double panel_area;                 // its flowing wetted area (m²)
  double q;                          // ū_x A (m³/s)
};

struct SectionVerticals {
  int n;
  Vertical v[MAXVERTICALS];
  double wsp;           // water surface (m HN)
  WetSection wet;       // water edges and flowing part
  double wetted_area;   // between the water edges (m²)
  double discharge;     // Q (m³/s)
  double mean_velocity; // Q / wetted area (m/s)
};

// Groups the points into verticals ordered by tape position, places them in the section and
// computes the fits, stresses and discharge. Fails when a lamella lies outside the profile or
// above the water, when a point's height is not inside the local depth (0 < z <= h), or as
// find_wet_section fails.
int build_section_verticals(const CampaignStatistics* cs, const SectionProfile* profile, const BaseData* base,
                            SectionVerticals* out, AnalysisStatus* st);

// Reads the profile and base data files (geometry as bedgrid takes it) and builds the verticals.
int build_section_verticals_from_files(const CampaignStatistics* cs, const char* geometry, const char* basedata,
                                       SectionVerticals* out, AnalysisStatus* st);
