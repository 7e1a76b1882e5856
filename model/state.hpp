// Shared state of the transport model kavo: capacity limits, file channels, the main record
// `kavo1`, the text record `kavo2`, the values the driver hands to the routines (`kavod`), the
// estimation controls and observations (`kavoest`), and the fatal input error routines.
//
// Indexing convention (one rule for every array below):
//   every array is declared one element longer than its capacity and is indexed from 1, exactly
//   as the model equations number segments, reaches, solutes, locations and entries; element 0 is
//   unused and stays 0.  The one exception is `REACHEND`, whose element 0 is part of the data
//   (REACHEND[0] == 0, the segment "before" reach 1).
//   Per-segment-and-solute arrays are two-dimensional.  The concentrations and the
//   coefficients that the time step computes and sweeps along the stream (CCH, CSZ, CSED,
//   CIMPL, FACL, FACD, CEXPL, ...) are solute first, so that one solute's values of successive
//   segments are adjacent: CCH[j][i] is solute j, segment i (j = 1..MAXSOLUTE, i = 1..MAXSEG).
//   The parameters as read per segment record (LATCIN, DECAYCH, DECAYSZ, SORBCH, SORBSZ,
//   RHOSORB, KD, CSZBKG) are segment first: KD[i][j] is segment i, solute j; the solver reads
//   them only when the coefficients change.  Per-entry-and-solute tables are entry first:
//   BCVAL[i][j] is boundary entry i, solute j; QLOCC[k][j] is flow location k, solute j.
//   When a routine needs a plain 0-based vector of n values (for example the least-squares
//   engine), pass &A[1].
//
// Segments are numbered from the upstream end; reach r covers segments REACHEND[r-1]+1 ..
// REACHEND[r].  Counts, indices and options are 32-bit ints, every real value a double, texts
// are blank-padded fixed-length strings (with one extra byte holding a terminating NUL so they
// can also be used as C strings; the NUL is never written to a file).
//
// Units: times in hours, rate coefficients per second (factor 3600), lengths, areas, flows and
// concentrations in the user's units L, L^2, L^3/s, mass/L^3.
//
// The state is zero at program start (static storage) and lives until the program ends.
#pragma once

#include "records/records.hpp"

