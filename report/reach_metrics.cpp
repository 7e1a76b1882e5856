// Transport measures of a reach (formulas in reach_metrics.hpp).
#include "report/reach_metrics.hpp"

#include <cmath>

namespace kavoreport {

ReachMetrics reach_metrics(const ReachValues& v) {
  ReachMetrics m;
  m.velocity = v.flow / v.area;
  m.dai = v.alpha * (1.0 + v.area / v.astor) * v.length / m.velocity;
  m.residence = v.astor / (v.alpha * v.area);
  m.fmed200 = (1.0 - std::exp(-200.0 * v.alpha / m.velocity)) * v.astor / (v.area + v.astor);
  m.peclet = m.velocity * (v.length / v.nseg) / v.disp;
  return m;
}

// The in-range test is negated so that NaN, which fails both comparisons, is flagged too; 0.1 and
// 10 themselves pass as identifiable, while 0.0999 and infinity are flagged.
bool poorly_identifiable(double dai) { return !(dai >= 0.1 && dai <= 10.0); }

}  // namespace kavoreport
