// Transport measures of one reach from its final parameters (estimates where the reach was
// estimated, the values read otherwise):
//   mean velocity            u    = Q / A                                [m/s]
//   Damkoehler number        DaI  = alpha (1 + A/As) L / u               [-]
//   storage residence time   t_s  = As / (alpha A)                       [s]
//   median-travel fraction   F_med(200 m) = (1 - exp(-200 alpha / u)) As / (A + As)   [-]
//   cell Peclet number       Pe   = u dx / D,  dx = L / segments         [-]
// DaI far from 1 means the exchange is too slow (DaI < 0.1) or too fast (DaI > 10) over the
// reach to be told apart from advection and dispersion: the storage parameters are poorly
// identifiable.  F_med is the share of the median travel time over 200 m spent in storage.
#pragma once

namespace kavoreport {

struct ReachValues {
  double length;   // L [m]
  int nseg;        // segments
  double flow;     // Q at the reach centre [m3/s]
  double area;     // A [m2]
  double disp;     // D [m2/s]
  double astor;    // As [m2]
  double alpha;    // [1/s]
};

struct ReachMetrics {
  double velocity, dai, residence, fmed200, peclet;
};

// The measures above; a quotient whose divisor is 0 is +inf or NaN as IEEE arithmetic gives it
// (written as "inf"/"nan" in the tables).
ReachMetrics reach_metrics(const ReachValues& v);

// True when DaI lies outside 0.1 .. 10 (or is not a number).
bool poorly_identifiable(double dai);

}  // namespace kavoreport
