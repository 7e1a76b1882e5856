// Argument checks of NLSWC, the ERRCHK record that tells the caller how a fit ended, and the
// fatal error package.
#pragma once

#include "leastsq/slots.hpp"

namespace leastsq {

// ---- ERRCHK record ---------------------------------------------------------------------------
struct Errchk {
  int code;                // an ErrchkCode
  int flags[COND_COUNT];   // condition flags, indexed by ConditionFlag
};
extern Errchk g_errchk;

// ---- argument checks and outcome codes ------------------------------------------------------
void NLER(const char nmsub[6], int weight, const double* wt, int lwt, int n, int m, int ixm,
          const int* ifixed, int npar, int npare, int ldstak, int ldsmin, const double* stp,
          int lstp, const double* scale, int lscale, int ivcv, int save, int* nnzw);
// Iteration stop code -> ERRCHK code (in g_errchk.code) and condition flags.
void NLERR(int icnvcd, int iskull[COND_COUNT]);

// ---- fatal error package ---------------------------------------------------------------------
void SETERR(const char* messg, int nmessg, int nerr, int iopt);

}  // namespace leastsq
