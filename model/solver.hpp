// Transport solver of kavo: segment grid and coefficients, the time loop with the conservative
// and the reactive step, boundary and flow changes, the steady-state solution and the output
// files of the print locations.
//
// Every routine works on the shared model state of model/state.hpp (kavo1, kavo2, kavod,
// ldevices); arrays are indexed from 1 as described there.  Routines that take `nseg` work on
// segments 1..nseg only: the final simulation passes kavod.NSEGTOT, a simulation of the
// estimation stage passes its number of simulated segments.  Segment nseg is then treated as the
// last segment (downstream boundary row).  The scheme needs nseg >= 2; the input reader rejects
// streams of fewer segments.
//
// Equations (main channel C, storage zone S, sorbed concentration E, per solute):
//   dC/dt = -Q/A dC/dx + 1/A d/dx(A D dC/dx) + q/A (cL - C) + alpha (S - C) - lambda C
//           + rhosorb (E - Kd C)
//   dS/dt = alpha A/As (C - S) - lambda_s S + mu_s (B - S)
//   dE/dt = k_s (Kd C - E)
// discretised on segment centres with equal weights on the old and the new time level; the
// storage zone is eliminated from the channel row, which leaves one tridiagonal system per
// solute and step.  The matrix is factorised when the flow or the parameters change; a step
// only assembles the right-hand side and back-substitutes.
//
// Nothing is allocated: the work vectors of a step and of the steady-state solve are static
// arrays of MAXSEG + 1 doubles.
#pragma once

#include "model/state.hpp"

