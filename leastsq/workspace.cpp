// Workspace stack DSTAK: one array of LDSTAK double words, also addressed as 2*LDSTAK 32-bit
// integer words (double word d occupies integer words 2d-1 and 2d).  Allocations are pushed
// on top and released last-in first-out; each allocation is followed by two integer words,
// its type code and the previous top (the back pointer).
//
// Bookkeeping in integer words 1..10: 1 allocations outstanding, 2 top (last integer word in
// use), 3 high-water mark, 4 limit (length in integer words), 5 bookkeeping length, 6..10
// the size of an item of type 1..5 (logical, integer, single, double, complex) in integer
// words.  Every failure sets the ERRCHK code to 1 and writes its message on the report.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "leastsq/checks.hpp"
#include "leastsq/reports.hpp"
#include "leastsq/workspace.hpp"

namespace leastsq {

namespace {

// Storage of the workspace: grown when an NLSWC call needs more, never per evaluation.  The
// integer view aliases the double storage; the library is built with -fno-strict-aliasing.
double* g_store = nullptr;
int g_capacity = 0;   // double words available in g_store
int g_ldstak = 0;

int32_t* istak() { return reinterpret_cast<int32_t*>(g_store); }
int32_t& IW(int k) { return istak()[k - 1]; }   // integer word k (1-based)

const char* FMT_TOO_SHORT = "(' DSTAK IS TOO SHORT.')";

}  // namespace

double* dstak_double(int index) { return g_store + (index - 1); }
int* dstak_int(int index) { return istak() + (index - 1); }
int dstak_length() { return g_ldstak; }

int g_storage_bound = -1;

// STKSET: initialise the stack for `nitems` items of type `itype`.  The limit recorded in the
// bookkeeping is the full length asked for; the storage behind it is at most the bound set by
// dstak_bound_storage (the least length a caller has computed), so an absurd LDSTAK costs no
// memory.  STKGET never lets an allocation reach beyond the storage.
void STKSET(int nitems, int itype) {
  static const int isize[5] = {1, 1, 1, 2, 2};
  int t = (itype >= 1 && itype <= 5) ? itype : 4;
  long limit = (long)(nitems > 0 ? nitems : 0) * isize[t - 1];
  if (limit < 12) limit = 12;
  if (limit > INT_MAX) limit = INT_MAX;
  long need = (limit + 1) / 2;
  if (g_storage_bound > 0 && need > g_storage_bound) need = g_storage_bound;
  g_storage_bound = -1;   // the bound applies to this initialisation only
  if (need < 6) need = 6;
  if (need > g_capacity) {
    void* p = std::realloc(g_store, sizeof(double) * (size_t)need);
    if (p == nullptr) std::abort();
    g_store = static_cast<double*>(p);
    g_capacity = (int)need;
  }
  std::memset(g_store, 0, sizeof(double) * (size_t)need);
  g_ldstak = (int)need;
  for (int i = 0; i < 5; ++i) IW(6 + i) = isize[i];
  IW(5) = 10;
  IW(2) = 10;
  IW(3) = 10;
  IW(1) = 0;
  IW(4) = (int)limit;
}

void dstak_bound_storage(int ndouble) { g_storage_bound = ndouble; }

// STKGET: push `nitems` items of type `itype`; returns the 1-based index of the first item in
// units of that type.  A request beyond the limit sets ERRCHK 1, writes " DSTAK IS TOO
// SHORT." and changes nothing else.
int STKGET(int nitems, int itype) {
  int s = IW(5 + itype);
  int s2 = IW(7);
  int top = IW(2);
  int index = (top * s2 - 1) / s + 2;
  long newtop = ((long)(index - 1) + nitems) * s;
  newtop = (newtop - 1) / s2 + 3;
  if (nitems < 0 || newtop > IW(4) || newtop > 2L * g_ldstak) {
    g_errchk.code = ERRCHK_FATAL;
    records::write(g_report, FMT_TOO_SHORT, {});
    return index;
  }
  IW((int)newtop - 1) = itype;
  IW((int)newtop) = top;
  IW(1) = IW(1) + 1;
  IW(2) = (int)newtop;
  if (IW(3) < IW(2)) IW(3) = IW(2);
  return index;
}

// STKREL: release the `number` most recent allocations.
void STKREL(int number) {
  int lbook = IW(5);
  int top = IW(2);
  if (top < lbook || top > IW(3) || IW(3) > IW(4)) {
    g_errchk.code = ERRCHK_FATAL;
    records::write(g_report,
                   "(/,/,/,' ***** ERROR *****',/,/,"
                   "' DSTAK BOOKKEEPING ELEMENTS HAVE BEEN OVERWRITTEN.')",
                   {});
    return;
  }
  for (int k = 0; k < number; ++k) {
    top = IW(2);
    if (top <= lbook) {
      g_errchk.code = ERRCHK_FATAL;
      records::write(g_report,
                     "(/,/,/,' ***** ERROR *****',/,/,"
                     "' ATTEMPT HAS BEEN MADE TO DE-ALLOCATE A NON-EXISTANT',"
                     "' ALLOCATION IN DSTAK.')",
                     {});
      return;
    }
    int back = IW(top);
    if (back < lbook || back >= top - 1) {
      g_errchk.code = ERRCHK_FATAL;
      int nout = IW(1);
      records::write(g_report,
                     "(/,/,/,' ***** ERROR *****',/,/,"
                     "' THE POINTER FOR ALLOCATION NUMBER ',I3,' HAS BEEN',' OVERWRITTEN.')",
                     {records::I(nout)});
      return;
    }
    IW(1) = IW(1) - 1;
    IW(2) = back;
  }
}

// STKST: bookkeeping word 1..5; any other number writes a message and returns 0.
int STKST(int nfact) {
  if (nfact < 1 || nfact > 5) {
    records::write(g_report,
                   "(/,/,/,' ***** ERROR *****',/,/,' ILLEGAL STACK STATISTIC',I5,"
                   "' REQUESTED.')",
                   {records::I(nfact)});
    return 0;
  }
  return IW(nfact);
}

// STKCLR: release allocations until `nall` remain.
void STKCLR(int nall) {
  int nout = STKST(1);
  if (nout > nall) STKREL(nout - nall);
}

// LDSCMP: least workspace length in double words for `stack` arrays holding the given numbers
// of logical, integer, single, double and complex items plus `extra` items of precision
// `prec` ('S' single, any other letter double).
int LDSCMP(int stack, int nlog, int nint, int nreal, int ndbl, int ncmp, char prec, int extra) {
  int e = (prec == 'S') ? (extra + 1) / 2 : extra;
  return (nlog + nint + nreal + 3 * stack + 11) / 2 + ndbl + ncmp + e;
}

int ICNTI(const int* iv, int ni, int value) {
  int count = 0;
  for (int i = 0; i < ni; ++i)
    if (iv[i] == value) ++count;
  return count;
}

void SETIV(int* iv, int n, int value) {
  for (int i = 0; i < n; ++i) iv[i] = value;
}

}  // namespace leastsq
