// Cross-section geometry for the contour export.
//
// Coordinates: a station s is the horizontal distance (m) along the cross-section from the
// survey point VP, the origin of the profile survey. The lamellae are placed by the tape, whose
// zero lies dy_VP metres from VP: a lamella at tape position p (its directory name j_kl read as
// j.kl m) stands at station s = dy_VP + p. Elevations are in m HN.
//
// Profile geometry file (one per water body and station group, chosen by the front end):
//   lines starting with "#" and blank lines are comments;
//   the first other line holds one number: the elevation of VP (m HN);
//   every further line holds two numbers: station (m, strictly increasing) and bed elevation
//   (m HN); at least two such lines.
// Base data file "Grunddaten.txt": one line, tab-separated: campaign directory, dz_Wsp (m, depth
// of the water surface below VP), dy_VP (m), dy_L (m), dy_R (m), dz_oMP (cm).
// The water surface lies at E_VP - dz_Wsp. The wetted section is the stretch of the profile
// under the water surface around the measured verticals; dy_L and dy_R cut the stretches next to
// the left and right water edges that carry no flow.
#pragma once

#include "status.hpp"

constexpr int MAXPROFILE = 2000;
constexpr int MAXPOLYGON = 2 * MAXPROFILE + 8;

struct SectionProfile {
  double vp_elevation;  // m HN
  int n;
  double station[MAXPROFILE];  // m from VP, strictly increasing
  double bed[MAXPROFILE];      // m HN
};

struct BaseData {
  double dz_wsp;  // m, water surface below VP
  double dy_vp;   // m, station of the tape zero
  double dy_l;    // m, no-flow stretch at the left water edge
  double dy_r;    // m, no-flow stretch at the right water edge
  double dz_omp;  // cm, topmost point below the water surface (not used by the export)
};

struct WetSection {
  double left, right;  // stations of the water edges
  double from, to;     // stations bounding the flowing part: left + dy_L, right - dy_R
};

struct Polygon {
  int n;
  double x[MAXPOLYGON];
  double y[MAXPOLYGON];
};

int read_section_profile(const char* path, SectionProfile* p, AnalysisStatus* st);
int read_base_data(const char* path, BaseData* b, AnalysisStatus* st);

// Bed elevation at a station by linear interpolation. Returns 0, or -1 outside the profile.
int bed_elevation_at(const SectionProfile* p, double station, double* elevation);

// The wetted stretch around station `inside` under the water surface wsp. Fails when `inside`
// lies outside the profile or above the water, or when dy_L and dy_R leave no flowing part.
int find_wet_section(const SectionProfile* p, double wsp, double inside, double dy_l, double dy_r,
                     WetSection* w, AnalysisStatus* st);

// Closed outline of the flowing part: along the bed from left to right, back along the water
// surface, first vertex repeated at the end.
// absolute != 0: x = tape position (station - dy_vp), y = elevation (m HN).
// absolute == 0: x = distance from the left water edge, y = height above the bed (m): the bed
//                is the line y = 0 and the surface runs at the local water depth.
void section_outline(const SectionProfile* p, double wsp, const WetSection* w, int absolute, double dy_vp,
                     Polygon* out);
