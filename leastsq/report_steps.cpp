// The step-size table of the derivative step selection (STPOUT).
#include "leastsq/reports.hpp"

namespace leastsq {

namespace {
// Prints the step-size table through the shared stream g_report. STPOUT has param_line write a
// parameter's row, then puts failing row numbers or a marker on that row with a format starting
// with '+', the Fortran carriage control for overprinting, so the order of writes matters. A call
// with head set first prints the headings and the rows before jlast; the call for the last
// parameter closes the table with notes and constants.
void wr(const char* fmt, records::Items items) { records::write(g_report, fmt, items); }
}

namespace {

void param_line(int j, const double* par, const int* ifixd, const double* scale,
                const double* stp, const int* nfail, int exm) {
  int index = j + 1;
  // The blank in " NO" pads it to three characters, because 3A1 prints exactly three.
  const char* fixed = ifixd[j] != 0 ? "YES" : " NO";
  // A fixed parameter shows dashes, and its scale, stp and nfail entries are not read.
  if (ifixd[j] != 0) {
    wr("(1X,I3,5X,3A1,G17.8,9X,'---',14X,'---',14X,'-')",
       {records::I(index), records::Aarr(fixed, 1, 3), records::D(par[j])});
    return;
  }
  const char* f = nfail[j] > exm ? "+" : " ";
  const char* c = " ";
  // The first scale entry decides for every parameter: unless it is positive, the column reads
  // DEFAULT.
  if (scale[0] > 0.0)
    wr("(1X,I3,5X,3A1,3G17.8,5X,I5,7X,A1,1X,A1)",
       {records::I(index), records::Aarr(fixed, 1, 3), records::D(par[j]),
        records::D(scale[j]), records::D(stp[j]), records::I(nfail[j]), records::A(f, 1),
        records::A(c, 1)});
  else
    wr("(1X,I3,5X,3A1,G17.8,7X,'DEFAULT',3X,G17.8,5X,I5,7X,A1,1X,A1)",
       {records::I(index), records::Aarr(fixed, 1, 3), records::D(par[j]),
        records::D(stp[j]), records::I(nfail[j]), records::A(f, 1), records::A(c, 1)});
}

}  // namespace

void STPOUT(int head, int npar, int jlast, const double* par, const int* ifixd,
            const double* scale, const double* stp, const int* nfail, const int* ifail, int n,
            int exm, int neta, double exmpt, int nprt1) {
  if (head) {
    NLHDRN(&g_rpt.page, g_rpt.wide, 0);
    wr("(/,/,50X,'STEP SIZE FOR',4X,'OBSERVATIONS FAILING STEP',' SIZE SELECTION CRITERIA',/,"
       "50X,'APPROXIMATING',21X,'*',/,7X,'PARAMETER STARTING VALUE',6X,'SCALE',10X,"
       "'DERIVATIVE',7X,'COUNT',5X,'NOTES',5X,'ROW NUMBER',/,1X,'INDEX',2X,'FIXED',6X,"
       "'(PAR)',12X,'(SCALE)',11X,'(STP)',21X,'F C',/)",
       {});
    // ifail describes parameter jlast alone, so these earlier rows get no row numbers.
    for (int j = 0; j < jlast; ++j) {
      param_line(j, par, ifixd, scale, stp, nfail, exm);
      if (ifixd[j] == 0 && nfail[j] > exm) wr("('+',89X,'**')", {});
    }
  }
  int j = jlast;
  param_line(j, par, ifixd, scale, stp, nfail, exm);
  if (ifixd[j] == 0 && nfail[j] > 0) {
    if (nprt1 == 0 && nfail[j] <= exm) {
      wr("('+',89X,'**')", {});
    } else {
      // Holds one output line of 1-based row numbers. With 9 failures, seven overprint the
      // parameter's row; then written is 7, so the other two go on a new line, aligned because '+'
      // and 86X fill the same 87 columns as 87X.
      int rows[7];
      int nrow = 0, written = 0;
      for (int i = 0; i < n; ++i) {
        if (!ifail[i]) continue;
        rows[nrow++] = i + 1;
        if (nrow == 7) {
          wr(written == 0 ? "('+',86X,7I5)" : "(87X,7I5)", {records::Iarr(rows, 7)});
          written += 7;
          nrow = 0;
        }
      }
      // nrow is 0 here when the failures filled whole lines, as with 7 or 14.
      if (nrow > 0)
        wr(written == 0 ? "('+',86X,7I5)" : "(87X,7I5)", {records::Iarr(rows, nrow)});
      else
        wr("(87X,7I5)", {});
    }
  }
  if (jlast != npar - 1) return;
  wr("(/,/,1X,'*  NOTES.  A PLUS (+) IN THE COLUMNS',' HEADED ','F OR C HAS THE FOLLOWING "
     "MEANING.',/,/,4X,'F - NUMBER OF OBS','ERVATIONS FAILING STEP SIZE',' SELECTION CRITERIA "
     "EXCEEDS',/,8X,'NUMBER OF EXEMPTIONS ALLOWED.',/,/,4X,'C - HIGH CURVATUR','E IN THE MODEL "
     "IS SUSPECTED AS',' THE CAUSE OF',/,8X,'ALL FAILURES NOTED.')",
     {});
  // Reads nfail for all npar parameters, so the counts of earlier ones must still be in place at
  // the last call.
  bool some_within = false;
  for (int k = 0; k < npar; ++k)
    if (ifixd[k] == 0 && nfail[k] <= exm) some_within = true;
  if (nprt1 == 0 && some_within)
    wr("(/,/,' ** ROW NUMBERS ARE ONLY LISTED WHEN NUMBER OF',' OBSERVATIONS FAILING STEP',/,"
       "4X,'SIZE SELECTION CRITERIA E','XCEEDS NUMBER OF EXEMPTIONS',' ALLOWED.')",
       {});
  wr("(/,' NUMBER OF RELIABLE DIGITS IN MODEL RESULTS',25X,'(NETA)',1X,I5)", {records::I(neta)});
  wr("(/,' PROPORTION OF OBSERVATIONS EXEMPTED FROM',' SELECTI','ON CRITERIA',7X,'(EXMPT)',2X,"
     "F6.4)",
     {records::D(exmpt)});
  wr("(/,' NUMBER OF OBSERVATIONS EXEMPTED FROM',' SELECTION ','CRITERIA',19X,I5)",
     {records::I(exm)});
  wr("(/,' NUMBER OF OBSERVATIONS',48X,'(N)',1X,I5)", {records::I(n)});
}

}  // namespace leastsq
