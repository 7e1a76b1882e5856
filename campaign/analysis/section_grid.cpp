// Gridding within the wetted outline along the relative depth (see the header).
#include "section_grid.hpp"

#include <cmath>

// Fills a regular grid over the outline's bounding box with values interpolated from the
// verticals. grid_section turns each node inside the outline into a station and a relative depth,
// asks vertical_value_at for the neighbouring verticals at that depth and blends the two results
// by station. Nodes that inside_polygon rejects stay NaN.
bool inside_polygon(const Polygon* p, double x, double y) {
  bool in = false;
  for (int i = 0, j = p->n - 1; i < p->n; j = i++) {
    double xi = p->x[i], yi = p->y[i], xj = p->x[j], yj = p->y[j];
    // The first test is true only for edges that cross the height y, so horizontal edges and the
    // repeated closing vertex never reach the division by yj - yi.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

double vertical_value_at(const VerticalValues* v, double eta) {
  if (v->n == 0) return NAN;
  if (eta <= v->eta[0]) return v->value[0];
  if (eta >= v->eta[v->n - 1]) return v->value[v->n - 1];
  int k = 0;
  while (k + 2 < v->n && eta > v->eta[k + 1]) ++k;
  double t = (eta - v->eta[k]) / (v->eta[k + 1] - v->eta[k]);
  return v->value[k] + t * (v->value[k + 1] - v->value[k]);
}

void grid_section(const SectionProfile* profile, double wsp, double dy_vp, const Polygon* outline,
                  const VerticalValues* v, int nv, int nx, int ny, SectionGrid* g) {
  double xmin = outline->x[0], xmax = xmin, ymin = outline->y[0], ymax = ymin;
  for (int i = 1; i < outline->n; ++i) {
    xmin = std::fmin(xmin, outline->x[i]);
    xmax = std::fmax(xmax, outline->x[i]);
    ymin = std::fmin(ymin, outline->y[i]);
    ymax = std::fmax(ymax, outline->y[i]);
  }
  g->nx = nx;
  g->ny = ny;
  g->x0 = xmin;
  // Nodes fall on both borders, so nx and ny must be at least 2: 11 columns over 5 m are 0.5 m
  // apart.
  g->dx = (xmax - xmin) / (nx - 1);
  g->y0 = ymin;
  g->dy = (ymax - ymin) / (ny - 1);
  // Verticals without any value do not take part.
  static const VerticalValues* use[MAXGRIDVERTICALS];
  int nu = 0;
  for (int k = 0; k < nv && nu < MAXGRIDVERTICALS; ++k) {
    if (v[k].n > 0) use[nu++] = &v[k];
  }
  for (int i = 0; i < nx; ++i) {
    double x = g->x0 + i * g->dx, s = x + dy_vp, bed = 0.0;
    bool wet = bed_elevation_at(profile, s, &bed) == 0 && bed < wsp && nu > 0;
    int k = 0;
    while (k + 1 < nu && use[k + 1]->station < s) ++k;
    for (int j = 0; j < ny; ++j) {
      double y = g->y0 + j * g->dy;
      double* out = &g->value[j * nx + i];
      *out = NAN;
      if (!wet || !inside_polygon(outline, x, y)) continue;
      // With the bed at 10 m, the surface at 12 m and y at 10.5 m, eta is 0.25; wet guarantees a
      // positive divisor.
      double eta = (y - bed) / (wsp - bed);
      if (s <= use[0]->station) {
        *out = vertical_value_at(use[0], eta);
      } else if (s >= use[nu - 1]->station) {
        *out = vertical_value_at(use[nu - 1], eta);
      } else {
        const VerticalValues* a = use[k];
        const VerticalValues* b = use[k + 1];
        double t = (s - a->station) / (b->station - a->station);
        *out = (1.0 - t) * vertical_value_at(a, eta) + t * vertical_value_at(b, eta);
      }
    }
  }
}