namespace kavo {

// ---- segment grid and coefficients ------------------------------------------------------------

// Segment-centre distances.
//   nseg    on input: number of segments
//   seglen  on input: seglen[1..nseg], segment lengths
//   xstart  on input: distance at the upstream boundary
//   xseg    on output: xseg[1..nseg], distances of the segment centres
void distance(int nseg, const double* seglen, double xstart, double* xseg);

// Preparation at initialisation, on all kavod.NSEGTOT segments: RDTSEC (dynamic run only),
// USTIME[NBOUND+1] = 9.99e101, KBC = 1, TNEXTBC, TNEXTQ, the geometric factors (preproc1), for a
// dynamic run the reaction factors and the factorised time-step matrix (preproc2, preproc3 with
// the previous level equal to the current one), and the next stop time (setstop).
// Needs RUNTYPE (kavo2), the reach, flow and boundary input, kavod.DCOEF.
void preproc();

// Geometric factors DFACE, SDXN, SDXP, PDXN, PDXP, WNEXT, WOWN, ADVD of segments 1..nseg from
// SEGLEN and kavod.DCOEF.  DFACE[nseg] = DCOEF[nseg].
void preproc1(int nseg);

// Reaction factors of one time step for segments 1..nseg and every solute: DECSZDT, SORCHDT,
// SORSZDT, SORBFAC, BKGSRC.  Needs RDTSEC.
void preproc2(int nseg);

// Time-step matrix LOWC, UPC, AFACE, EXDT, CIMPL, SZDEN and the right-hand-side coefficients
// CEXPL, CSEXPL, LATSRC for segments 1..nseg, then the factorisation FACL, FACD of every solute.
//   use_saved_previous  0: the previous time level is the current one (start of a run);
//                       1: the previous level is CIMPLOLD, EXDTOLD, LATQINOLD, LATCINOLD,
//                          ACHANOLD (after a flow change inside a run).
void preproc3(int nseg, int use_saved_previous);

// ---- time loop ----------------------------------------------------------------------------------

// One output pass of the final simulation on all segments: kavod.NPRSTEP steps of DT hours,
// each applying the changes that have come due (with the warning of a change not aligned with
// the time step written to echo.out), the conservative or reactive step, and, with unsteady
// flow, saven_after_step.  Advances kavo1.TIME.
void dynamic();

// One conservative step of every solute on segments 1..nseg: CCH, CSZ, BCPREV.
void conser(int nseg);

// One reactive step of every solute on segments 1..nseg: CCH, CSZ, CSED, BCPREV.
void react(int nseg);

// ---- boundary and flow changes ----------------------------------------------------------------

// Next stop time: TNEXT and CHANGEKIND from TNEXTQ and TNEXTBC (option 3: TNEXTBC is first
// lowered to TNEXTQ).
void setstop();

// Applies the change due at TNEXT ("QChange", "BCondition" or "Both", the flow first) and
// chooses the next stop.  A flow change reads the next flow set, puts it on the segments and
// refactorises segments 1..nseg with the saved previous level.
//   t  on input: end time of the current step (kavo1.TIME in the final simulation, the
//      loop's own clock in an estimation simulation); an interpolated boundary (option 3) is
//      evaluated at t.
void update(int nseg, double t);

// Boundary change at the end time t of the current step.  Options 1 and 2: the next table entry
// comes into force.  Option 3: BCVAL[KBC][j] is the table interpolated at t; once t lies past
// the last entry time the last entry's value is kept (the table is never read beyond NBOUND).
void bcchange(double t);

// Flow change: next flow set (readq), flow on the segments (qainit), TNEXTQ += QINT from TNEXT,
// and with option 2 the flux entries KBC..NBOUND divided by the new upstream flow QLOCQ[1].
void qchange();

// y1 + (y2 - y1)*((x - x1)/(x2 - x1)).
double yinterp(double x, double x1, double x2, double y1, double y2);

// Makes the current coefficients of segments 1..nseg the previous time level (LOWCOLD, UPCOLD,
// EXDTOLD, ACHANOLD, LATQINOLD, CIMPLOLD, LATCINOLD, QENDOLD, AFACEENDOLD) and recomputes CEXPL,
// CSEXPL, LATSRC for a step without change.
void saven(int nseg);

// saven after a step of an unsteady-flow run, done only when preproc3 has changed the
// coefficients since the last saven: until the next change another saven would recompute the
// same previous level and the same right-hand-side coefficients.
void saven_after_step(int nseg);

// Start of a dynamic run, in two parts:
//   setup2: with unsteady flow only: rewinds the flow file, passes over its NQLOC + 2 leading
//           data records, reads the first flow set (readq) and puts it on the segments (qainit);
//   setup3: preproc2 and preproc3 on segments 1..nseg (previous level = current), the boundary
//           table rebuilt from BCRAW, KBC = 1, TNEXTBC, BCPREV, TNEXTQ, setstop.
// The caller follows them with saven(nseg).  start_dynamic_run(nseg) does all three.
void setup2();
void setup3(int nseg);
void start_dynamic_run(int nseg);

// ---- steady-state solution -----------------------------------------------------------------------

// Steady-state CCH, CSZ and CSED of segments 1..nseg for every solute, with the first boundary
// entry BCVAL[1][j] upstream (ssdiff, then ssconc).
void steady(int nseg);
void ssdiff(int nseg);
void ssconc(int nseg);

// Tridiagonal solve without pivoting into CCH[j][1..nseg].  l, m, u, r: [1..nseg]; m and r are
// overwritten.
void matrix(int nseg, double* l, double* m, const double* u, double* r, int j);

// ---- counting rules of the final simulation ----------------------------------------------------

// Number of output passes NOUT = (K + 1) div nprstep + 1, K = (tfinal - time)/dt truncated
// towards zero (the quotient is formed as a double first).  0 or less means no pass.
int output_pass_count(double time, double tfinal, double dt, int nprstep);

// The output passes of a dynamic final simulation: NOUT times dynamic() and one record per
// solute (output).  Needs the output files open and the first record written (outinit).
void run_output_passes();

// ---- print locations and output files ----------------------------------------------------------

// Value of a per-segment quantity v at print location i: v[k] + (v[k+1] - v[k])*PRWT[i],
// k = PRSEG[i]; for a per-segment array (QSEG) and for solute j of a per-segment-and-solute
// array (CCH, CSZ, CSED).
double print_value(const double* v, int i);
double print_value(const double (*v)[MAXSEG + 1], int j, int i);

// Print-location table and, in a dynamic run, the initial conditions to echo.out and the first
// record of every output file at kavo1.TIME.  Output files must be open (openfile2).
void outinit();

// Values of solute j at the print locations into cval[1..NPRLOC] (main channel) and
// sval[1..NPRLOC] (storage zone, PRTOPT = 2), and the record of solute j at kavo1.TIME in its
// output file and, with ISORB = 1, in its sorbed-concentration file.
void output(int j, double* cval, double* sval);

// Steady-state profiles: one record per segment in every output file (and sorbed file).
void outputss();

// The flow changes use the flow-file reader of model/input.hpp: readq (next flow set) and
// qainit (the flow set on the segments); setup2 also uses its line reader getline.

}  // namespace kavo
