// Input of the transport model: the control file and the opening of the model files, the line
// reader, the parameter file (run settings, reaches, solutes and reactions, print locations,
// upstream boundary conditions) and the flow file, each record echoed to echo.out as it is read.
//
// Every routine works on the shared state of model/state.hpp (kavo1, kavo2, kavod, ldevices).
// Channels are entries of `ldevices` (LD_CONTROL, LD_PARAM, ...).  A failed input check ends the
// run through the fatal input error routines; a failed record read or write ends it through
// `io_failure`.
#pragma once

#include "model/state.hpp"

namespace kavo {

constexpr int LINELEN = 500;  // the line buffer of the line reader

// Line reader: the next data record of the file on channel `entry` into buf[0..499], blank
// padded (buf[500] is set to NUL); lines whose first character is '#' are passed over.  Reading
// past the last record ends the run with the end-of-file diagnostic.
void getline(int entry, char* buf);

// Reads the fields of a data record with a format text; a conversion error ends the run.
void getfields(const char* buf, const char* fmt, records::Items items);

// The next data record of the file on channel `entry` (`getline`) taken apart with a format
// text (`getfields`).
void readrec(int entry, const char* fmt, records::Items items);

// Opens an existing file for reading on channel `entry`.  `name` holds `len` characters (the
// 40-character name field of the control file, or "control.inp"); the file name is that text
// without trailing blanks.  A missing file: the message "Error: Input File Not Found." with the
// name as given, to the screen and echo.out, and the end of the run (status EXIT_INPUT).
void openin(int entry, const char* name, int len);

// Opens (creates or replaces) a file for writing on channel `entry`; failure, or a name of a
// file that is open on another channel, ends the run with a diagnostic on standard error and
// status EXIT_IO (the open file is left as it is).
void openout(int entry, const char* name, int len);

// Opens control.inp and the six files of its records 1 to 6, echoing their names.
void openfile();

// Reads the output file names of the solutes (and, with ISORB = 1, of the sorbed concentrations)
// from the rest of control.inp, opens them and echoes them.
void openfile2(int nsol, int isorb);

// Zeroes the seven reaction parameter arrays of every segment and solute.
void init();

// The parameter file readers (in this order) and the flow file reader.
void input1();   // title, options, times, distances
void input2();   // reaches
void input3();   // solutes, decay and sorption options
void input4();   // decay coefficients (IDECAY = 1)
void input5();   // sorption parameters (ISORB = 1)
void input6();   // print locations
void inputq();   // flow file
void input7();   // upstream boundary conditions
// All of the above in the order of a model run.
void input();

// Locates the print locations between the segment centres (computes XSEG first).
void weights();

// The first interval between successive segment centres that holds x: the smallest j in
// 1 .. n-1 with xseg[j] <= x <= xseg[j+1].  The search never looks beyond xseg[n]; with x in
// [xseg[1], xseg[n]] it always succeeds, otherwise (x not a number) the last interval n - 1
// is returned.
int bracket(int n, const double* xseg, double x);

// Flow file parts.
void qsteady();
void qunsteady();
// Reads the next flow set of an unsteady flow file into QLOCLAT, QLOCQ, QLOCA, QLOCC (also used
// for every flow change of a dynamic run and for re-reading the first set).  Echoes nothing.
void readq();
// Steady flow on the segments: QSEG from QUP and the net lateral flow.
void flowinit();
// Locates the segment centres between the flow locations (FLIDX, FLWT, FLUP, FLDN); checks the
// first and the last flow location.
void qweights();
// Interpolates the current flow set onto the segments: QSEG, ACHAN, LATQIN, LATCIN.
void qainit();
// Share-weighted average (0.5 + a)*y + (0.5 - a)*x.
double wtavg(double a, double x, double y);

// Sets RUNTYPE from DT, IDECAY and ISORB.
void settype();

// NPRSTEP from the print interval and the time step: 0 when dt == 0, else the nearest integer
// to prtint/dt (halves away from zero), then at least 1.  Values beyond the int range are
// clamped to it.
int nprstep_of(double prtint, double dt);

// Nearest integer / truncation towards zero of a double, clamped to the int range (NaN gives 0).
int nint_clamped(double x);
int trunc_clamped(double x);

// Copies the first `len` characters of `src` into dst[0..len-1] and puts a NUL at dst[len].
void settext(char* dst, int len, const char* src);

}  // namespace kavo
