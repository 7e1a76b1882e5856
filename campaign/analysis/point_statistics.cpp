// The campaign pass of the flow-axes statistics.
#include "point_statistics.hpp"

#include "progress_bar.hpp"

namespace {

// One point's samples and a scratch series; too large for the stack.
PointSeries g_series;
double g_scratch[MAXSAMPLES];
PointList g_points;

}  // namespace

// This is the buffer collect_campaign_statistics reads each point into, so a campaign pass
// overwrites a series a caller still holds here.
PointSeries* shared_point_series() { return &g_series; }

double* shared_scratch() { return g_scratch; }

int check_increasing_times(const PointSeries* s, AnalysisStatus* st) {
  bool increasing = true;
  // Equal times fail too: 0, 0.02, 0.02 stops at k = 2. A series of fewer than two samples passes.
  for (int k = 1; k < s->n && increasing; ++k) increasing = s->t[k] > s->t[k - 1];
  if (increasing) return 0;
  char name[16];
  lamella_name(&s->id, name, sizeof name);
  return status_fail(st, "point %s/%d: the times do not increase", name, s->id.m);
}

int collect_campaign_statistics(const char* campaign, CampaignStatistics* out, AnalysisStatus* st) {
  out->n = 0;
  if (list_campaign_points(campaign, &g_points, st) != 0) return -1;
  ProgressBar bar;
  progress_begin(&bar, g_points.n);
  // Wipes the bar on every return below, the failures included.
  ProgressScope scope{&bar};
  for (int i = 0; i < g_points.n; ++i) {
    progress_update(&bar, i);
    if (read_point_series(campaign, &g_points.id[i], &g_series, st) != 0) return -1;
    // Skipped points get no record, so an index into out->p need not match one into g_points.
    if (g_series.n < 2) continue;
    if (check_increasing_times(&g_series, st) != 0) return -1;
    // Cannot overrun: the list holds at most MAXPOINTS ids and each adds at most one record.
    PointRecord* r = &out->p[out->n++];
    r->id = g_series.id;
    r->y = g_series.y;
    r->z = g_series.z;
    r->n = g_series.n;
    const double* const v[3] = {g_series.v[0], g_series.v[1], g_series.v[2]};
    flow_axes_statistics(g_series.t, v, g_series.n, g_scratch, &r->s);
  }
  if (out->n == 0) return status_fail(st, "no point of %s has two samples", campaign);
  return 0;
}
