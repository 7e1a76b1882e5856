// The report stream of an NLSWC call and its page furniture: the decoding of the print
// controls (PRTCNT), the page heading (NLHDRN) and the version line (VERSP).
#include "leastsq/reports.hpp"

namespace leastsq {

records::Unit g_report;
ReportState g_rpt;

ReportOut report_out() { return ReportOut{&g_report, NLHDRN, &g_rpt.page, g_rpt.wide}; }

namespace {
void wr(const char* fmt, records::Items items) { records::write(g_report, fmt, items); }
}

// PRTCNT: NPRT >= 0 gives flag k = k-th of its last five decimal digits; NPRT < 0 gives
// 1, 1, 1, 1, 2.
void PRTCNT(int nprt, int ndigit, int iprt[5]) {
  (void)ndigit;
  if (nprt < 0) {
    iprt[0] = iprt[1] = iprt[2] = iprt[3] = 1;
    iprt[4] = 2;
    return;
  }
  int pw = 100000;   // 10^(6-k) for k = 1
  for (int k = 0; k < 5; ++k) {
    iprt[k] = (nprt % pw) / (pw / 10);
    pw /= 10;
  }
}

// NLHDRN: the page heading.  The first heading of an estimation is the boxed title; every
// later one starts a new page with the continued title.
void NLHDRN(int* page, int wide, int isubhd) {
  if (*page) wr("('1')", {});
  VERSP(wide);
  if (*page)
    wr("('+NONLINEAR LEAST SQUARES ESTIMATION',' WITH NUMERICALLY APPROXIMATED DERIVATIVES, "
       "CONTINUED')",
       {});
  else
    wr("('+',82('*'),/,1X,'*  NONLINEAR LEAST SQUARES ESTIMATION',' WITH NUMERICALLY "
       "APPROXIMATED DERIVATIVES  *',/,1X,82('*'))",
       {});
  if (isubhd) wr("(/,/,' SUMMARY OF INITIAL CONDITIONS',/,1X,30('-'))", {});
  *page = 1;
}

// VERSP: the version line, at the right margin when `wide` is set.
void VERSP(int wide) {
  if (wide)
    wr("(105X,'NLSQFIT 1.00D (12/21/26)')", {});
  else
    wr("(54X,'NLSQFIT 1.00D (12/21/26)')", {});
}

}  // namespace leastsq
