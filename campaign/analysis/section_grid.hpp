// Values of the measuring points gridded over the wetted cross-section.
//
// The grid lies in the surveyed geometry: x the tape position (m), y the elevation (m HN). A node
// gets a value only inside the outline of the flowing part (the polygon of the contour export's
// ".bln" file); every other node is NaN, so nothing is coloured outside the water. Inside, the
// node at station s and elevation y has the relative depth η = (y - bed(s)) / (wsp - bed(s)).
// Each vertical carries its points at η_p = z_p / h (h its local depth); its value at η is the
// linear interpolation between its points, held constant below the lowest and above the
// highest point. Between two verticals the values of both at the same η are interpolated
// linearly in the station; beyond the outermost verticals the nearest one is held.
#pragma once

#include "section.hpp"

constexpr int MAXGRIDNODES = 600 * 300;
constexpr int MAXPROFILEPOINTS = 25;
constexpr int MAXGRIDVERTICALS = 26 * 100;  // lamella names j_kl

struct VerticalValues {
  double station;  // m from VP
  int n;           // points with a finite value, η ascending
  double eta[MAXPROFILEPOINTS];
  double value[MAXPROFILEPOINTS];
};

struct SectionGrid {
  int nx, ny;
  double x0, dx;  // tape position of column i: x0 + i dx
  double y0, dy;  // elevation of row j: y0 + j dy
  double value[MAXGRIDNODES];  // value[j * nx + i]
};

// True when (x, y) lies inside the closed polygon (crossing number).
bool inside_polygon(const Polygon* p, double x, double y);

// Value of one vertical at the relative depth eta; NaN when it has no point.
double vertical_value_at(const VerticalValues* v, double eta);

// Grids the values of the verticals v[0..nv-1] (ascending stations) over the outline (absolute
// frame: x tape position, y elevation), nx × ny nodes over the outline's bounding box.
// nx * ny must not exceed MAXGRIDNODES.
void grid_section(const SectionProfile* profile, double wsp, double dy_vp, const Polygon* outline,
                  const VerticalValues* v, int nv, int nx, int ny, SectionGrid* g);
