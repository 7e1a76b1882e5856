// The bound on the number of time steps of a simulation.
//
// With K = trunc((t_final - t_0)/dt), the final simulation of a dynamic run makes
// NOUT * NPRSTEP steps, NOUT = (K + 1) div NPRSTEP + 1; an estimation-stage simulation makes
// trunc((t_est - t_0)/dt) + 2.  Both are evaluated in double precision: |K| may be far beyond
// any integer type (t_final = 1e300 h, or dt = 1e-10 h), and the comparison with the bound
// needs only the order of magnitude to be right there; below 2^53 every value is exact.
#include "model/step_bound.hpp"

#include <cmath>
#include <cstring>

namespace kavo {

namespace {

bool dynamic_run() { return std::strncmp(kavo2.RUNTYPE, "Steady-State", 12) != 0; }

}  // namespace

double final_step_count(double time, double tfinal, double dt, int nprstep) {
  const double k = std::trunc((tfinal - time) / dt);
  if (std::isnan(k)) return HUGE_VAL;
  const double n = static_cast<double>(nprstep);
  const double nout = std::trunc((k + 1.0) / n) + 1.0;
  if (nout <= 0.0) return 0.0;
  return nout * n;
}

double estimation_step_count(double time, double tfinalest, double dt) {
  const double k = std::trunc((tfinalest - time) / dt);
  if (std::isnan(k)) return HUGE_VAL;
  return k + 2.0 > 0.0 ? k + 2.0 : 0.0;
}

void check_final_steps() {
  if (!dynamic_run()) return;
  const double steps = final_step_count(kavo1.TIME, kavod.TFINAL, kavo1.DT, kavod.NPRSTEP);
  if (steps <= MAXSTEPS) return;
  const double limit = MAXSTEPS;
  const records::Item items[] = {records::D(kavo1.TIME), records::D(kavod.TFINAL),
                                 records::D(kavo1.DT),   records::D(kavod.PRTINT),
                                 records::D(steps),      records::D(limit)};
  fatal_input("(/,/,2X,'Error: The simulation needs more time steps than allowed.',/,/,2X,'Increase the time step or shorten the simulated time.  To increase',/,2X,'the allowable number of time steps, set KAVO_MAXSTEPS and rebuild.',/,/,10X,'Starting Time {TIME}                [hr] : ',1P,E16.8,/,10X,'Ending Time {TFINAL}                [hr] : ',1P,E16.8,/,10X,'Integration Time Step {DT}          [hr] : ',1P,E16.8,/,10X,'Requested Print Interval {PRTINT}   [hr] : ',1P,E16.8,/,10X,'Number of Time Steps                     : ',1P,E16.8,/,10X,'Maximum number allowed (KAVO_MAXSTEPS)   : ',1P,E16.8,/,/)",
              items, 6);
}

void check_estimation_steps() {
  if (!dynamic_run()) return;
  const double steps = estimation_step_count(kavo1.TIME, kavo1.TFINALEST, kavo1.DT);
  if (steps <= MAXSTEPS) return;
  const double limit = MAXSTEPS;
  const records::Item items[] = {records::I(kavoest.IREACH), records::D(kavo1.TIME),
                                 records::D(kavo1.TFINALEST), records::D(kavo1.DT),
                                 records::D(steps),           records::D(limit)};
  fatal_input("(/,/,2X,'Error: The estimation simulation of a reach needs more time steps',/,2X,'than allowed.',/,/,2X,'Check the observation times or increase the time step.  To increase',/,2X,'the allowable number of time steps, set KAVO_MAXSTEPS and rebuild.',/,/,10X,'Reach Number                             : ',I5,/,10X,'Starting Time {TIME}                [hr] : ',1P,E16.8,/,10X,'Last Observation plus 2 Steps       [hr] : ',1P,E16.8,/,10X,'Integration Time Step {DT}          [hr] : ',1P,E16.8,/,10X,'Number of Time Steps                     : ',1P,E16.8,/,10X,'Maximum number allowed (KAVO_MAXSTEPS)   : ',1P,E16.8,/,/)",
              items, 6);
}

}  // namespace kavo
