// Verticals of a campaign in the surveyed section: grouping, placing, log-law fits, bed shear
// stresses and the velocity-area discharge (see the header).
#include "section_verticals.hpp"

#include <algorithm>
#include <cmath>

#include "adv_stats.hpp"

namespace {

// Builds the verticals of a section from the campaign's point statistics and sums their discharge.
// build_section_verticals groups consecutive points by lamella, sorts the groups by position, then
// gives each its bed and depth and orders its points by height before fit_vertical derives
// stresses and the mean velocity from them. Only when all are placed can the wetted stretch be
// found and divided into panels. The variant reading files keeps its profile in the static
// g_profile, which each call overwrites, so calls must not overlap.
SectionProfile g_profile;

bool same_lamella(const PointId& a, const PointId& b) { return a.j == b.j && a.k == b.k && a.l == b.l; }

// Least-squares line through (x_i, y_i), value at x = 0; the one value when n == 1.
double intercept_at_zero(const double* x, const double* y, int n) {
  if (n == 1) return y[0];
  double mx = 0, my = 0;
  for (int i = 0; i < n; ++i) mx += x[i], my += y[i];
  mx /= n, my /= n;
  double sxx = 0, sxy = 0;
  for (int i = 0; i < n; ++i) sxx += (x[i] - mx) * (x[i] - mx), sxy += (x[i] - mx) * (y[i] - my);
  // Points that all share one x give no slope, so the mean of y is returned.
  if (!(sxx > 0.0)) return my;
  return my - (sxy / sxx) * mx;
}

// Needs v->depth set, at least one point, and v->point sorted by ascending height.
void fit_vertical(const CampaignStatistics* cs, Vertical* v) {
  double z[MAXVERTICALPOINTS], u[MAXVERTICALPOINTS], ux[MAXVERTICALPOINTS], tau[MAXVERTICALPOINTS];
  for (int i = 0; i < v->n; ++i) {
    const PointRecord* p = &cs->p[v->point[i]];
    z[i] = p->z;
    u[i] = p->s.u;
    ux[i] = p->s.mean[0];
    tau[i] = reynolds_stress(p->s.cov_uw);
  }
  log_law_fit(z, u, v->n, v->depth, &v->fit);
  v->tau_loglaw = v->fit.ustar > 0.0 ? shear_velocity_stress(v->fit.ustar) : NAN;
  if (v->fit.used > 0) {
    // The fit used a contiguous run of the sorted points, so shifting both arrays by first_used
    // selects the same points for the stress line.
    v->tau_reynolds = intercept_at_zero(z + v->fit.first_used, tau + v->fit.first_used, v->fit.used);
  } else {
    v->tau_reynolds = intercept_at_zero(z, tau, v->n);
  }
  v->tau_tke = TKE_STRESS_FACTOR * WATER_DENSITY * CM2_TO_M2 * cs->p[v->point[0]].s.k;
  log_law_fit(z, ux, v->n, v->depth, &v->fit_x);
  v->ubar_x = depth_averaged_velocity(z, ux, v->n, v->depth, &v->fit_x, &v->log_bed);
}

}  // namespace

