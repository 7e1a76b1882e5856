// The workspace stack DSTAK from which every array of a fit is taken.
#pragma once

namespace leastsq {

// Item types of the stack; the size of each in integer words is kept in the bookkeeping.
enum StackType {
  STK_LOGICAL = 1,
  STK_INTEGER = 2,
  STK_SINGLE = 3,
  STK_DOUBLE = 4,
  STK_COMPLEX = 5,
};

// All indices are 1-based, as in the bookkeeping of the stack.
void STKSET(int nitems, int itype);
int STKGET(int nitems, int itype);
void STKREL(int number);
int STKST(int nfact);
void STKCLR(int nall);
int LDSCMP(int stack, int nlog, int nint, int nreal, int ndbl, int ncmp, char prec, int extra);
int ICNTI(const int* iv, int ni, int value);
void SETIV(int* iv, int n, int value);
double* dstak_double(int index);   // double word `index` (1-based) of DSTAK
int* dstak_int(int index);         // integer word `index` (1-based) of DSTAK
int dstak_length();                // double words of storage behind the current stack
// Bounds the storage that the next STKSET takes (double words; <= 0: no bound).  The bound
// applies to that one initialisation.
void dstak_bound_storage(int ndouble);

}  // namespace leastsq
