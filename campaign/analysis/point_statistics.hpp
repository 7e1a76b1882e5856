// One pass over the points of a campaign: the flow-axes statistics of every point with at least
// two samples, in walk order. The per-point analyses that need only these moments (flow axes,
// log law, discharge, the report) share the pass.
#pragma once

#include "flow_axes.hpp"
#include "mp_series.hpp"
#include "status.hpp"

struct PointRecord {
  PointId id;
  double y, z;  // lamella number and height (cm) of the first sample line
  int n;        // samples
  FlowAxesStats s;
};

struct CampaignStatistics {
  int n;
  PointRecord p[MAXPOINTS];
};

// Reads every point of the campaign. Fails as the campaign readers do, when the times of a
// point do not increase from every line to the next, and when no point has two samples.
int collect_campaign_statistics(const char* campaign, CampaignStatistics* out, AnalysisStatus* st);

// Checks that the times of s increase strictly; on a failure names the point.
int check_increasing_times(const PointSeries* s, AnalysisStatus* st);

// Storage for one point's samples, shared by the analyses of this group (one point at a time).
PointSeries* shared_point_series();

// Scratch array of MAXSAMPLES values for the same use.
double* shared_scratch();
