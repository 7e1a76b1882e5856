// Printed reports of the least-squares engine: print controls, summary of initial conditions,
// iteration reports, and the final results report (error summary, observation table,
// standardized residual plots, covariance and correlation matrices, estimates with their
// confidence limits), with the percentage points of Student's t and of the standard normal
// distribution that the confidence limits use.
//
// Every routine writes through the record layer to one unit (the estimation report stream)
// and calls the engine's page heading routine where a section starts.  The routines read the
// iteration state through the slots of slots.hpp and change nothing of it.
//
// Conventions: vectors are 0-based pointers to entries 1..n in order; `ifixed` is the mask the
// engine works with (0 = estimated); packed symmetric matrices hold the lower triangle by
// rows, entry (i, j), i >= j, at position i(i-1)/2 + j (1-based).
#pragma once

#include "leastsq/slots.hpp"
#include "records/records.hpp"

namespace leastsq {

// Page heading routine (the engine's NLHDRN): page flag in/out, wide flag, subheading flag.
using HeadingFn = void (*)(int* page, int wide, int isubhd);

// Where a report goes: the unit, the heading routine and the heading state of this NLSWC call.
struct ReportOut {
  records::Unit* unit;
  HeadingFn heading;
  int* page;   // page flag of the heading routine (0 until the first heading of the call)
  int wide;    // version line at the right margin (1 for NLSWC)
};

// ---- the report stream ------------------------------------------------------------------------
// Every routine of the engine writes through this unit during an NLSWC call.
extern records::Unit g_report;
struct ReportState {
  int page;        // a heading has been written in this NLSWC call
  int wide;        // version line at the right margin (always 1 for NLSWC)
  int printed;     // the step-size table was written
  int iterpage;    // the next iteration report starts a new page
  int flags[5];    // print flags p1..p5, indexed by PrintFlag
};
// The print flags decoded from NPRT.
enum PrintFlag {
  PRINT_SUMMARY = 0,          // p1: step-size table and summary of initial conditions
  PRINT_ITERATIONS = 1,       // p2: iteration reports (1 first and last, 2 every iteration)
  PRINT_FIT_TABLE = 2,        // p3: observation table (its value is the detail level)
  PRINT_RESIDUAL_PLOTS = 3,   // p4: standardized residual plots
  PRINT_ESTIMATES = 4,        // p5: estimates (2: with the covariance and correlation matrices)
};
extern ReportState g_rpt;
// The engine's report stream with the page heading of this NLSWC call.
ReportOut report_out();

// ---- print controls and page heading (report_heading.cpp) ------------------------------------
// Decodes NPRT into the five print flags iprt[0..4] (p1..p5): for nprt >= 0 flag k is the k-th
// of the last five decimal digits; for nprt < 0 the flags are 1, 1, 1, 1, 2.
void PRTCNT(int nprt, int ndigit, int iprt[5]);
// The page heading: page flag in/out, wide flag, subheading flag.
void NLHDRN(int* page, int wide, int isubhd);
// The version line, at the right margin when `wide` is set.
void VERSP(int wide);

// ---- step-size table (report_steps.cpp) ------------------------------------------------------
// With `head` the page heading, the table heading and the lines of the parameters before
// `jlast` (0-based); then the line of parameter `jlast` with its failing rows; after the last
// parameter the notes and the selection constants.
void STPOUT(int head, int npar, int jlast, const double* par, const int* ifixd,
            const double* scale, const double* stp, const int* nfail, const int* ifail, int n,
            int exm, int neta, double exmpt, int nprt1);

// ---- summary of initial conditions and iteration reports -------------------------------------
// Summary of initial conditions.  printed: the step-size table was written (then the parameter
// table and its heading are left out); par, ifixed, scale, stp: npar entries; r: the n weighted
// residuals sqrt(w)(y - f) at the starting values; iv, v: iteration state after the defaults
// and overrides.  The Euclidean norm of r is the engine's scaled DNRM2.
void NLISM(const ReportOut& o, int printed, const double* par, int npar, const int* ifixed,
           const double* scale, const double* stp, int n, int nnzw, int m, int npare,
           const int* iv, const double* v, const double* r);

// One iteration report.  p2: second print flag; x: the npare packed parameters; iterpage:
// in/out page flag of the iteration reports (1 at the start of the estimation loop).
void NLITRP(const ReportOut& o, int p2, const int* iv, const double* v, const double* x,
            int npar, const int* ifixed, int nnzw, int npare, int* iterpage);

// Lists the n values (unfixed parameters in parameter order) with the indices of the zero
// entries of ifixed, seven to a line.
void LSTVCF(records::Unit& u, int n, const double* values, int npar, const int* ifixed);

// ---- final results report --------------------------------------------------------------------
// Everything the final report reads.  sdpv and sdres are written to (set to the not-computed
// value) when the report is a short one after an error.
struct FinalReport {
  const double* y;
  const double* wt;
  const double* xm;
  int n, m, ixm, nnzw;
  const double* par;
  int npar;
  const int* ifixed;
  int npare;
  const double* res;
  const double* pv;
  double* sdpv;
  double* sdres;
  const double* vcv;   // packed covariance, npare(npare+1)/2 entries (may be null when code != 0)
  int covtype;         // 1, 2, 3
  int ndf;
  double rss, rsd, yss, cond;
  int exact;
  int code;            // ERRCHK code
  int flags[COND_COUNT];   // condition flags, indexed by ConditionFlag
  int p3, p4, p5;      // print flags
};

// The final report: sections in the order of the report flow for the ERRCHK code.
void NLOUT(const ReportOut& o, FinalReport& f);
// Error summary: heading, banner, "ERROR SUMMARY" and one paragraph per set condition flag.
void NLSKL(const ReportOut& o, const int flags[COND_COUNT]);
// Observation table with the given detail level (no heading of its own).
void FITPT1(records::Unit& u, const FinalReport& f, int detail);
// Standardized residual plots (no heading of its own).
void FITPT2(records::Unit& u, const FinalReport& f);
// Covariance and correlation matrices of the estimated parameters (no heading of its own).
void VCVOTF(records::Unit& u, int npare, const double* vcv, int npar, const int* ifixed,
            int covtype);
// Prints the matrix of the packed covariance a, in blocks of seven columns: layout 1 the full
// square (covariances above, variances on, correlations below the diagonal), layout 0 the
// lower triangle of a as it stands.
void MATPRF(records::Unit& u, const double* a, int npare, int layout, const int* ifixed,
            int npar);

// ---- percentage points -----------------------------------------------------------------------
double GETPI();
// Percentage point of the standard normal distribution, 0 < p < 1.
double PPFNML(double p);
// Percentage point of Student's t distribution with nu degrees of freedom (0 for nu <= 0).
double PPFT(double p, int nu);
// True when value is the not-computed marker: same sign and same magnitude.
bool MVCHK(double value, double marker);

}  // namespace leastsq
