// Argument checks of NLSWC (NLER and its checking routines), the mapping of the iteration's
// stop code to the ERRCHK code and its condition flags (NLERR; the codes and flags are named
// in slots.hpp), and the fatal error package of the machine-constant queries (SETERR, E9RINT,
// EPRINT, I8SAVE, S88FMT, FDUMP).
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "leastsq/checks.hpp"
#include "leastsq/slots.hpp"
#include "leastsq/reports.hpp"
#include "leastsq/workspace.hpp"

namespace leastsq {

Errchk g_errchk = {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

int errchk_code() { return g_errchk.code; }

namespace {

using records::Aarr;
using records::I;

void wr(const char* fmt, records::Items items) { records::write(g_report, fmt, items); }

// A name of 8 characters, shown as 6A1 (first six) or 8A1 (all eight).
records::Item six(const char* name8) { return Aarr(name8, 1, 6); }
records::Item eight(const char* name8) { return Aarr(name8, 1, 8); }

// EHDR: the heading of an error-checking pass, written once per pass.
void EHDR(const char nmsub[6], int* head) {
  if (!*head) return;
  VERSP(0);
  wr("('+',18('*'),/,' * ERROR MESSAGES *',/,1X,18('*'))", {});
  wr("(/,' ERROR CHECKING FOR SUBROUTINE ',6A1,/,1X,37('-'))", {Aarr(nmsub, 1, 6)});
  *head = 0;
}

// EISGE: integer argument `ival` must be >= `ivalmn`.  `nmvar` is the argument name; the
// array behind a dimension argument is named by characters 2..7 of it.
void EISGE(const char nmsub[6], const char* nmvar, int ival, int ivalmn, int msgtyp,
           int* head, int* error, const char* nmmin) {
  *error = 0;
  if (ival >= ivalmn) return;
  *error = 1;
  EHDR(nmsub, head);
  wr("(/,' THE INPUT VALUE OF ',6A1,' IS ',I5,'.')", {six(nmvar), I(ival)});
  switch (msgtyp) {
    case 2:
      wr("(' THE VALUE OF THE ARGUMENT ',6A1,' MUST BE GREATER THAN OR EQUAL TO ',8A1,'.')",
         {six(nmvar), eight(nmmin)});
      break;
    case 3:
      wr("(' THE FIRST DIMENSION OF ',6A1,', AS INDICATED BY THE ARGUMENT',/,1X,6A1,"
         "', MUST BE GREATER THAN OR EQUAL TO ',8A1,'.')",
         {Aarr(nmvar + 1, 1, 6), six(nmvar), eight(nmmin)});
      break;
    case 9:
      wr("(' THE LENGTH OF ',6A1,', AS INDICATED BY THE ARGUMENT',/,1X,6A1,"
         "', MUST BE GREATER THAN OR EQUAL TO ',I6,'.')",
         {Aarr(nmvar + 1, 1, 6), six(nmvar), I(ivalmn)});
      break;
    default:
      break;
  }
}

// EIVEQ: at least `neqmn` of the `n` entries of `iv` must equal `ival`.
void EIVEQ(const char nmsub[6], const char* nmvar, const int* iv, int n, int ival, int neqmn,
           int* head, int* neq, int* nne, int* error, const char* nmval, const char* nmmin) {
  *error = 0;
  *neq = 0;
  *nne = 0;
  if (n <= 0) return;
  *neq = ICNTI(iv, n, ival);
  *nne = n - *neq;
  if (*neq >= neqmn) return;
  *error = 1;
  EHDR(nmsub, head);
  wr("(' THE NUMBER OF ELEMENTS IN ',8A1,' EQUAL TO ',8A1,' IS ',I6,'.',/,"
     "' THE NUMBER OF ELEMENTS EQUAL TO ',8A1,' MUST BE GREATER THAN OR EQUAL TO ',8A1,'.')",
     {eight(nmvar), eight(nmval), I(*neq), eight(nmval), eight(nmmin)});
}

// ERVWT: weights must be >= 0 and at least `nnzwmn` of them nonzero.
void ERVWT(const char nmsub[6], const char* nmvar, const double* wt, int n, int nnzwmn,
           int* head, int* nnzw, int* nzw, int* error, const char* nmmin) {
  *error = 0;
  *nzw = 0;
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) {
    if (wt[i] < 0.0) {
      *error = 1;
      EHDR(nmsub, head);
      wr("(/,' NEGATIVE VALUES WERE FOUND IN THE VECTOR ',6A1,'.',/,"
         "' ALL WEIGHTS MUST BE GREATER THAN OR EQUAL TO ZERO.')",
         {six(nmvar)});
      return;
    }
    if (wt[i] == 0.0) ++*nzw;
  }
  *nnzw = n - *nzw;
  if (*nnzw >= nnzwmn) return;
  *error = 1;
  EHDR(nmsub, head);
  wr("(/,' THE NUMBER OF NONZERO WEIGHTS FOUND IS ',I6,'.')", {I(*nnzw)});
  wr("(' THE NUMBER OF NONZERO WEIGHTS IN ',6A1,' MUST BE GREATER THAN OR EQUAL TO ',8A1,"
     "'.')",
     {six(nmvar), eight(nmmin)});
}

// ERVGT: when the first entry is above `limit`, at most `nvmx` entries may be <= limit.
void ERVGT(const char nmsub[6], const char* nmvar, const double* v, int n, double limit,
           int nvmx, int* head, int* nv, int* error, const char* nmmin) {
  *error = 0;
  *nv = 0;
  if (n <= 0) return;
  if (!(v[0] > limit)) return;
  for (int i = 0; i < n; ++i)
    if (v[i] <= limit) ++*nv;
  if (*nv <= nvmx) return;
  *error = 1;
  EHDR(nmsub, head);
  wr("(/,' THE NUMBER OF VALUES IN VECTOR ',6A1,' LESS THAN OR EQUAL TO ',8A1,' IS ',I6,'.')",
     {six(nmvar), eight(nmmin), I(*nv)});
  wr("(' SINCE THE FIRST VALUE OF THE VECTOR ',6A1,' IS GREATER THAN ',8A1,/,"
     "' ALL OF THE VALUES MUST BE GREATER THAN ',8A1,'.')",
     {six(nmvar), eight(nmmin), eight(nmmin)});
}

}  // namespace

// NLER: the argument checks of NLSWC, in their fixed order.  On return g_errchk.code is 1 when
// any check failed; *nnzw holds the number of nonzero weights (N when not counted).
void NLER(const char nmsub[6], int weight, const double* wt, int lwt, int n, int m, int ixm,
          const int* ifixed, int npar, int npare, int ldstak, int ldsmin, const double* stp,
          int lstp, const double* scale, int lscale, int ivcv, int save, int* nnzw) {
  int head = 1;
  int error[12] = {0};
  int nzw = 0, neq = 0, nne = 0, nv = 0;
  *nnzw = n;

  EISGE(nmsub, "NPAR    ", npar, 1, 2, &head, &error[1], "ONE     ");
  if (error[1]) {
    error[2] = 1;   // the checks that need NPAR count as failed
  } else if (ifixed[0] < 0) {
    EISGE(nmsub, "N       ", n, npar, 2, &head, &error[2], "NPAR    ");
    if (weight) ERVWT(nmsub, "WT      ", wt, lwt, npar, &head, nnzw, &nzw, &error[3], "NPAR    ");
  } else {
    EIVEQ(nmsub, "IFIXED  ", ifixed, npar, 0, 1, &head, &neq, &nne, &error[4], "ZERO    ",
          "ONE     ");
    if (!error[4]) {
      EISGE(nmsub, "N       ", n, npare, 2, &head, &error[2], "NPARE   ");
      if (weight)
        ERVWT(nmsub, "WT      ", wt, lwt, npare, &head, nnzw, &nzw, &error[3], "NPARE   ");
    }
  }
  EISGE(nmsub, "M       ", m, 1, 2, &head, &error[5], "ONE     ");
  if (!error[2]) EISGE(nmsub, "IXM     ", ixm, n, 3, &head, &error[6], "N       ");
  if (!error[1]) {
    if (!error[4] && !error[2])
      EISGE(nmsub, "LDSTAK  ", ldstak, ldsmin, 9, &head, &error[7], "LDSMIN  ");
    ERVGT(nmsub, "STP     ", stp, lstp, 0.0, 0, &head, &nv, &error[8], "ZERO    ");
    ERVGT(nmsub, "SCALE   ", scale, lscale, 0.0, 0, &head, &nv, &error[9], "ZERO    ");
    if (save) EISGE(nmsub, "IVCV    ", ivcv, npare, 3, &head, &error[10], "NPARE   ");
  }
  for (int k = 1; k <= 10; ++k)
    if (error[k]) g_errchk.code = ERRCHK_FATAL;
}

// NLERR: iteration stop code -> ERRCHK code and condition flags.
void NLERR(int icnvcd, int iskull[COND_COUNT]) {
  for (int k = 0; k < COND_COUNT; ++k) iskull[k] = 0;
  switch (icnvcd) {
    case STOP_X_CONVERGENCE:
    case STOP_RELATIVE_F_CONVERGENCE:
    case STOP_BOTH_CONVERGENCE:
    case STOP_ABSOLUTE_F_CONVERGENCE:
      g_errchk.code = ERRCHK_NONE;
      break;
    case STOP_SINGULAR_CONVERGENCE:
      g_errchk.code = ERRCHK_SINGULAR;
      iskull[COND_SINGULAR] = 1;
      break;
    case STOP_FALSE_CONVERGENCE:
      g_errchk.code = ERRCHK_FALSE_CONVERGENCE;
      iskull[COND_FALSE_CONVERGENCE] = 1;
      break;
    case STOP_EVALUATION_LIMIT:
    case STOP_ITERATION_LIMIT:
      g_errchk.code = ERRCHK_LIMIT;
      iskull[COND_LIMIT] = 1;
      break;
    case REQ_START:
      g_errchk.code = ERRCHK_START_RSS;
      iskull[COND_START_RSS] = 1;
      break;
    default:
      g_errchk.code = ERRCHK_FATAL;
      break;
  }
}

// ---- fatal error package ---------------------------------------------------------------------
//
// SETERR records an error with its message and, for a fatal one, prints it on standard output
// and stops the program.  Stopping here always means a fault, so the exit status is nonzero.

namespace {

constexpr int SETERR_EXIT_STATUS = 2;

// Pending error number and recovery mode (I8SAVE store); the pending message as words of 4.
int g_pending_nerr = 0;
int g_recovery = 0;   // 0: errors are fatal, 1: recoverable errors return
char g_pending_msg[72];
int g_pending_nw = 0;

records::Unit& out_unit() {
  static records::Unit u = records::stdout_unit(6);
  return u;
}

// FDUMP: the dump step of the package; it writes nothing.
void FDUMP() {}

[[noreturn]] void stop_program() {
  FDUMP();
  std::fflush(stdout);
  std::exit(SETERR_EXIT_STATUS);
}

// S88FMT: writes the decimal digits of `ivalue` right-justified into ifmt[0..n-1].
void S88FMT(int n, int ivalue, char* ifmt) {
  int v = ivalue;
  for (int i = n - 1; i >= 0; --i) {
    ifmt[i] = (char)('0' + v % 10);
    v /= 10;
    if (v == 0) {
      for (int k = i - 1; k >= 0; --k) ifmt[k] = ' ';
      break;
    }
  }
}

// E9RINT: prints the message held as `nw` words of 4 characters.  The format text is built
// at run time: "(A1,14X,72A4)" with the word width written in from the word length.
void E9RINT(const char* words, int nw) {
  if (g_pending_nerr != 0)
    records::write(out_unit(), "(' ERROR ',I4,' IN ')", {records::I(g_pending_nerr)});
  char fmt[32];
  std::memcpy(fmt, "(A1,14X,72A ", 13);
  S88FMT(1, 4, fmt + 11);
  fmt[12] = ')';
  fmt[13] = '\0';
  records::write(out_unit(), fmt, {records::A("+", 1), records::Aarr(words, 4, nw)});
}

void EPRINT() { E9RINT(g_pending_msg, g_pending_nw); }

}  // namespace

// I8SAVE: isw 1 the pending error number, 2 the recovery mode; sets it when `set` is nonzero.
int I8SAVE(int isw, int ivalue, int set) {
  int* slot = (isw == 1) ? &g_pending_nerr : &g_recovery;
  int old = *slot;
  if (set) *slot = ivalue;
  return old;
}

void SETERR(const char* messg, int nmessg, int nerr, int iopt) {
  if (nmessg <= 0) {
    records::write(out_unit(), "('1ERROR    1 IN SETERR - MESSAGE LENGTH NOT POSITIVE.')", {});
    stop_program();
  }
  int len = nmessg < 72 ? nmessg : 72;
  int nw = (len - 1) / 4 + 1;
  char words[72];
  std::memset(words, ' ', sizeof words);
  std::memcpy(words, messg, (size_t)len);

  if (nerr == 0) {
    records::write(out_unit(),
                   "('1ERROR    2 IN SETERR - CANNOT HAVE NERR=0',/,/,"
                   "' THE CURRENT ERROR MESSAGE FOLLOWS',/,/,/)",
                   {});
    E9RINT(words, nw);
    stop_program();
  }
  if (g_pending_nerr != 0) {
    records::write(out_unit(),
                   "('1ERROR    3 IN SETERR -',' AN UNRECOVERED ERROR FOLLOWED BY ANOTHER ERROR.',"
                   "/,/,' THE PREVIOUS AND CURRENT ERROR MESSAGES FOLLOW.',/,/,/)",
                   {});
    EPRINT();
    g_pending_nerr = nerr;
    E9RINT(words, nw);
    stop_program();
  }
  I8SAVE(1, nerr, 1);
  std::memcpy(g_pending_msg, words, sizeof words);
  g_pending_nw = nw;
  if (iopt != 1 && iopt != 2) {
    records::write(out_unit(),
                   "('1ERROR    4 IN SETERR - BAD VALUE FOR IOPT',/,/,"
                   "' THE CURRENT ERROR MESSAGE FOLLOWS',/,/,/)",
                   {});
    E9RINT(words, nw);
    stop_program();
  }
  if (iopt == 1 && g_recovery == 1) return;
  EPRINT();
  stop_program();
}

}  // namespace leastsq
