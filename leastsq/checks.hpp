// Argument checks of NLSWC, the ERRCHK record that tells the caller how a fit ended, and the
// fatal error package.
#pragma once


namespace leastsq {

// ---- ERRCHK record and pending-error store --------------------------------------------------
struct Errchk {
  int code;       // 0 .. 7, see nl_errors.cpp
  int flags[10];  // condition flags 1..10 at flags[0..9]
};
extern Errchk g_errchk;

// ---- argument checks and outcome codes ------------------------------------------------------
void NLER(const char nmsub[6], int weight, const double* wt, int lwt, int n, int m, int ixm,
          const int* ifixed, int npar, int npare, int ldstak, int ldsmin, const double* stp,
          int lstp, const double* scale, int lscale, int ivcv, int save, int* nnzw);
void NLERR(int icnvcd, int iskull[10]);

// ---- fatal error package ---------------------------------------------------------------------
void SETERR(const char* messg, int nmessg, int nerr, int iopt);

}  // namespace leastsq