int build_section_verticals(const CampaignStatistics* cs, const SectionProfile* profile, const BaseData* base,
                            SectionVerticals* out, AnalysisStatus* st) {
  out->n = 0;
  out->wsp = profile->vp_elevation - base->dz_wsp;
  // Group the points of each lamella (the walk visits a lamella's points together).
  for (int i = 0; i < cs->n; ++i) {
    const PointRecord* p = &cs->p[i];
    // Only the latest vertical is compared, so a lamella whose points were not adjacent in cs
    // would be split in two.
    Vertical* v = out->n > 0 && same_lamella(out->v[out->n - 1].id, p->id) ? &out->v[out->n - 1] : nullptr;
    if (!v) {
      v = &out->v[out->n++];
      v->id = p->id;
      v->id.m = 0;
      v->position = lamella_position(&p->id);
      v->n = 0;
    }
    v->point[v->n++] = i;
  }
  std::stable_sort(out->v, out->v + out->n, [](const Vertical& a, const Vertical& b) { return a.position < b.position; });
  double mean_station = 0.0;
  for (int i = 0; i < out->n; ++i) {
    Vertical* v = &out->v[i];
    char name[16];
    lamella_name(&v->id, name, sizeof name);
    v->station = base->dy_vp + v->position;
    mean_station += v->station;
    if (bed_elevation_at(profile, v->station, &v->bed) != 0) {
      return status_fail(st, "lamella %s (station %.3f m) lies outside the profile", name, v->station);
    }
    // Elevations are in metres but point heights in cm: a surface at 12.0 m over a bed at 11.4 m
    // gives a depth of 60 cm.
    v->depth = (out->wsp - v->bed) * 100.0;
    if (!(v->depth > 0.0)) {
      return status_fail(st, "lamella %s (station %.3f m) lies above the water surface %.3f m HN", name, v->station,
                         out->wsp);
    }
    // Sorts indices, not records, so the statistics stay untouched; afterwards point[0] is the
    // lowest point.
    std::sort(v->point, v->point + v->n, [cs](int a, int b) { return cs->p[a].z < cs->p[b].z; });
    for (int k = 0; k < v->n; ++k) {
      const PointRecord* p = &cs->p[v->point[k]];
      if (!(p->z > 0.0 && p->z <= v->depth)) {
        return status_fail(st, "point %s/%d: height %g cm is not inside the local depth %.1f cm", name, p->id.m, p->z,
                           v->depth);
      }
    }
    fit_vertical(cs, v);
  }
  // Without points this is 0/0, a NaN that bed_elevation_at refuses, so find_wet_section then
  // fails.
  mean_station /= out->n;
  if (find_wet_section(profile, out->wsp, mean_station, base->dy_l, base->dy_r, &out->wet, st) != 0) return -1;
  double station[MAXVERTICALS], from[MAXVERTICALS], to[MAXVERTICALS];
  for (int i = 0; i < out->n; ++i) {
    station[i] = out->v[i].station;
    if (station[i] < out->wet.left || station[i] > out->wet.right) {
      char name[16];
      lamella_name(&out->v[i].id, name, sizeof name);
      return status_fail(st, "lamella %s (station %.3f m) lies outside the wetted stretch %.3f .. %.3f m", name,
                         station[i], out->wet.left, out->wet.right);
    }
  }
  mid_section_panels(station, out->n, out->wet.left, out->wet.right, from, to);
  out->discharge = 0.0;
  for (int i = 0; i < out->n; ++i) {
    Vertical* v = &out->v[i];
    v->panel_from = from[i];
    v->panel_to = to[i];
    // Clips the panel to the flowing part. A panel from 0 to 0.4 m with flow starting at 0.5 m
    // gives a = 0.5 and b = 0.4, hence no area.
    double a = std::fmax(from[i], out->wet.from), b = std::fmin(to[i], out->wet.to);
    v->panel_area = b > a ? wetted_area(profile, out->wsp, a, b) : 0.0;
    // Converts cm/s to m/s: 50 cm/s through 0.3 m² is 0.15 m³/s.
    v->q = v->ubar_x / 100.0 * v->panel_area;
    out->discharge += v->q;
  }
  // Measured between the water edges, so the mean velocity below also spreads the discharge over
  // the stretches cut off by dy_l and dy_r.
  out->wetted_area = wetted_area(profile, out->wsp, out->wet.left, out->wet.right);
  out->mean_velocity = out->wetted_area > 0.0 ? out->discharge / out->wetted_area : NAN;
  return 0;
}

int build_section_verticals_from_files(const CampaignStatistics* cs, const char* geometry, const char* basedata,
                                       SectionVerticals* out, AnalysisStatus* st) {
  if (read_section_profile(geometry, &g_profile, st) != 0) return -1;
  BaseData base;
  if (read_base_data(basedata, &base, st) != 0) return -1;
  return build_section_verticals(cs, &g_profile, &base, out, st);
}
