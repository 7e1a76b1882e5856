// Input of the transport model: control file, line reader, parameter file and flow file.
//
// Each record is read whole into the 500-column line buffer and taken apart with the format text
// of its kind; what is read is stored in the shared state, echoed to echo.out, and checked.  The
// order of reading, echoing and checking is the order a user sees in echo.out: a failing check
// always follows the echo of the values it tests.
//
// Per-reach records are stored at the reach's first segment s = REACHEND[r-1]+1 and copied to
// the other segments of the reach, so the stream is a chain of segments uniform within a reach.
#include "model/input.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/record_checks.hpp"
#include "model/run_files.hpp"
#include "model/solver.hpp"

namespace kavo {

using records::A;
using records::Astr;
using records::D;
using records::Darr;
using records::I;

namespace {

// Name of a file: the field without its trailing blanks, NUL-terminated in `out`.
void trimmed_name(const char* name, int len, char* out, int outlen) {
  // Trailing blanks and NULs both count as padding, so a field of nothing but these gives an empty
  // string, which `openin` treats as a missing file.
  int n = len;
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0')) --n;
  // One place of `out` is kept for the NUL; a longer name is cut, not refused.
  if (n > outlen - 1) n = outlen - 1;
  std::memcpy(out, name, static_cast<size_t>(n));
  out[n] = '\0';
}

// The entry of `ldevices` whose open file is the file `path` names (the same file, however the
// name is spelt), or 0.
int channel_holding(const char* path) {
  // A path that `stat` cannot resolve matches no unit, so an output file that does not exist yet
  // gives 0 and may be created.
  struct stat sb;
  if (::stat(path, &sb) != 0) return 0;
  for (int e = 1; e <= NLDEV; ++e) {
    const records::Unit& u = ldevices.unit[e];
    if (u.kind != records::UNIT_FILE || u.fp == nullptr) continue;
    struct stat ub;
    // Device and inode are compared instead of the text, so `echo.out`, `./echo.out` and a link to
    // it all count as the same file.
    if (::fstat(::fileno(u.fp), &ub) == 0 && ub.st_dev == sb.st_dev && ub.st_ino == sb.st_ino)
      return e;
  }
  return 0;
}

// A main channel cross-sectional area of 0 or less: every concentration divides by it.
[[noreturn]] void area_error(int entry, long line, double area) {
  // The record counter is a long while the `I` item takes an int, hence the narrowed copy.
  const int ln = static_cast<int>(line);
  const records::Item items[] = {Astr(ldevices.unit[entry].name), I(ln), D(area)};
  fatal_input("(/,/,2X,'Error: The main channel cross-sectional area must be greater than zero.',/,/,10X,'File          : ',A,/,10X,'Line          : ',I8,/,10X,'Area Specified: ',1P,E16.8,/,/)",
              items, 3);
}

// First segment of reach r.
int first_seg(int r) { return kavo1.REACHEND[r - 1] + 1; }

// Gives the other segments of reach r the value of its first segment: a per-segment array, and
// the column of solute j of a per-segment-and-solute array.
void fill_reach(double* a, int r) {
  // Needs REACHEND[r-1] and REACHEND[r] to be set. With REACHEND 5 and 10 the value at segment 6
  // goes to 7 through 10; in a reach of one segment the loop does nothing.
  const int s = first_seg(r);
  for (int i = s + 1; i <= kavo1.REACHEND[r]; ++i) a[i] = a[s];
}
void fill_reach(double (*a)[MAXSOLUTE + 1], int r, int j) {
  const int s = first_seg(r);
  for (int i = s + 1; i <= kavo1.REACHEND[r]; ++i) a[i][j] = a[s][j];
}

}  // namespace

// Fills a fixed-width text field: `src` is padded with blanks or cut to `len` columns. The NUL
// goes to dst[len], so `dst` needs len + 1 characters. "Reactive" in a field of 12 becomes the
// word and four blanks.
void settext(char* dst, int len, const char* src) {
  int n = static_cast<int>(std::strlen(src));
  for (int i = 0; i < len; ++i) dst[i] = i < n ? src[i] : ' ';
  dst[len] = '\0';
}

// Nearest integer with defined results for every input: NaN gives 0, and values outside the int
// range stick at its ends. The range is tested while the value is still a double, because
// converting an out-of-range double to int is undefined. 2.5 gives 3 and -2.5 gives -3.
int nint_clamped(double x) {
  if (std::isnan(x)) return 0;
  double r = std::round(x);  // halves away from zero
  if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

// As `nint_clamped`, but the fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2.
int trunc_clamped(double x) {
  if (std::isnan(x)) return 0;
  double r = std::trunc(x);
  if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

// Number of time steps in one print interval, never below 1. A print interval of 1.0 with a step
// of 0.3 gives 3.33, so 3 steps. A step of zero skips the division and gives 1, as does a negative
// or very small quotient.
int nprstep_of(double prtint, double dt) {
  int n = dt == 0.0 ? 0 : nint_clamped(prtint / dt);
  if (n <= 0) n = 1;
  return n;
}

// ---- line reader and files ------------------------------------------------------------------

void getline(int entry, char* buf) {
  // Returns the next record that does not have '#' in column 1, so comment lines may stand
  // anywhere between records. `buf` must hold LINELEN + 1 characters, since the NUL is put after
  // the last column.
  records::Status st;
  for (;;) {
    if (records::read_line_st(ldevices.unit[entry], buf, LINELEN, &st) != 0)
      line_read_failure(entry, st);
    buf[LINELEN] = '\0';
    if (buf[0] != '#') return;
  }
}

// Takes apart a line that is already in memory. It is always read as LINELEN columns, so `buf`
// must be at least that long. Unlike `readrec`, a failure here is reported without a unit.
void getfields(const char* buf, const char* fmt, records::Items items) {
  records::Status st;
  if (records::read_internal_st(buf, LINELEN, fmt, items, &st) != 0) io_failure(st);
}

// Each call uses up one record that is not a comment, so the order of the `readrec` calls is the
// layout of the file: adding, dropping or moving one shifts every later value. The items refer to
// the caller's variables, which are therefore filled before the caller has checked their ranges.
void readrec(int entry, const char* fmt, records::Items items) {
  char buf[LINELEN + 1];
  getline(entry, buf);
  read_checked(entry, buf, fmt, items);
}

void openin(int entry, const char* name, int len) {
  char path[LINELEN + 1];
  trimmed_name(name, len, path, sizeof path);
  struct stat sb;
  // The empty name is tested first, so a blank record in the control file is reported as a missing
  // input file.
  if (path[0] == '\0' || ::stat(path, &sb) != 0) {
    const char* fmt = "(/,/,2X,'Error: Input File Not Found.',/,/,2X,'Missing Input File: ',A40,/,/)";
    records::Unit screen = records::stdout_unit(6);
    put(screen, fmt, {A(name, len)});
    // The echo unit may not be open at this point, so the message always goes to the screen and to
    // the echo only when that unit is in use.
    if (ldevices.unit[LD_ECHO].kind != records::UNIT_CLOSED) echo(fmt, {A(name, len)});
    missing_name_hint(path);
    end_run(EXIT_INPUT);
  }
  // The file exists but may still refuse to open, for example for lack of permission; that ends
  // the run with EXIT_IO, whereas a missing file ends it with EXIT_INPUT.
  int err = records::open_read(ldevices.unit[entry], path, ldevices.number[entry]);
  if (err != 0) {
    std::fprintf(stderr, "kavo: cannot open input file on unit %d: %s\n%s: %s\n",
                 ldevices.number[entry], path, path, std::strerror(err));
    end_run(EXIT_IO);
  }
}

void openout(int entry, const char* name, int len) {
  char path[LINELEN + 1];
  trimmed_name(name, len, path, sizeof path);
  // Replacing a file that the run has open would destroy it (a control file naming an input
  // file, control.inp or echo.out as an output file): the run ends before anything is cut.
  const int holder = channel_holding(path);
  if (holder != 0) {
    std::fprintf(stderr,
                 "kavo: cannot create output file on unit %d: %s\n%s: already open on unit %d\n",
                 ldevices.number[entry], path, path, ldevices.number[holder]);
    end_run(EXIT_IO);
  }
  // Reached only when no open unit holds the same file, so opening for writing cannot cut a file
  // this run is using.
  int err = records::open_write(ldevices.unit[entry], path, ldevices.number[entry]);
  if (err != 0) {
    std::fprintf(stderr, "kavo: cannot create output file on unit %d: %s\n%s: %s\n",
                 ldevices.number[entry], path, path, std::strerror(err));
    end_run(EXIT_IO);
  }
}

void openfile() {
  static const char kControl[] = "control.inp";
  // 11 is the length of the name. The unit stays open after this function, because `openfile2`
  // goes on reading the solute file names from the same place in the control file.
  openin(LD_CONTROL, kControl, 11);
  echo("(/,/,/,10X,'I/O Files',/,10X,9('-'))", {});

  struct NameRecord {
    int entry;
    const char* echo_fmt;
    int input;  // 1: existing input file, 0: output file
  };
  // The order of the rows is the order of the names in the control file. Inputs come before
  // outputs, so `openout` can already see every input file as an open unit and refuse to overwrite
  // it.
  static const NameRecord kRecords[6] = {
      {LD_PARAM, "(10X,'PARAMETER FILE     : ',A40)", 1},
      {LD_FLOW, "(10X,'FLOW FILE          : ',A40)", 1},
      {LD_DATA, "(10X,'DATA FILE          : ',A40)", 1},
      {LD_NLSQIN, "(10X,'NLSQFIT INPUT FILE : ',A40)", 1},
      {LD_PAREST, "(10X,'PARAMETER ESTIMATES: ',A40)", 0},
      {LD_NLSQOUT, "(10X,'NLSQFIT OUTPUT FILE: ',A40,/,/,/)", 0},
  };
  char name[41];
  for (const NameRecord& rec : kRecords) {
    readrec(LD_CONTROL, "(A40)", {A(name, 40)});
    name[40] = '\0';
    // An input name is echoed before the file is opened, so the echo shows which name failed; an
    // output name is echoed only once its file has been created.
    if (rec.input) {
      echo(rec.echo_fmt, {A(name, 40)});
      openin(rec.entry, name, 40);
    } else {
      openout(rec.entry, name, 40);
      echo(rec.echo_fmt, {A(name, 40)});
    }
  }
}

// Reads on in the control file after the six fixed names: one name per solute, then, with
// sorption, a second set of the same length. The entries LD_OUT + j - 1 and LD_SORB + j - 1 are
// not range-checked here, so `nsol` must already be within MAXSOLUTE, the limit `input3` tests.
void openfile2(int nsol, int isorb) {
  char name[41];
  echo("(/,/,10X,'Output Files for Solutes',/,10X,24('-'),/,10X,'Solute #',12X,'File Name',/,10X,33('-'))", {});
  for (int j = 1; j <= nsol; ++j) {
    readrec(LD_CONTROL, "(A40)", {A(name, 40)});
    openout(LD_OUT + j - 1, name, 40);
    echo("(12X,I5,13X,A40)", {I(j), A(name, 40)});
  }
  if (isorb == 1) {
    echo("(/,/,10X,'Output Files for Sorbed Concentrations',/,10X,24('-'),/,10X,'Solute #',12X,'File Name',/,10X,47('-'))", {});
    for (int j = 1; j <= nsol; ++j) {
      readrec(LD_CONTROL, "(A40)", {A(name, 40)});
      openout(LD_SORB + j - 1, name, 40);
      echo("(12X,I5,13X,A40)", {I(j), A(name, 40)});
    }
  }
}

// `input` skips `input4` without decay and `input5` without sorption. The zeros set here are then
// what the coefficients hold, so this must run before `input`, not after it.
void init() {
  for (int i = 1; i <= MAXSEG; ++i) {
    for (int j = 1; j <= MAXSOLUTE; ++j) {
      kavo1.DECAYCH[i][j] = 0.0;
      kavo1.DECAYSZ[i][j] = 0.0;
      kavo1.SORBCH[i][j] = 0.0;
      kavo1.SORBSZ[i][j] = 0.0;
      kavo1.RHOSORB[i][j] = 0.0;
      kavo1.KD[i][j] = 0.0;
      kavo1.CSZBKG[i][j] = 0.0;
    }
  }
}

// ---- run settings --------------------------------------------------------------------------

void input1() {
  readrec(LD_PARAM, "(A80)", {A(kavod.TITLE, 80)});
  // The format fills exactly 80 columns and no NUL, so TITLE needs an 81st character for it.
  kavod.TITLE[80] = '\0';
  echo("(/,/,/,10X,'Input Data',/,10X,10('-'),/,/,10X,A80,/,/,10X)", {A(kavod.TITLE, 80)});

  readrec(LD_PARAM, "(I5)", {I(kavod.PRTOPT)});
  echo("(10X,'Print Option                              : ',I5)", {I(kavod.PRTOPT)});
  if (kavod.PRTOPT != 1 && kavod.PRTOPT != 2) error3(1, kavod.PRTOPT);

  readrec(LD_PARAM, "(D13.5)", {D(kavod.PRTINT)});
  echo("(10X,'Requested Print Interval              [hr]: ',1P,E13.5)", {D(kavod.PRTINT)});

  readrec(LD_PARAM, "(D13.5)", {D(kavo1.DT)});
  echo("(10X,'Integration Time Step                 [hr]: ',1P,E13.5)", {D(kavo1.DT)});
  // Depends on both PRTINT and DT, so it can only be set once the second of the two has been read.
  // In a steady-state run with DT = 0 it is 1.
  kavod.NPRSTEP = nprstep_of(kavod.PRTINT, kavo1.DT);

  readrec(LD_PARAM, "(D13.5)", {D(kavo1.TIME)});
  echo("(10X,'Starting Time                         [hr]: ',1P,E13.5)", {D(kavo1.TIME)});

  readrec(LD_PARAM, "(D13.5)", {D(kavod.TFINAL)});
  echo("(10X,'Ending Time                           [hr]: ',1P,E13.5)", {D(kavod.TFINAL)});

  readrec(LD_PARAM, "(D13.5)", {D(kavod.XSTART)});
  readrec(LD_PARAM, "(D13.5)", {D(kavo1.DSCOND)});
  echo("(10X,'Starting Distance                      [L]: ',1P,E13.5)", {D(kavod.XSTART)});
  echo("(10X,'Downstream Boundary Condition [mass/L^2-s]: ',1P,E13.5)", {D(kavo1.DSCOND)});

  // The same limit as in `settype`: any step below 1e-10, a negative one included, selects a
  // steady-state run. The two tests have to stay alike, or the echo would name another run type
  // than the one set.
  echo("(10X,'Simulation Type  [dynamic or steady-state]:  ',A12)",
       {Astr(kavo1.DT < 1e-10 ? "Steady-State" : "Dynamic")});
}

// ---- reaches ---------------------------------------------------------------------------------

void input2() {
  // Kept only for the two tables of this function. The shared state holds the segment length, not
  // the reach length or the number of segments.
  int nseg[MAXREACH + 1];
  double rlen[MAXREACH + 1];
  double xend[MAXREACH + 1];

  readrec(LD_PARAM, "(I5)", {I(kavo1.NRCH)});
  echo("(/,/,/,10X,'Number of Reaches  : ',I5,/,/)", {I(kavo1.NRCH)});
  // Must come before the loop, whose local arrays have room for MAXREACH reaches.
  if (kavo1.NRCH > MAXREACH) error(1, kavo1.NRCH, MAXREACH);
  if (kavo1.NRCH < 1) error7(1, kavo1.NRCH, 0);

  echo("(10X,'Reach Information',/,10X,17('-'),/,/,10X,'Reach   Start    End    Start           End',/,10X,'No.     Seg.     Seg.   Distance [L]    Distance [L]',/,10X,52('-'))", {});

  kavo1.REACHEND[0] = 0;
  xend[0] = kavod.XSTART;
  for (int r = 1; r <= kavo1.NRCH; ++r) {
    int n = 0;
    double len = 0.0, dcoef = 0.0, astor = 0.0, alpha = 0.0;
    readrec(LD_PARAM, "(I5,4F13.0)", {I(n), D(len), D(dcoef), D(astor), D(alpha)});
    // The values are checked before they are stored, so a reach beyond the segment limit never
    // writes past the per-segment arrays.
    int last = kavo1.REACHEND[r - 1] + n;
    // Written as a negated comparison so that NaN, for which every comparison is false, is
    // rejected along with zero and negative areas.
    if (!(astor > 0.0)) error2(1, astor, 0.0);
    if (n < 1) error7(2, r, n);
    if (last > MAXSEG) error(2, last, MAXSEG);
    // `first_seg` needs only the end of the previous reach, so it may be called before REACHEND[r]
    // is stored. REACHEND[0] = 0 makes the first reach start at segment 1.
    int s = first_seg(r);
    kavo1.REACHEND[r] = last;
    kavod.DCOEF[s] = dcoef;
    kavo1.ASTOR[s] = astor;
    kavo1.ALPHA[s] = alpha;
    // A reach 50 long with 5 segments gets segments of length 10. `n` is at least 1 here, so the
    // division is defined.
    kavo1.SEGLEN[s] = len / n;
    nseg[r] = n;
    rlen[r] = len;
    xend[r] = xend[r - 1] + len;
    echo("(10X,3(I5,3X),F9.3,7X,F9.3)", {I(r), I(s), I(kavo1.REACHEND[r]), D(xend[r - 1]), D(xend[r])});
  }

  kavod.NSEGTOT = kavo1.REACHEND[kavo1.NRCH];
  echo("(/,/,/,10X,'Number of Spatial Segments    : ',I4)", {I(kavod.NSEGTOT)});
  // `bracket` and `weights` work on pairs of neighbouring segments, j and j + 1, so a stream needs
  // at least two.
  if (kavod.NSEGTOT < 2) error7(3, kavod.NSEGTOT, 0);

  echo("(/,/,10X,'Reach Parameters',/,10X,16('-'),/,/,10X,'Reach  No.     Reach         Segment      Dispersion',/,10X,'No.    Segs.   Length [L]    Length [L]   Coeff.[L^2/s]',/,10X,56('-'))", {});
  for (int r = 1; r <= kavo1.NRCH; ++r) {
    int s = first_seg(r);
    echo("(9X,I5,3X,I5,2(1X,F12.3),2X,1P,E13.5)",
         {I(r), I(nseg[r]), D(rlen[r]), D(kavo1.SEGLEN[s]), D(kavod.DCOEF[s])});
  }

  echo("(/,/,10X,'Storage Parameters',/,10X,18('-'),/,17X,'Storage      Storage',/,10X,'Reach  Zone Area    Rate',/,10X,'No.    [L^2]        [/sec]',/,10X,33('-'))", {});
  for (int r = 1; r <= kavo1.NRCH; ++r) {
    int s = first_seg(r);
    echo("(10X,I5,2(2X,1P,E11.5))", {I(r), D(kavo1.ASTOR[s]), D(kavo1.ALPHA[s])});
    // Until here only the first segment of each reach holds values. The copies must be made before
    // anything reads the arrays segment by segment, such as the test of the last DCOEF below.
    fill_reach(kavo1.SEGLEN, r);
    fill_reach(kavod.DCOEF, r);
    fill_reach(kavo1.ASTOR, r);
    fill_reach(kavo1.ALPHA, r);
  }

  // The downstream boundary row divides by the dispersion coefficient of the last segment.
  double dlast = kavod.DCOEF[kavod.NSEGTOT];
  if (!(dlast > 0.0)) error8(1, dlast, 0.0);
}

// ---- solutes and reactions -------------------------------------------------------------------

void input3() {
  readrec(LD_PARAM, "(3I5)", {I(kavo1.NSOL), I(kavod.IDECAY), I(kavod.ISORB)});
  echo("(/,/,/,10X,'Number of Solutes: ',I3)", {I(kavo1.NSOL)});
  echo("(10X,'Decay Option     : ',I3)", {I(kavod.IDECAY)});
  echo("(10X,'Sorption Option  : ',I3)", {I(kavod.ISORB)});
  // NSOL bounds the solute column of many arrays and the number of values read per record, so it
  // is tested before any solute data is read.
  if (kavo1.NSOL > MAXSOLUTE) error(4, kavo1.NSOL, MAXSOLUTE);
  if (kavo1.NSOL < 1) error7(4, kavo1.NSOL, 0);
  if (kavod.IDECAY != 0 && kavod.IDECAY != 1) error3(4, kavod.IDECAY);
  if (kavod.ISORB != 0 && kavod.ISORB != 1) error3(5, kavod.ISORB);
}

// Records come solute by solute, and within a solute reach by reach: with 2 solutes and 3 reaches,
// records 1 to 3 belong to solute 1 and 4 to 6 to solute 2. All of them are read before the first
// table is echoed.
void input4() {
  for (int j = 1; j <= kavo1.NSOL; ++j) {
    for (int r = 1; r <= kavo1.NRCH; ++r) {
      int s = first_seg(r);
      readrec(LD_PARAM, "(2D13.5)", {D(kavo1.DECAYCH[s][j]), D(kavo1.DECAYSZ[s][j])});
      fill_reach(kavo1.DECAYCH, r, j);
      fill_reach(kavo1.DECAYSZ, r, j);
    }
  }
  for (int j = 1; j <= kavo1.NSOL; ++j) {
    echo("(/,/,10X,'Decay Coefficients, Solute #',I3,/,10X,32('-'),/,27X,'Coefficient',/,10X,'Reach        Channel       Storage',/,10X,'No.         [/second]     [/second]',/,10X,36('-'))", {I(j)});
    for (int r = 1; r <= kavo1.NRCH; ++r) {
      int s = first_seg(r);
      echo("(10X,I5,7X,1P,E9.3,5X,E9.3)", {I(r), D(kavo1.DECAYCH[s][j]), D(kavo1.DECAYSZ[s][j])});
    }
  }
}

void input5() {
  // The shared state keeps only the product of this value and the channel rate, so the value as
  // read is held here for the echo table.
  double rho[MAXREACH + 1][MAXSOLUTE + 1];
  for (int j = 1; j <= kavo1.NSOL; ++j) {
    for (int r = 1; r <= kavo1.NRCH; ++r) {
      int s = first_seg(r);
      readrec(LD_PARAM, "(5D13.5)", {D(kavo1.SORBCH[s][j]), D(kavo1.SORBSZ[s][j]), D(rho[r][j]),
                                     D(kavo1.KD[s][j]), D(kavo1.CSZBKG[s][j])});
      // Formed at the first segment from the values just read, then spread over the reach with the
      // others.
      kavo1.RHOSORB[s][j] = rho[r][j] * kavo1.SORBCH[s][j];
      fill_reach(kavo1.SORBCH, r, j);
      fill_reach(kavo1.SORBSZ, r, j);
      fill_reach(kavo1.KD, r, j);
      fill_reach(kavo1.CSZBKG, r, j);
      fill_reach(kavo1.RHOSORB, r, j);
    }
  }
  for (int j = 1; j <= kavo1.NSOL; ++j) {
    echo("(/,/,10X,'Sorption Parameters, Solute #',I3,/,10X,70('-'),/,19X,'First-order Rate Coeff.              ','Partition   Background',/,10X,'Reach      Channel     ','Storage      Rho         Coeff.    S.Z. Conc.',/,10X,'No.       [/second]   [/second]    ','[M/L^3]     [L^3/M]     [M/L^3]',/,10X,70('-'))", {I(j)});
    for (int r = 1; r <= kavo1.NRCH; ++r) {
      int s = first_seg(r);
      echo("(10X,I5,2X,5(3X,1P,E9.3))", {I(r), D(kavo1.SORBCH[s][j]), D(kavo1.SORBSZ[s][j]),
                                          D(rho[r][j]), D(kavo1.KD[s][j]), D(kavo1.CSZBKG[s][j])});
    }
  }
}

// ---- print locations ---------------------------------------------------------------------------

void input6() {
  readrec(LD_PARAM, "(2I5)", {I(kavod.NPRLOC), I(kavod.IOPT)});
  echo("(/,/,/,10X,'Number of Print Locations : ',I3,/,10X,'Interpolation Option      : ',I3,/)",
       {I(kavod.NPRLOC), I(kavod.IOPT)});
  if (kavod.NPRLOC > MAXPRINT) error(3, kavod.NPRLOC, MAXPRINT);
  if (kavod.IOPT != 0 && kavod.IOPT != 1) error3(2, kavod.IOPT);
  // Zero locations are accepted; the loops over locations then do nothing.
  if (kavod.NPRLOC < 0) error7(5, kavod.NPRLOC, 0);
  for (int i = 1; i <= kavod.NPRLOC; ++i) readrec(LD_PARAM, "(F13.2)", {D(kavod.PRREQ[i])});
  // Must precede the table: it sets the effective locations and may move a requested one, so the
  // table shows the moved value.
  weights();
  echo("(10X,'Printing Information',/,10X,20('-'),/,10X,'Requested',9X,'Effective',/,10X,'Print',13X,'Print',/,10X,'Location [L]',6X,'Location [L]',/,10X,30('-'))", {});
  for (int i = 1; i <= kavod.NPRLOC; ++i)
    echo("(10X,F12.3,6X,F12.3)", {D(kavod.PRREQ[i]), D(kavod.PREFF[i])});
}

void weights() {
  // Besides serving the print locations, XSEG is read later by `qweights`, which is why `input`
  // calls `input6` before `inputq`.
  distance(kavod.NSEGTOT, kavo1.SEGLEN, kavod.XSTART, kavod.XSEG);
  const int n = kavod.NSEGTOT;
  const double* x = kavod.XSEG;
  for (int i = 1; i <= kavod.NPRLOC; ++i) {
    // A reference, so moving the location below also changes the stored request.
    double& p = kavod.PRREQ[i];
    // The two ends are treated differently: a location beyond the last segment centre is an error,
    // while one before the first is moved to it with a warning.
    if (p > x[n]) error2(2, p, x[n]);
    if (p < x[1]) {
      echo("(/,/,10X,'WARNING: Print Location (',F14.5,')',/,10X,'is less than distance of the first segment.',/,/,10X,'Print location set to ',F14.5,/,/,/)",
           {D(p), D(x[1])});
      p = x[1];
    }
    const int j = bracket(n, x, p);
    kavo1.PRSEG[i] = j;
    if (kavod.IOPT == 1) {
      // Share of segment j + 1 in the printed value. With centres at 25 and 35 a request at 30
      // gets 0.5, and the effective location is the request itself.
      kavo1.PRWT[i] = (p - x[j]) / (x[j + 1] - x[j]);
      kavod.PREFF[i] = p;
    } else if (p == x[j + 1]) {
      // `bracket` returns the first matching pair, so a request exactly on a centre usually comes
      // back as the lower end of it. With centres 5, 15 and 25 a request at 15 gives j = 1, and
      // weight 1 picks segment 2.
      kavo1.PRWT[i] = 1.0;
      kavod.PREFF[i] = p;
    } else {
      // Without interpolation the value is that of the segment at or upstream of the request: with
      // centres at 25 and 35 a request at 30 prints at 25.
      kavo1.PRWT[i] = 0.0;
      kavod.PREFF[i] = x[j];
    }
  }
}

// Returns the first j from 1 to n - 1 whose pair of neighbours encloses `x`, both ends included,
// so j + 1 is always a valid index when n is at least 2. An `x` that no pair encloses gets the
// last pair.
int bracket(int n, const double* xseg, double x) {
  for (int j = 1; j <= n - 1; ++j)
    if (xseg[j] <= x && x <= xseg[j + 1]) return j;
  return n - 1;
}

// ---- upstream boundary conditions ----------------------------------------------------------------

void input7() {
  readrec(LD_PARAM, "(2I5)", {I(kavo1.NBOUND), I(kavo1.IBOUND)});
  echo("(/,/,10X,'Number of Upstream Boundary Conditions: ',I3,/,10X,'Boundary Condition Option             : ',I3,/)",
       {I(kavo1.NBOUND), I(kavo1.IBOUND)});
  if (kavo1.NBOUND > MAXBOUND) error(5, kavo1.NBOUND, MAXBOUND);
  if (kavo1.IBOUND < 1 || kavo1.IBOUND > 3) error3(3, kavo1.IBOUND);
  if (kavo1.NBOUND < 1) error7(6, kavo1.NBOUND, 0);

  const int nsol = kavo1.NSOL;
  for (int i = 1; i <= kavo1.NBOUND; ++i) {
    // One record holds the time and then one value for each solute, so NSOL must be known by now.
    readrec(LD_PARAM, "(70D13.5)", {D(kavo1.USTIME[i]), Darr(&kavo1.BCRAW[i][1], nsol)});
  }
  // Under option 3 the last time of the table must reach the end of the simulation; a last time
  // equal to TFINAL passes. The other options have no such condition.
  if (kavo1.IBOUND == 3 && kavo1.USTIME[kavo1.NBOUND] < kavod.TFINAL)
    error2(6, kavo1.USTIME[kavo1.NBOUND], kavod.TFINAL);

  for (int j = 1; j <= nsol; ++j) {
    if (kavo1.IBOUND == 2)
      echo("(/,10X,'Upstream Boundary Conditions, Solute #',I3,/,10X,43('-'),/,10X,'Begin                Flux',/,10X,'Time [hour]          [mass/second]',/,10X,34('-'))", {I(j)});
    else
      echo("(/,10X,'Upstream Boundary Conditions, Solute #',I3,/,10X,43('-'),/,10X,'Begin                Concentration',/,10X,'Time [hour]          [mass/L^3]',/,10X,34('-'))", {I(j)});
    for (int i = 1; i <= kavo1.NBOUND; ++i)
      echo("(10X,1P,E11.4,9X,E12.4)", {D(kavo1.USTIME[i]), D(kavo1.BCRAW[i][j])});
  }

  // Option 2 gives a mass flux, which becomes a concentration on division by the upstream flow:
  // 0.5 at a flow of 0.1 gives 5. QUP comes from `inputq`, so that must run first. BCRAW keeps the
  // values as read.
  for (int j = 1; j <= nsol; ++j) {
    for (int i = 1; i <= kavo1.NBOUND; ++i) {
      if (kavo1.IBOUND == 2)
        kavo1.BCVAL[i][j] = kavo1.BCRAW[i][j] / kavo1.QUP;
      else
        kavo1.BCVAL[i][j] = kavo1.BCRAW[i][j];
    }
  }
  // The first record serves as the boundary value before the first step.
  for (int j = 1; j <= nsol; ++j) kavo1.BCPREV[j] = kavo1.BCVAL[1][j];
}

// ---- flow file ---------------------------------------------------------------------------------

void inputq() {
  readrec(LD_FLOW, "(D13.5)", {D(kavo1.QINT)});
  echo("(/,/,/,10X,'Flow and Area Data',/,10X,18('-'))", {});
  const bool unsteady = kavo1.QINT != 0.0;
  echo("(10X,'Flow Option                              : ',2X,A8)",
       {Astr(unsteady ? "Unsteady" : "Steady  ")});
  echo("(10X,'Flow interval                       [hr] : ',1P,E13.5)", {D(kavo1.QINT)});
  echo("(/,/,10X,'Initial Flow and Area Values',/,10X,28('-'),/)", {});
  if (unsteady) {
    qunsteady();
    // The first flow location stands for the upstream boundary; `qweights` insists that it equals
    // XSTART.
    kavo1.QUP = kavo1.QLOCQ[1];
  } else {
    qsteady();
  }
}

void qsteady() {
  readrec(LD_FLOW, "(70D13.5)", {D(kavo1.QUP)});
  echo("(10X,'Flowrate at Upstream Boundary    [L^3/sec]: ',1P,E13.5)", {D(kavo1.QUP)});
  echo("(/,/,20X,'Lateral         Lateral         X-sect.',/,10X,'Reach     Inflow          Outflow         Area',/,10X,'No.       [L^3/s-L]       [L^3/s-L]       [L^2]',/,10X,55('-'))", {});
  const int nsol = kavo1.NSOL;
  for (int r = 1; r <= kavo1.NRCH; ++r) {
    int s = first_seg(r);
    readrec(LD_FLOW, "(70D13.5)", {D(kavo1.LATQIN[s]), D(kavod.LATQOUT[s]), D(kavo1.ACHAN[s]),
                                 Darr(&kavo1.LATCIN[s][1], nsol)});
    // Taken right after the read, so that a bad area is reported with the line it came from.
    const long line = ldevices.unit[LD_FLOW].records;
    fill_reach(kavo1.LATQIN, r);
    fill_reach(kavod.LATQOUT, r);
    fill_reach(kavo1.ACHAN, r);
    for (int j = 1; j <= nsol; ++j) fill_reach(kavo1.LATCIN, r, j);
    echo("(10X,I5,1P,3(5X,E11.5))", {I(r), D(kavo1.LATQIN[s]), D(kavod.LATQOUT[s]), D(kavo1.ACHAN[s])});
    if (!(kavo1.ACHAN[s] > 0.0)) area_error(LD_FLOW, line, kavo1.ACHAN[s]);
  }
  for (int j = 1; j <= nsol; ++j) {
    echo("(/,/,10X,'Initial Lateral Inflow Concentrations, Solute #',I3,/,10X,51('-'))", {I(j)});
    echo("(21X,'Inflow',/,10X,'Reach      Concent.',/,10X,'No.        [mass/L^3]',/,10X,23('-'))", {});
    for (int r = 1; r <= kavo1.NRCH; ++r)
      echo("(10X,I4,7X,1P,E11.5)", {I(r), D(kavo1.LATCIN[first_seg(r)][j])});
  }
}

void qunsteady() {
  readrec(LD_FLOW, "(I5)", {I(kavo1.NQLOC)});
  echo("(10X,'Number of Flow Locations : ',I3,/)", {I(kavo1.NQLOC)});
  if (kavo1.NQLOC > MAXFLOWLOC) error(6, kavo1.NQLOC, MAXFLOWLOC);
  // Without a flow location there is no FLOWLOC(1) to compare with XSTART, and the stretch
  // values below the last location would be stored in front of the table.  A single location
  // is read like several; on a stream of positive length `qweights` then stops the run, as
  // that location cannot lie both at XSTART and at or below the last segment centre.
  if (kavo1.NQLOC < 1) error7(7, kavo1.NQLOC, 0);
  for (int k = 1; k <= kavo1.NQLOC; ++k) readrec(LD_FLOW, "(F13.2)", {D(kavod.FLOWLOC[k])});
  // Locations must not decrease, because `qweights` walks through them in one forward pass.
  for (int k = 1; k <= kavo1.NQLOC - 1; ++k)
    if (kavod.FLOWLOC[k + 1] < kavod.FLOWLOC[k]) error2(3, kavod.FLOWLOC[k], kavod.FLOWLOC[k + 1]);
  readq();
  echo("(10X,'Locations at which Q is Specified',/,10X,33('-'),/,10X,'Flow           Channel          Lateral          Area',/,10X,'Location       Flow             Inflow',/,10X,'   [L]         [L^3/sec]        [L^3/s-L]        [L^2]',/,10X,63('-'))", {});
  for (int k = 1; k <= kavo1.NQLOC; ++k)
    echo("(8X,F12.3,1P,3(5X,E12.6))",
         {D(kavod.FLOWLOC[k]), D(kavo1.QLOCQ[k]), D(kavo1.QLOCLAT[k]), D(kavo1.QLOCA[k])});
  for (int j = 1; j <= kavo1.NSOL; ++j) {
    echo("(/,/,10X,'Initial Lateral Inflow Concentrations, Solute #',I3,/,10X,51('-'))", {I(j)});
    echo("(10X,'Flow             Inflow',/,10X,'Location         Concent.',/,10X,'  [L]            [mass/L^3]',/,10X,30('-'))", {});
    for (int k = 1; k <= kavo1.NQLOC; ++k)
      echo("(8X,F12.3,7X,1P,E11.5)", {D(kavod.FLOWLOC[k]), D(kavo1.QLOCC[k][j])});
  }
}

// Reads one set of flow records, with one value per flow location in each: lateral inflow, flow,
// area, then one record per solute. FLOWLOC and NQLOC must already be set; they are not part of
// the set.
void readq() {
  const int nq = kavo1.NQLOC;
  readrec(LD_FLOW, "(70D13.5)", {Darr(&kavo1.QLOCLAT[1], nq)});
  readrec(LD_FLOW, "(70D13.5)", {Darr(&kavo1.QLOCQ[1], nq)});
  readrec(LD_FLOW, "(70D13.5)", {Darr(&kavo1.QLOCA[1], nq)});
  for (int k = 1; k <= nq; ++k)
    if (!(kavo1.QLOCA[k] > 0.0)) area_error(LD_FLOW, ldevices.unit[LD_FLOW].records, kavo1.QLOCA[k]);
  // One entry past the last location repeats its value. `qainit` reads index k + 1 with k as large
  // as NQLOC, so without this copy it would use an unset entry; the concentrations below get the
  // same copy.
  kavo1.QLOCLAT[nq + 1] = kavo1.QLOCLAT[nq];
  for (int j = 1; j <= kavo1.NSOL; ++j) {
    // The record holds the locations of one solute side by side, but QLOCC has the solute as its
    // second index, so the values go through a row.
    double row[MAXFLOWLOC + 1];
    readrec(LD_FLOW, "(70D13.5)", {Darr(&row[1], nq)});
    for (int k = 1; k <= nq; ++k) kavo1.QLOCC[k][j] = row[k];
    kavo1.QLOCC[nq + 1][j] = kavo1.QLOCC[nq][j];
  }
}

// Flow at the segment centres, from the net lateral inflow: half of segment 1 is added to QUP, and
// each further step adds half of either neighbour. With QUP 0.1, a net inflow of 0.001 and length
// 10, the first two flows are 0.105 and 0.115.
void flowinit() {
  const int n = kavod.NSEGTOT;
  double* q = kavo1.QSEG;
  q[1] = kavo1.QUP + 0.5 * ((kavo1.LATQIN[1] - kavod.LATQOUT[1]) * kavo1.SEGLEN[1]);
  for (int i = 1; i <= n - 1; ++i) {
    double qi = (kavo1.LATQIN[i] - kavod.LATQOUT[i]) * kavo1.SEGLEN[i];
    double qn = (kavo1.LATQIN[i + 1] - kavod.LATQOUT[i + 1]) * kavo1.SEGLEN[i + 1];
    q[i + 1] = q[i] + 0.5 * (qn + qi);
  }
}

void qweights() {
  const int n = kavod.NSEGTOT;
  const int nq = kavo1.NQLOC;
  const double* fl = kavod.FLOWLOC;
  const double* x = kavod.XSEG;
  if (fl[1] != kavod.XSTART) error2(4, fl[1], kavod.XSTART);
  if (fl[nq] < x[n]) error2(5, fl[nq], x[n]);
  // `k` is the location at the lower end of the stretch holding the segment centre, so k - 1 is at
  // least 1. Centres increase downstream, so `k` is never set back. It stops at NQLOC, where the
  // test above guarantees that the last location is not short of the last centre.
  int k = 2;
  for (int i = 1; i <= n; ++i) {
    while (k < nq && fl[k] <= x[i]) ++k;
    kavo1.FLIDX[i] = k;
    // With locations at 0 and 50, a centre at 15 and a segment length of 10, FLWT is 0.3, FLDN is
    // 3.5 and FLUP is 1.5. The last two are distances to the ends of the stretch in segment
    // lengths; a value below 0.5 means that the location lies inside the segment.
    kavo1.FLWT[i] = (x[i] - fl[k - 1]) / (fl[k] - fl[k - 1]);
    kavo1.FLDN[i] = (fl[k] - x[i]) / kavo1.SEGLEN[i];
    kavo1.FLUP[i] = (x[i] - fl[k - 1]) / kavo1.SEGLEN[i];
  }
}

// Mean over a segment cut by a flow location, where `a`, from 0 to 0.5, is the distance from
// centre to location in segment lengths. The side with the centre has the share 0.5 + a and value
// `y`, the other side has `x`. With a = 0.2, x = 2 and y = 4 the result is 0.7 * 4 + 0.3 * 2 =
// 3.4.
double wtavg(double a, double x, double y) { return (0.5 + a) * y + (0.5 - a) * x; }

void qainit() {
  const int n = kavod.NSEGTOT;
  for (int i = 1; i <= n; ++i) {
    const int k = kavo1.FLIDX[i];
    const double w = kavo1.FLWT[i];
    // Flow and area vary linearly between two locations, whereas lateral inflow and its
    // concentration are constant within a stretch and stored at its lower end, index k.
    kavo1.QSEG[i] = kavo1.QLOCQ[k - 1] + (kavo1.QLOCQ[k] - kavo1.QLOCQ[k - 1]) * w;
    kavo1.ACHAN[i] = kavo1.QLOCA[k - 1] + (kavo1.QLOCA[k] - kavo1.QLOCA[k - 1]) * w;
    if (kavo1.FLUP[i] < 0.5) {
      // The upper end of the stretch lies inside this segment, so part of it belongs to the
      // stretch above, whose values are at k - 1.
      kavo1.LATQIN[i] = wtavg(kavo1.FLUP[i], kavo1.QLOCLAT[k - 1], kavo1.QLOCLAT[k]);
      for (int j = 1; j <= kavo1.NSOL; ++j)
        kavo1.LATCIN[i][j] = wtavg(kavo1.FLUP[i], kavo1.QLOCC[k - 1][j], kavo1.QLOCC[k][j]);
    } else if (kavo1.FLDN[i] < 0.5) {
      // The lower end lies inside this segment, so the stretch below, at k + 1, has a share. For k
      // = NQLOC this is the repeated entry that `readq` stores.
      kavo1.LATQIN[i] = wtavg(kavo1.FLDN[i], kavo1.QLOCLAT[k + 1], kavo1.QLOCLAT[k]);
      for (int j = 1; j <= kavo1.NSOL; ++j)
        kavo1.LATCIN[i][j] = wtavg(kavo1.FLDN[i], kavo1.QLOCC[k + 1][j], kavo1.QLOCC[k][j]);
    } else {
      kavo1.LATQIN[i] = kavo1.QLOCLAT[k];
      for (int j = 1; j <= kavo1.NSOL; ++j) kavo1.LATCIN[i][j] = kavo1.QLOCC[k][j];
    }
  }
}

// ---- run type and the whole parameter/flow input ------------------------------------------------

void settype() {
  // The step is tested first, so a steady-state run keeps that type even with decay or sorption.
  // The shorter names are padded with blanks to 12 columns, which any comparison with RUNTYPE has
  // to allow for.
  if (kavo1.DT < 1e-10)
    settext(kavo2.RUNTYPE, 12, "Steady-State");
  else if (kavod.IDECAY != 0 || kavod.ISORB != 0)
    settext(kavo2.RUNTYPE, 12, "Reactive");
  else
    settext(kavo2.RUNTYPE, 12, "Conservative");
}

// The order follows the records of the parameter file and the needs of the later steps: `input2`
// uses XSTART from `input1`, the solute steps need the reaches and NSOL, and `input7` needs TFINAL
// and, for a flux boundary, the QUP set by `inputq`.
void input() {
  input1();
  input2();
  input3();
  check_solute_output_files(kavo1.NSOL, kavod.ISORB);
  if (kavod.IDECAY == 1) input4();
  if (kavod.ISORB == 1) input5();
  input6();
  inputq();
  input7();
}

}  // namespace kavo