namespace kavo {

// ---- capacity limits (fixed at build time; the fatal messages name them) -------------------------
// The build sets them from the CMake cache variables KAVO_MAXREACH, KAVO_MAXSEG, KAVO_MAXPRINT,
// KAVO_MAXBOUND, KAVO_MAXFLOWLOC and KAVO_MAXOBS (defaults as below).  The fatal messages write
// a limit in five columns (I5), hence the upper bound of the checks.
#ifndef KAVO_MAXREACH
#define KAVO_MAXREACH 30
#endif
#ifndef KAVO_MAXSEG
#define KAVO_MAXSEG 5000
#endif
#ifndef KAVO_MAXPRINT
#define KAVO_MAXPRINT 30
#endif
#ifndef KAVO_MAXBOUND
#define KAVO_MAXBOUND 200
#endif
#ifndef KAVO_MAXFLOWLOC
#define KAVO_MAXFLOWLOC 30
#endif
#ifndef KAVO_MAXOBS
#define KAVO_MAXOBS 200
#endif
constexpr int MAXREACH = KAVO_MAXREACH;       // reaches
constexpr int MAXSEG = KAVO_MAXSEG;           // segments of the whole stream
constexpr int MAXPRINT = KAVO_MAXPRINT;       // print locations
constexpr int MAXSOLUTE = 1;                  // solutes
constexpr int MAXBOUND = KAVO_MAXBOUND;       // entries of the upstream boundary table
constexpr int MAXFLOWLOC = KAVO_MAXFLOWLOC;   // flow locations of an unsteady flow file
constexpr int MAXOBS = KAVO_MAXOBS;           // observations of one reach
static_assert(MAXREACH >= 1 && MAXREACH <= 99999, "KAVO_MAXREACH must lie in 1..99999");
static_assert(MAXSEG >= 2 && MAXSEG <= 99999, "KAVO_MAXSEG must lie in 2..99999");
static_assert(MAXPRINT >= 1 && MAXPRINT <= 99999, "KAVO_MAXPRINT must lie in 1..99999");
static_assert(MAXBOUND >= 1 && MAXBOUND <= 99999, "KAVO_MAXBOUND must lie in 1..99999");
static_assert(MAXFLOWLOC >= 2 && MAXFLOWLOC <= 99999, "KAVO_MAXFLOWLOC must lie in 2..99999");
static_assert(MAXOBS >= 1 && MAXOBS <= 99999, "KAVO_MAXOBS must lie in 1..99999");
constexpr int NPARMAX = 10;      // model parameters of the estimation

// ---- channel table ----------------------------------------------------------------------------
// Entries of `ldevices`.  Solute j writes to entry LD_OUT + j - 1 (6 + j) and its sorbed
// concentrations to entry LD_SORB + j - 1 (8 + j); with MAXSOLUTE = 1 these do not collide.
enum LdevEntry {
  LD_CONTROL = 1,   // control.inp                    number 10
  LD_PARAM = 2,     // parameter file                 number 11
  LD_FLOW = 3,      // flow file                      number 12
  LD_DATA = 4,      // data file (observations)       number 13
  LD_NLSQIN = 5,    // NLSQFIT input file             number 14
  LD_ECHO = 6,      // echo.out                       number 30
  LD_OUT = 7,       // output file of solute 1        number 40
  LD_PAREST = 8,    // parameter estimates file       number 31
  LD_SORB = 9,      // sorbed-concentration file 1    number 60
  LD_NLSQOUT = 10,  // NLSQFIT output file            number 16 (also the engine's report stream)
};
constexpr int NLDEV = 10;

struct Ldevices {
  int number[NLDEV + 1];            // channel numbers, filled once by `fill_ldevices`
  records::Unit unit[NLDEV + 1];    // the open file of each entry (UNIT_CLOSED when not open)
};

// ---- main record -----------------------------------------------------------------------------
// Members in the declared order of the model description; see the indexing convention above.
struct Kavo1 {
  int NSOL;                                  // number of solutes
  int NQLOC;                                 // number of flow locations (unsteady flow)
  int KBC;                                   // index of the upstream boundary entry in force
  int PRSEG[MAXPRINT + 1];                   // segment of each print location (value lies
                                             //   between this segment and the next)
  int FLIDX[MAXSEG + 1];                     // flow location just downstream of each segment centre
  int IFIXED[NPARMAX + 1];                   // 0 = estimated, other = fixed, per model parameter
  int REACHEND[MAXREACH + 1];                // last segment of each reach; REACHEND[0] == 0
  double DSCOND;                             // downstream boundary condition [mass/L^2-s]
  double TIME;                               // current time [hour]; starts at TBEGIN
  double TFINALEST;                          // end time of the estimation-stage simulations [hour]
  double DT;                                 // integration time step [hour]
  double QINT;                               // flow interval [hour]; 0 = steady flow
  double RDTSEC;                             // 1/(DT*3600) [1/s]
  double TNEXT;                              // time of the next pending change [hour]
  double TNEXTQ;                             // time of the next flow change [hour]
  double TNEXTBC;                            // time of the next upstream boundary change [hour]
  double QUP;                                // flow rate at the upstream boundary [L^3/s]
  double ASTOR[MAXSEG + 1];                  // storage zone cross-sectional area [L^2]
  double SEGLEN[MAXSEG + 1];                 // segment length [L]
  double QSEG[MAXSEG + 1];                   // flow rate at the segment centre [L^3/s]
  double USTIME[MAXBOUND + 2];               // times of the boundary entries [hour];
                                             //   USTIME[NBOUND+1] = 9.99e101
  double ACHAN[MAXSEG + 1];                  // main channel cross-sectional area [L^2]
  double ALPHA[MAXSEG + 1];                  // storage zone exchange coefficient [1/s]
  double LATQIN[MAXSEG + 1];                 // lateral inflow per unit length [L^3/s-L]
  double PRWT[MAXPRINT + 1];                 // interpolation weight of each print location
  double QLOCQ[MAXFLOWLOC + 1];              // flow rate at each flow location
  double QLOCA[MAXFLOWLOC + 1];              // channel area at each flow location
  double FLWT[MAXSEG + 1];                   // weight of the centre between its flow locations
  double FLDN[MAXSEG + 1];                   // centre to downstream flow location [segment lengths]
  double FLUP[MAXSEG + 1];                   // upstream flow location to centre [segment lengths]
  double DFACE[MAXSEG + 1];                  // dispersion coefficient at face i|i+1 [L^2/s]
  double SDXN[MAXSEG + 1];                   // geometric factors of the grid
  double SDXP[MAXSEG + 1];
  double PDXN[MAXSEG + 1];
  double PDXP[MAXSEG + 1];
  double WNEXT[MAXSEG + 1];
  double WOWN[MAXSEG + 1];
  double ADVD[MAXSEG + 1];
  double EXDT[MAXSEG + 1];                   // storage exchange factor of one time step
  double AFACE[MAXSEG + 1];                  // area at face i|i+1
  double LOWC[MAXSEG + 1];                   // sub-diagonal of the time-step matrix
  double UPC[MAXSEG + 1];                    // super-diagonal of the time-step matrix
  double QLOCLAT[MAXFLOWLOC + 2];            // lateral inflow of the stretch ending at location k
  double BCPREV[MAXSOLUTE + 1];              // upstream concentration, previous time level
  double BCVAL[MAXBOUND + 1][MAXSOLUTE + 1]; // boundary table as concentrations
  double LATCIN[MAXSEG + 1][MAXSOLUTE + 1];  // lateral inflow concentration
  double CCH[MAXSOLUTE + 1][MAXSEG + 1];     // main channel concentration
  double CSZ[MAXSOLUTE + 1][MAXSEG + 1];     // storage zone concentration
  double DECAYCH[MAXSEG + 1][MAXSOLUTE + 1]; // main channel first-order decay rate [1/s]
  double QLOCC[MAXFLOWLOC + 2][MAXSOLUTE + 1];  // lateral inflow conc. of the stretch ending at k
  double DECSZDT[MAXSOLUTE + 1][MAXSEG + 1]; // storage decay rate * time step [s]
  double CIMPL[MAXSOLUTE + 1][MAXSEG + 1];   // implicit coefficient of the channel equation
  double FACL[MAXSOLUTE + 1][MAXSEG + 1];    // multipliers of the factorised matrix
  double FACD[MAXSOLUTE + 1][MAXSEG + 1];    // pivots of the factorised matrix
  int IBOUND;                                // boundary condition option 1, 2 or 3
  int NBOUND;                                // number of upstream boundary entries
  double BCRAW[MAXBOUND + 1][MAXSOLUTE + 1]; // boundary values as read
  int NRCH;                                  // number of reaches
  // estimation group state (five ints)
  int IWEIGHT;                               // weight revision option (0 or 1)
  int NGRPRCH;                               // reaches read since the last estimation
  int ISEGFIRST;                             // first segment of the current group
  int NSEGSIM;                               // segments simulated for the current group
  int NOBSRCH;                               // groups estimated so far (observed reaches)
  double CSED[MAXSOLUTE + 1][MAXSEG + 1];    // sorbed concentration
  double SORSZDT[MAXSOLUTE + 1][MAXSEG + 1]; // storage sorption rate * time step [s]
  double KD[MAXSEG + 1][MAXSOLUTE + 1];      // distribution coefficient [L^3/M]
  double ESTWK1[100 + 1];                    // estimation work arrays
  double ESTWK2[200 + 1];
  double QENDOLD[2 + 1];                     // QSEG at first and last segment, previous level
  double ACHANOLD[MAXSEG + 1];               // ACHAN, previous time level
  double LATQINOLD[MAXSEG + 1];              // LATQIN, previous time level
  double AFACEENDOLD[2 + 1];                 // AFACE at first and last segment, previous level
  double EXDTOLD[MAXSEG + 1];
  double LOWCOLD[MAXSEG + 1];
  double UPCOLD[MAXSEG + 1];
  double LATCINOLD[MAXSOLUTE + 1][MAXSEG + 1];
  double CIMPLOLD[MAXSOLUTE + 1][MAXSEG + 1];
  double SZDEN[MAXSOLUTE + 1][MAXSEG + 1];   // denominator of the storage zone update
  double BKGSRC[MAXSOLUTE + 1][MAXSEG + 1];  // storage zone sorption source
  double SORBFAC[MAXSOLUTE + 1][MAXSEG + 1]; // sorption factor of the channel equation
  double SORCHDT[MAXSOLUTE + 1][MAXSEG + 1]; // channel sorption rate * time step [s]
  double CEXPL[MAXSOLUTE + 1][MAXSEG + 1];   // right-hand-side coefficients of the time step
  double CSEXPL[MAXSOLUTE + 1][MAXSEG + 1];
  double LATSRC[MAXSOLUTE + 1][MAXSEG + 1];
  double DECAYSZ[MAXSEG + 1][MAXSOLUTE + 1]; // storage zone first-order decay rate [1/s]
  double CSZBKG[MAXSEG + 1][MAXSOLUTE + 1];  // background storage zone concentration [M/L^3]
  double SORBSZ[MAXSEG + 1][MAXSOLUTE + 1];  // storage zone sorption rate coefficient [1/s]
  double RHOSORB[MAXSEG + 1][MAXSOLUTE + 1]; // accessible sediment/volume water * SORBCH
  double SORBCH[MAXSEG + 1][MAXSOLUTE + 1];  // main channel sorption rate coefficient [1/s]
};

// ---- text record ------------------------------------------------------------------------------
struct Kavo2 {
  char RUNTYPE[13];     // "Steady-State", "Reactive    " or "Conservative" (12 chars + NUL)
  char CHANGEKIND[13];  // "BCondition  ", "QChange     " or "Both        " (12 chars + NUL)
};

// ---- values held by the driver ------------------------------------------------------------------
// Not part of the main record; handed to the routines that need them.
struct KavoDriver {
  int NSEGTOT;                   // number of segments = REACHEND[NRCH]
  int ISORB;                     // sorption option 0/1
  int IDECAY;                    // decay option 0/1
  int NPRSTEP;                   // time steps per printed record
  int PRTOPT;                    // print option 1/2
  int NPRLOC;                    // number of print locations
  int IOPT;                      // interpolation option of the print locations 0/1
  double PRTINT;                 // requested print interval [hour]
  double TFINAL;                 // ending time [hour]
  double XSTART;                 // distance at the upstream boundary [L]
  double PRREQ[MAXPRINT + 1];    // requested print locations (raised to XSEG[1] if below)
  double PREFF[MAXPRINT + 1];    // effective print locations
  double XSEG[MAXSEG + 1];       // segment-centre distances
  double DCOEF[MAXSEG + 1];      // dispersion coefficient per segment as read [L^2/s]
  double LATQOUT[MAXSEG + 1];    // lateral outflow per unit length [L^3/s-L]
  double FLOWLOC[MAXFLOWLOC + 1];// flow location distances [L]
  char TITLE[81];                // title of the run (80 chars + NUL)
};

// ---- estimation controls and observations ------------------------------------------------------
struct KavoEst {
  // controls of the NLSQFIT input file (IWEIGHT and IFIXED live in kavo1)
  int IVAPRX;                    // variance/covariance option
  int MIT;                       // maximum number of iterations
  int NPRT;                      // print option of the estimation report
  double DELTA;                  // maximum scaled change at the first iteration
  double STOPP;                  // convergence value, relative change of the parameters
  double STOPSS;                 // convergence value, relative change of the sum of squares
  int NPAR;                      // number of model parameters (always 10)
  double SCALE[NPARMAX + 1];     // scales handed to the engine
  int NEST;                      // number of estimated parameters (IFIXED == 0)
  char LABEL1[NPARMAX + 1][11];  // heading labels (line 1) of the estimated parameters,
  char LABEL2[NPARMAX + 1][11];  //   packed to the front: slot k = k-th estimated parameter
  // the current reach of the reach loop
  int IREACH;
  // observations of the current reach
  int NOBS;
  double XM[MAXOBS + 1];         // observation time [hour] or distance [L]
  double Y[MAXOBS + 1];          // observed concentration [mass/L^3]
  int OBSSEG[MAXOBS + 1];        // steady state: segment at or upstream of the observation
  double OBSWT[MAXOBS + 1];      // steady state: interpolation weight towards segment + 1
};

extern Ldevices ldevices;
extern Kavo1 kavo1;
extern Kavo2 kavo2;
extern KavoDriver kavod;
extern KavoEst kavoest;

// Fills the channel numbers of `ldevices` (10, 11, 12, 13, 14, 30, 40, 31, 60, 16) and marks
// every unit closed.
void fill_ldevices();

// Resets the whole model state to zero (program start; also used by tests and the fuzzer
// between runs).  Closes nothing: close the units first (`close_all_units`).
void reset_state();

// Closes the unit of one entry of `ldevices` when it is open.
void close_unit(int entry);
// Closes every unit of `ldevices` that is open.
void close_all_units();

// ---- ending the run --------------------------------------------------------------------------
// Exit statuses of the model.
constexpr int EXIT_OK = 0;
constexpr int EXIT_IO = 1;     // a record read or write failed
constexpr int EXIT_INPUT = 2;  // a fatal input error (including a missing input file)

// The run ends through `end_run(status)`.  By default it calls std::exit(status) (standard
// output flushed, files closed by the C library).  A test or fuzz driver may install a handler
// that does not return normally (for example one that siglongjmps back to its own frame); if an
// installed handler returns, std::exit is called anyway.
using EndRunHandler = void (*)(int status);
void set_end_run_handler(EndRunHandler h);  // nullptr restores the default
bool end_run_handler_installed();

// Warnings of the input checks: one line "kavo: warning: <text>" on standard error, unless they
// are switched off (a fuzz driver, which runs the model many thousand times).
void warning(const char* text);
void set_warnings_enabled(bool on);
[[noreturn]] void end_run(int status);

// Record-layer failure: without a handler, the diagnostic on standard error and status 1
// (records::fatal); with a handler, the handler gets status 1.
[[noreturn]] void io_failure(const records::Status& st);

// Checked record writes that end the run through `io_failure` when the record layer reports an
// error: `put` to any unit, `echo` to echo.out (entry LD_ECHO of `ldevices`).
void put(records::Unit& u, const char* fmt, records::Items items);
void echo(const char* fmt, records::Items items);

// Fatal input errors.  Each writes its message (format texts of the model's input checks) to the
// standard output and to echo.out, then the fatal notice to the standard output, and ends the
// run with EXIT_INPUT.  None returns.
[[noreturn]] void error(int code, int value, int limit);      // a count exceeds its limit, 1..6
[[noreturn]] void error2(int code, double first, double second);  // inconsistent value, 1..6
[[noreturn]] void error3(int code, int value);                // option out of range, 1..5
[[noreturn]] void error4(int code, int value, int limit);     // too many observations, 1
[[noreturn]] void error5(int code, double first, double second);  // observation checks, 1..4
[[noreturn]] void error6(int code, int value);                // weight revision option, 1

// Fatal input errors of this program's own checks on input that the numerics cannot use (same
// reporting as above, free-form notice).  Codes of `error7` (first value, second value):
//   1 fewer than 1 reach (NRCH, -)                 5 negative number of print locations (NPRLOC, -)
//   2 a reach with fewer than 1 segment (r, n)     6 fewer than 1 boundary entry (NBOUND, -)
//   3 fewer than 2 segments in total (NSEGTOT, -)  7 no flow location (NQLOC, -)
//   4 fewer than 1 solute (NSOL, -)
// Codes of `error8` (doubles):
//   1 dispersion coefficient of the last segment not above 0 (DCOEF, -)
//   2 print location of an observed group below its simulated segments (PREFF(k), XSEG(NSEGSIM))
//   3 observation distance below the simulated segments of its group (XM(J), XSEG(NSEGSIM))
// Codes of `error9` (three integers):
//   1 more observed groups than print locations in a dynamic run (reach r, group k, NPRLOC)
// A fatal input error of a message of the caller's own (a format text and its items), reported
// like the routines above: the message on the screen and in echo.out, the free-form notice on
// the screen, the end of the run with EXIT_INPUT.
[[noreturn]] void fatal_input(const char* fmt, const records::Item* items, int nitems);
[[noreturn]] void error7(int code, int first, int second);
[[noreturn]] void error8(int code, double first, double second);
[[noreturn]] void error9(int code, int first, int second, int third);

}  // namespace kavo
