// Final results report of a fit (NLOUT and its sections).
//
// With p estimated parameters, covariance Sigma (packed), residuals e_i = y_i - f_i,
// weights w_i and NDF = NNZW - p degrees of freedom the report shows
//   - per observation: f_i, SD(f_i) = sqrt(j_i Sigma j_i^T), e_i and the standardized residual
//     e_i / sqrt(RSD^2/w_i - SD(f_i)^2);
//   - plots of the standardized residuals against row number and predicted value, the
//     autocorrelation of e at lags 1.. and a normal probability plot;
//   - Sigma with the correlations Sigma_ij / sqrt(Sigma_ii Sigma_jj) below its diagonal;
//   - per parameter: estimate, SD = sqrt(Sigma_kk), estimate/SD and the 95 % limits
//     estimate -+ t(0.975, NDF) SD.
// Values the engine could not compute carry the largest double; the observation table shows
// them as "NC *".
#include <cfloat>
#include <cmath>
#include <cstring>

#include "leastsq/reports.hpp"

namespace leastsq {

using records::Astr;
using records::D;
using records::Darr;
using records::I;
using records::Iarr;

namespace {

// Marks a statistic that could not be calculated. It is the largest finite double, so it passes
// ordinary comparisons such as sr <= ub, and code that reads sdpv or sdres has to test for it
// explicitly.
const double NOT_COMPUTED = DBL_MAX;

// The match is exact in sign and magnitude, so a marked value must be stored and passed on
// untouched: scaling it, or flipping its sign, would make it look like a real result.
bool not_computed(double v) { return MVCHK(v, NOT_COMPUTED); }

// Goes through the callback in o, which receives the shared page flag. NLHDRN sets that flag, so
// the first call prints the boxed title and later ones start a new page.
void heading(const ReportOut& o) { o.heading(o.page, o.wide, 0); }

// Parameter number (1-based) of the k-th zero entry of ifixed; 0 when there is none.
int parameter_of(const int* ifixed, int npar, int k) {
  // k is decremented only on zero entries, because && skips the second test for fixed ones. With
  // ifixed = {0, 1, 0} and k = 2, entry 1 lowers k to 1, entry 2 is passed over and entry 3 brings
  // it to 0, giving 3.
  for (int i = 0; i < npar; ++i)
    if (ifixed[i] == 0 && --k == 0) return i + 1;
  return 0;
}

// Packed lower-triangle entry (i, j), 1-based, either order.
double packed(const double* a, int i, int j) {
  // Only the lower triangle is stored, so the indices are swapped until i >= j. Entry (2, 3)
  // becomes (3, 2) and is read from a[3*2/2 + 2 - 1] = a[4].
  if (i < j) {
    const int t = i;
    i = j;
    j = t;
  }
  return a[i * (i - 1) / 2 + j - 1];
}

}  // namespace

// ---- error summary -----------------------------------------------------------------------
void NLSKL(const ReportOut& o, const int flags[COND_COUNT]) {
  records::Unit& u = *o.unit;
  heading(o);
  records::write(u, "(/,'  W      W     AA     RRRRRRR   N      N    IIII','    N      N    GGG',/,'  W      W    A  A    R     RR ',' NN     N     II     NN     N   G    G',/,'  W      W  ','  A  A    R      R  N N    N     II     N N    N  G',/,'  WW    WW   AA  AA   R     RR  N  N   N     II     N  N   ','N  G',/,'   W    W    AAAAAA   RRRRRRR   N  NN  N     II','     N  NN  N  G  GGGGG')", {});
  records::write(u, "('   W WW W    A    A   R R       N   N  N     II  ','   N   N  N  G      G',/,'   W WW W    A    A   R  R   ','   N    N N     II     N    N N  G      G',/,'    W  W ','   AA    AA  R   R     N     NN     II     N     NN   G    ','GG',/,'    W  W    A      A  R    R    N      N    IIII ','   N      N    GGGG G',/)", {});
  records::write(u, "(/,/,/)", {});
  records::write(u, "(' **  ERROR SUMMARY  **')", {});
  // The conditions are tested independently of each other, so one summary can list several
  // messages, in this fixed order.
  if (flags[COND_NO_COVARIANCE])
    records::write(u, "(/,' THE VARIANCE-COVARIANCE MATRIX COULD NOT BE',' COMPUTED AT THE SOLUTION.')", {});
  if (flags[COND_LIMIT])
    records::write(u, "(/,' PROGRAM DID NOT CONVERGE IN THE NUMBER OF ITERATIONS',' OR NUMBER OF',' MODEL SUBROUTINE CALLS ALLOWED.')", {});
  if (flags[COND_FALSE_CONVERGENCE])
    records::write(u, "(/,' THE ITERATIONS DO NOT APPEAR TO BE CONVERGING',' TO A MINIMUM',' (FALSE CONVERGENCE), INDICATING THAT THE',' CONVERGENCE',' CRITERIA STOPSS',/,' AND STOPP MAY BE TOO ','SMALL FOR THE ACCURACY OF THE MODEL',' AND DERIVATIVES,',' THAT THERE IS AN ERROR IN THE DERIVATIVE MATRIX, OR',/,' THAT THE MODEL',' IS DISCONTINUOUS NEAR THE CURRENT COEF','FICIENT ESTIMATES.')", {});
  if (flags[COND_SDRES])
    records::write(u, "(/,' AT LEAST ONE OF THE STANDARDIZED RESIDUALS',' COULD',' NOT BE COMPUTED BECAUSE THE STANDARD DEVIATION',' OF THE ','RESIDUAL WAS ZERO.',/,' THE VALIDITY OF THE COVARIANCE MATRI','X IS QUESTIONABLE.')", {});
  if (flags[COND_SINGULAR])
    records::write(u, "(/,' THIS MODEL AND DATA ARE COMPUTATIONALLY SINGULAR.',' CHECK YOUR INPUT FOR ERRORS.')", {});
  if (flags[COND_START_RSS])
    records::write(u, "(/,' THE RESIDUAL SUM OF SQUARES COULD NOT BE COMPUTED',' USING THE STARTING',' MODEL COEFFICIENT VALUES.')", {});
}

// ---- observation table ---------------------------------------------------------------------
void FITPT1(records::Unit& u, const FinalReport& f, int detail) {
  records::write(u, "(/,/,' RESULTS FROM LEAST SQUARES FIT',/,1X,31('-'))", {});
  records::write(u, "(/,53X,'DEPENDENT',7X,'PREDICTED',5X,' STD DEV OF ',24X,'STD ',/,2X,'ROW',13X,'PREDICTOR VALUES',20X,'VARIABLE',8X,' VALUE',8X,'PRED VALUE  ',6X,'RESIDUAL ',8X,'RES',4X,'WEIGHT')", {});
  records::write(u, "(' ')", {});

  // Predictor columns shown: a first column of ones is a constant term and is left out.
  bool constant_first = true;
  // Every row is checked, including rows of zero weight; a single entry other than exactly 1.0
  // keeps column 1 in the table.
  for (int i = 0; i < f.n; ++i)
    if (f.xm[i] != 1.0) {
      constant_first = false;
      break;
    }
  int c1 = 1, c2 = f.m < 3 ? f.m : 3;
  // Leaving out the constant frees a place for column 4: with m = 4 columns 2..4 are shown, with m
  // = 3 columns 2..3. When the constant is the sole column, m = 1 gives c1 = c2 = 1 and it is
  // shown after all.
  if (constant_first) {
    const int mm = f.m < 4 ? f.m : 4;
    c1 = mm < 2 ? mm : 2;
    c2 = mm;
  }
  const int ncol = c2 - c1 + 1;
  // Each prefix is exactly 20 characters, padded with blanks, to match the A20 that inserts it
  // below. Each also describes 50 print positions (for one predictor 1+4+15+15+15), so the columns
  // to the right line up whatever ncol is. Keep both widths when changing one.
  static const char* const prefixes[3] = {"1X,I4,15X,G15.8,15X,", "1X,I4,7X,2G15.8,8X, ",
                                          "1X,I4,3G15.8,       "};
  const char* prefix = prefixes[ncol - 1];

  // Row formats built at run time from the prefix.
  char text[3][161];
  // Format 0 has NC in place of both standard deviation and standardized residual, format 1 only
  // in place of the latter, and format 2 prints all values. The argument lists in row() must
  // follow the same choice.
  records::write_internal(text[0], 160, "('(',A20,'2G16.8,8X,4HNC *,4X,G16.8,4X,4HNC *,1X,E9.3)')", {Astr(prefix)});
  records::write_internal(text[1], 160, "('(',A20,'4G16.8,4X,4HNC *,1X,E9.3)')", {Astr(prefix)});
  records::write_internal(text[2], 160, "('(',A20,'4G16.8,1X,F7.2,1X,E9.3)')", {Astr(prefix)});
  static records::Format fmt[3];
  for (int k = 0; k < 3; ++k) {
    text[k][160] = '\0';
    if (records::parse_format(text[k], 160, fmt[k]) != 0) return;   // cannot happen: fixed texts
  }

  // A missing sdpv is tested first and selects the format with both NC fields, so sdres is not
  // looked at for that row. In the other two cases sdpv is printed as a number.
  auto row = [&](int i) {   // 1-based row
    const int r = i - 1;
    double pred[3];
    for (int c = 0; c < ncol; ++c) pred[c] = f.xm[r + (c1 - 1 + c) * f.ixm];
    if (not_computed(f.sdpv[r]))
      records::write(u, fmt[0], {I(i), Darr(pred, ncol), D(f.y[r]), D(f.pv[r]), D(f.res[r]),
                                 D(f.wt[r])});
    else if (not_computed(f.sdres[r]))
      records::write(u, fmt[1], {I(i), Darr(pred, ncol), D(f.y[r]), D(f.pv[r]), D(f.sdpv[r]),
                                 D(f.res[r]), D(f.wt[r])});
    else
      records::write(u, fmt[2], {I(i), Darr(pred, ncol), D(f.y[r]), D(f.pv[r]), D(f.sdpv[r]),
                                 D(f.res[r]), D(f.sdres[r]), D(f.wt[r])});
  };

  // The short form prints rows 1..40, a gap of dots and row n. At n = 45 it drops rows 41..44;
  // with 44 rows or fewer, or detail above 1, the whole table is printed.
  if (detail == 1 && f.n >= 45) {
    for (int i = 1; i <= 40; ++i) row(i);
    for (int k = 0; k < 3; ++k) {
      if (ncol == 1) records::write(u, "(4X,'.',25X,'.')", {});
      else if (ncol == 2) records::write(u, "(4X,'.',3X,2(14X,'.'))", {});
      else records::write(u, "(4X,'.',10X,'.',2(14X,'.'))", {});
      // The leading '+' is Fortran carriage control for printing over the previous line, so these
      // records add dots to the line just written instead of starting new ones.
      records::write(u, "('+',49X,11X,'.',3(15X,'.'),11X,'.')", {});
      records::write(u, "('+',130X,'.')", {});
    }
    row(f.n);
  } else {
    for (int i = 1; i <= f.n; ++i) row(i);
  }

  // The footnote explains NC by its possible causes here: zero weights exist when nnzw < n, and
  // zero residual deviations when the code is ERRCHK_SDRES. With all weights nonzero and no error,
  // no footnote is written.
  if (f.nnzw < f.n && f.code == ERRCHK_NONE)
    records::write(u, "(/,/,' *  NC  -  VALUE NOT COMPUTED BECAUSE',' THE WEIGHT IS ZERO.')", {});
  else if (f.nnzw < f.n && f.code == ERRCHK_SDRES)
    records::write(u, "(/,/,' *  NC  -  VALUE NOT COMPUTED BECAUSE EITHER',' THE WEIGHT OR THE STANDARD DEVIATION OF THE RESIDUAL',' IS ZERO.')", {});
  else if (f.nnzw == f.n && f.code == ERRCHK_SDRES)
    records::write(u, "(/,/,' *  NC  -  VALUE NOT COMPUTED BECAUSE',' THE STANDARD DEVIATION OF THE RESIDUAL IS ZERO.')", {});
  else if (f.code >= ERRCHK_FATAL && f.code != ERRCHK_SDRES)
    records::write(u, "(/,/,' *  NC  -  VALUE NOT COMPUTED',' BECAUSE CONVERGENCE PROBLEMS PREVENTED THE COVARIANCE',' MATRIX FROM BEING COMPUTED.')", {});
}

// ---- standardized residual plots -----------------------------------------------------------
namespace {

// Blank plot line; on the frame lines each half is '-' with '+' at its columns 1, 11, 21,
// 26, 31, 41 and 51.
void plot_line(char* buf, bool frame) {
  // The 102 characters are two plots of 51 columns side by side. There is no terminating zero, so
  // the buffer has to be written with explicit lengths.
  std::memset(buf, frame ? '-' : ' ', 102);
  if (!frame) return;
  for (int half = 0; half < 2; ++half)
    for (int c = 1; c <= 51; ++c)
      if (c % 10 == 1 || c == 26) buf[half * 51 + c - 1] = '+';
}

// Marks 1-based column c of the half starting at buffer column `base` (0 or 51).
void mark(char* buf, int base, int c) {
  // Points outside the plot are drawn on its edge, which also keeps the write inside the chosen
  // half of the buffer.
  if (c < 1) c = 1;
  if (c > 51) c = 51;
  buf[base + c - 1] = '*';
}

// Truncates toward zero. Callers add 1.5 to a nonnegative offset to get the nearest 1-based
// column: an offset of 25 steps gives 26.5 and so column 26.
int trunc_int(double x) { return static_cast<int>(x); }

}  // namespace

void FITPT2(records::Unit& u, const FinalReport& f) {
  // The plots are dropped only if no standardized residual at all is available; a single usable
  // one is enough to draw them.
  if (f.code == ERRCHK_SDRES) {
    bool none = true;
    for (int i = 0; i < f.n; ++i)
      if (!not_computed(f.sdres[i])) {
        none = false;
        break;
      }
    if (none) {
      records::write(u, "(/,/,1X,13('*'),/,1X,'*  WARNING  *',/,1X,13('*'),/,/,' THE STANDARDIZED RESIDUAL PLOTS HAVE BEEN SUPPRESSED.','  NONE OF THE STANDARDIZED RESIDUALS COULD BE',' COMPUTED,',/,' BECAUSE FOR EACH OBSERVATION EITHER THE WEIGHT OR',' THE STANDARD DEVIATION OF THE RESIDUAL IS ZERO.')", {});
      return;
    }
  }

  // a and s define the plotting positions p = (rank - a) * s of the normal probability plot. rank
  // starts at the number of nonzero weights because the plot lines run from the largest residuals
  // down to the smallest.
  double a = GETPI() / 8.0;
  double rank = f.nnzw;
  const double s = 1.0 / (f.nnzw - 2.0 * a + 1.0);

  // Ranges over the rows with nonzero weight.
  int first = 0, last = 0;
  double ymin = 0.0, ymax = 0.0;
  for (int i = 1; i <= f.n; ++i) {
    // Rows of zero weight are not plotted, so they must not stretch the axes either. first doubles
    // as the flag that no usable row has been seen yet.
    if (f.wt[i - 1] == 0.0) continue;
    const double p = f.pv[i - 1];
    if (first == 0) {
      first = i;
      ymin = ymax = p;
    }
    last = i;
    if (p < ymin) ymin = p;
    if (p > ymax) ymax = p;
  }
  // Equal predicted values would make ystep zero and the column calculation divide by zero, so the
  // range is widened. A constant 4 gives the range 2..6 and a step of 0.08, and the points fall in
  // (4 - 2)/0.08 + 1.5 = 26.5, the centre column 26.
  if (ymax <= ymin) {
    if (ymin == 0.0) {
      ymin = -0.5;
      ymax = 0.5;
    } else {
      ymin = ymin - 0.5 * ymin;
      ymax = ymax + 0.5 * ymax;
    }
  }
  const double xmin = first, xmax = last;
  // The step is 1/50 of the range because 51 columns span 50 intervals: xmin falls in column 1 and
  // xmax in column 51.
  const double xmid = 0.5 * (xmin + xmax), xstep = 0.02 * (xmax - xmin);
  const double ymid = 0.5 * (ymin + ymax), ystep = 0.02 * (ymax - ymin);

  records::write(u, "(/,20X,' STD RES VS ROW NUMBER ',35X,' STD RES VS PREDICTED VALUES ')", {});

  char buf[102];
  // Panel 1 holds the plots against row number and predicted value, panel 2 the autocorrelation
  // bars on the left and the probability plot on the right. Both scan the same 26 bands of
  // standardized residuals from top to bottom.
  for (int panel = 1; panel <= 2; ++panel) {
    double lb = 4.05;
    double ub = DBL_MAX;
    double label = 3.75;
    for (int r = 1; r <= 26; ++r) {
      lb = lb - 0.3;
      if (lb <= -3.7) lb = -DBL_MAX;
      plot_line(buf, r == 1 || r == 26);

      if (panel == 2 && r <= f.n - 1) {
        // Autocorrelation of the residuals at lag r over the pairs with both weights nonzero.
        double sum = 0.0;
        int pairs = 0;
        for (int k = 1; k <= f.n - r; ++k) {
          if (f.wt[k - 1] == 0.0 || f.wt[k + r - 1] == 0.0) continue;
          sum += f.res[k - 1] * f.res[k + r - 1];
          ++pairs;
        }
        // Pairs lost to zero weights are made up for by scaling the sum to the full n - r pairs:
        // with n = 10, lag 2 and 6 usable pairs it is multiplied by 8/6.
        if (pairs > 0) sum = (f.n - r) * sum / pairs;
        // The bar runs from the centre column 26 to 26 + 25 s/RSS; a ratio beyond +-1 (possible
        // with unequal weights or rescaled pairs) is clipped to the edge of the half.
        double t = f.rss > 0.0 ? 25.0 * sum / f.rss : 0.0;
        // Only a NaN differs from itself. It has to be replaced, and the range clipped, before the
        // conversion to int, which is undefined for such values.
        if (!(t == t)) t = 0.0;
        if (t > 25.0) t = 25.0;
        if (t < -25.0) t = -25.0;
        // The bar always includes the centre column. t = 12.7 gives e = 38 and marks 26..38; t =
        // -12.7 gives e = 14 and marks 14..26.
        const int e = trunc_int(t) + 26;
        const int lo = e < 26 ? e : 26, hi = e > 26 ? e : 26;
        for (int c = lo; c <= hi; ++c) mark(buf, 0, c);
      }

      for (int i = 1; i <= f.n; ++i) {
        const double sr = f.sdres[i - 1];
        // The explicit test is needed because the marker DBL_MAX would satisfy sr <= ub in the
        // first band and be plotted as a huge residual.
        if (f.wt[i - 1] == 0.0 || not_computed(sr)) continue;
        if (!(sr > lb && sr <= ub)) continue;
        if (panel == 1) {
          mark(buf, 0, trunc_int((i - xmin) / xstep + 1.5));
          mark(buf, 51, trunc_int((f.pv[i - 1] - ymin) / ystep + 1.5));
        } else {
          // Ranks are handed out in row order within a band, without sorting. That does not alter
          // the picture, since all points of a band share one print line and use up the same set
          // of ranks.
          const double p = (rank - a) * s;
          // Closed-form approximation of the normal quantile, antisymmetric about p = 0.5, where
          // both powers cancel and z is 0.
          const double z = 4.91 * (std::pow(p, 0.14) - std::pow(1.0 - p, 0.14));
          // Ten columns stand for one unit of z, so the half spans z = -2.5..2.5. z = 1.2 gives
          // buffer column 89; values beyond the ends are moved to columns 52 or 102.
          int col = trunc_int(10.0 * z) + 77;   // buffer column; z = 0 is the half's column 26
          if (col < 52) col = 52;
          if (col > 102) col = 102;
          buf[col - 1] = '*';
          rank = rank - 1.0;
          if (rank < 2.0 && f.nnzw <= 10) a = 1.0 / 3.0;
        }
      }

      if (r % 5 == 1) {
        if (panel == 1)
          records::write(u, "(1X,F5.2,'+',51A1,'+',3X,F5.2,'+',51A1,'+')",
                         {D(label), records::Aarr(buf, 1, 51), D(label),
                          records::Aarr(buf + 51, 1, 51)});
        else
          records::write(u, "(1X,I5,'+',51A1,'+',3X,F5.2,'+',51A1,'+')",
                         {I(r), records::Aarr(buf, 1, 51), D(label),
                          records::Aarr(buf + 51, 1, 51)});
        label -= 1.5;
      } else {
        records::write(u, "(6X,'-',51A1,'-',8X,'-',51A1,'-')", {records::Aarr(buf, 1, 102)});
      }
      // The next band starts where this one ends, so no residual is missed or drawn on two lines.
      ub = lb;
    }
    if (panel == 1) {
      records::write(u, "(1X,F8.1,17X,F8.1,17X,F8.1,4X,G11.4,14X,G11.4,10X,G11.4)",
                     {D(xmin), D(xmid), D(xmax), D(ymin), D(ymid), D(ymax)});
      records::write(u, "(/,13X,'AUTOCORRELATION FUNCTION OF RESIDUALS',23X,' NORMAL PROBABILITY PLOT OF STD RES ')", {});
    } else {
      records::write(u, "(4X,'-1.00',22X,'0.0',21X,'1.00',5X,'-2.5',23X,'0.0',22X,'2.5')", {});
    }
  }
}

// ---- covariance and correlation matrices --------------------------------------------------
void MATPRF(records::Unit& u, const double* a, int npare, int layout, const int* ifixed,
            int npar) {
  // The mask needs at least npare free entries; otherwise parameter_of would run out and label
  // rows or columns with parameter 0.
  int zeros = 0;
  for (int i = 0; i < npar; ++i)
    if (ifixed[i] == 0) ++zeros;
  if (zeros < npare) {
    records::write(u, "(/,' ERROR IN NLSQFIT.  MATPRF TRIES TO ACCESS MORE',' ELEMENTS THAN EXIST IN MASK.')", {});
    return;
  }
  int num[7];
  double line[7];
  // The matrix is printed in blocks of up to seven columns, the size of num and line: npare = 9
  // gives columns 1..7, then 8..9. Headings show the full parameter numbers, not the positions
  // among the free ones.
  for (int b = 1; b <= npare; b += 7) {
    const int bend = b + 6 < npare ? b + 6 : npare;
    for (int j = b; j <= bend; ++j) num[j - b] = parameter_of(ifixed, npar, j);
    records::write(u, "(/,' ','COLUMN ',7(I9,8X))", {Iarr(num, bend - b + 1)});
    records::write(u, "(' ')", {});
    // Layout 1 prints complete rows. Layout 0 prints the lower triangle alone, so rows above b
    // have nothing in this block and each row stops at its diagonal.
    const int rfirst = layout == 1 ? 1 : b;
    for (int i = rfirst; i <= npare; ++i) {
      const int cend = layout == 1 ? bend : (i < bend ? i : bend);
      int k = 0;
      for (int j = b; j <= cend; ++j) {
        double e = packed(a, i, j);
        // Below the diagonal the covariance becomes a correlation: covariance 3 with variances 4
        // and 9 gives 3/(2*3) = 0.5. Taking the roots separately avoids overflow or underflow in
        // the product of the variances, which must be positive here.
        if (layout == 1 && j < i) e = e / (std::sqrt(packed(a, j, j)) * std::sqrt(packed(a, i, i)));
        line[k++] = e;
      }
      records::write(u, "(' ',I6,1X,7(3X,G14.7))", {I(parameter_of(ifixed, npar, i)), Darr(line, k)});
    }
  }
}

void VCVOTF(records::Unit& u, int npare, const double* vcv, int npar, const int* ifixed,
            int covtype) {
  records::write(u, "(/,/,/,' VARIANCE-COVARIANCE AND CORRELATION MATRICES',' OF THE ESTIMATED (UNFIXED) PARAMETERS',/,1X,82('-'))", {});
  if (covtype == 2)
    records::write(u, "(/,4X,'- APPROXIMATION BASED ON ASYMPTOTIC MAXIMUM LIKELIH','OOD THEORY')", {});
  else if (covtype == 3)
    records::write(u, "(/,4X,'- APPROXIMATION BASED ON ASSUMPTION THAT CONDITIONS',' NECESSARY',/,5X,' FOR ASYMPTOTIC MAXIMUM LIKELIHOOD THEORY',' MIGHT BE VIOLATED')", {});
  else
    records::write(u, "(/,4X,'- APPROXIMATION BASED ON ASSUMPTION THAT RESIDUALS ARE',' SMALL')", {});

  // Correlations divide by the roots of the variances, so one variance that is zero or negative
  // switches the whole output to layout 0, which prints raw covariances without any division.
  bool nonpositive = false;
  for (int k = 1; k <= npare; ++k)
    if (packed(vcv, k, k) <= 0.0) nonpositive = true;
  if (nonpositive) {
    records::write(u, "(/,'     NONPOSITIVE VARIANCES ENCOUNTERED.',/,'     CORRE','LATION COEFFICIENTS CANNOT BE COMPUTED.')", {});
    MATPRF(u, vcv, npare, 0, ifixed, npar);
    return;
  }
  records::write(u, "(4X,'- COVARIANCES ARE ABOVE THE DIAGONAL',/,4X,'- VARIA','NCES ARE ON THE DIAGONAL',/,4X,'- CORRELATION COEFFICIENTS ','ARE BELOW THE DIAGONAL')", {});
  MATPRF(u, vcv, npare, 1, ifixed, npar);
}

// ---- estimates ------------------------------------------------------------------------------
namespace {

void estimates_title(records::Unit& u) {
  records::write(u, "(/,/,/,' ESTIMATES FROM LEAST SQUARES FIT',/,1X,33('-'))", {});
}

void residual_summary(records::Unit& u, const FinalReport& f) {
  records::write(u, "(/,/,' RESIDUAL SUM OF SQUARES       ',8X,G15.7,/,/,' RESID','UAL STANDARD DEVIATION   ',8X,G15.7,/,' BASED ON DEGREES O','F FREEDOM',5X,I4,' - ',I3,' = ',I4)",
                 {D(f.rss), D(f.rsd), I(f.nnzw), I(f.npare), I(f.ndf)});
}

void condition_number(records::Unit& u, const FinalReport& f) {
  records::write(u, "(/,' APPROXIMATE CONDITION NUMBER',10X,G15.7)", {D(f.cond)});
}

void full_estimates(records::Unit& u, const FinalReport& f) {
  estimates_title(u);
  records::write(u, "(/,/,69X,'APPROXIMATE',/,61X,'95 PERCENT CONFIDENCE LIMITS',/,1X,'INDEX',2X,'FIXED',3X,'PARAMETER',8X,'SD OF PAR',7X,'RATIO',12X,'LOWER',12X,'UPPER',/)", {});
  // Two-sided 95 % limits leave 2.5 % in each tail, hence the 0.975 point. The caller must ensure
  // ndf > 0, as PPFT returns 0 otherwise and the limits would collapse onto the estimate.
  const double t = PPFT(0.975, f.ndf);
  int k = 0;
  for (int i = 1; i <= f.npar; ++i) {
    const double p = f.par[i - 1];
    if (f.ifixed[i - 1] != 0) {
      records::write(u, "(1X,I3,5X,'YES',G17.8,10X,'---',8X,'---',15X,'---',14X,'---')",
                     {I(i), D(p)});
      continue;
    }
    // k counts the free parameters and so indexes the covariance matrix, which has no rows for
    // fixed ones; i indexes par and ifixed.
    ++k;
    const double sd = std::sqrt(packed(f.vcv, k, k));
    // With estimate 2, deviation 0.5 and 10 degrees of freedom (t about 2.228) the ratio is 4 and
    // the limits are about 0.886 and 3.114. A zero deviation yields the marker instead of a
    // division by zero.
    const double ratio = sd > 0.0 ? p / sd : NOT_COMPUTED;
    const double lower = p - sd * t, upper = p + sd * t;
    records::write(u, "(1X,I3,5X,' NO',2G17.8,2X,G10.4,2G17.8)",
                   {I(i), D(p), D(sd), D(ratio), D(lower), D(upper)});
  }
  residual_summary(u, f);
  condition_number(u, f);
  // yss serves as the sum of squares about the mean observation, so this warns when the fitted
  // model does worse than a plain average.
  if (f.rss > f.yss)
    records::write(u, "(' THE RESIDUAL SUM OF SQUARES AFTER THE LEAST SQUARES',' FIT IS GREATER THAN',/,' THE SUM OF SQUARES ABOUT THE MEAN ','Y OBSERVATION.  THE',' MODEL IS LESS',/,' REPRESENTATIVE O','F THE DATA THAN A SIMPLE AVERAGE.  DATA',' AND MODEL SHOU','LD',/,' BE CHECKED TO BE SURE THAT THEY ARE COMPATABLE.')", {});
}

// Used when confidence limits cannot be given: it lists the estimates without deviations or
// limits. After an error it also prints the observation table, whatever p3 says.
void short_report(const ReportOut& o, FinalReport& f) {
  records::Unit& u = *o.unit;
  heading(o);
  if (f.code != ERRCHK_NONE)
    records::write(u, "(/,/,' THE FOLLOWING SUMMARY SHOULD BE USED TO',' ANALYZE',' THE ABOVE MENTIONED PROBLEMS.')", {});
  estimates_title(u);
  records::write(u, "(/,/,1X,'INDEX',2X,'FIXED',3X,'PARAMETER')", {});
  for (int i = 1; i <= f.npar; ++i) {
    if (f.ifixed[i - 1] != 0)
      records::write(u, "(1X,I3,5X,'YES',G17.8)", {I(i), D(f.par[i - 1])});
    else
      records::write(u, "(1X,I3,5X,' NO',G17.8)", {I(i), D(f.par[i - 1])});
  }
  residual_summary(u, f);
  if (f.code != ERRCHK_SINGULAR) condition_number(u, f);
  // With no error, NLOUT comes here only for an exact fit or when no degrees of freedom are left.
  // Exactness takes precedence, so one of the two explanations is printed, not both.
  if (f.code == ERRCHK_NONE && !f.exact && f.ndf < 1)
    records::write(u, "(/,' THE DEGREES OF FREEDOM FOR THIS PROBLEM IS ZERO.','  STATISTICAL ANALYSIS OF THE RESULTS IS NOT POSSIBLE.')", {});
  if (f.code == ERRCHK_NONE && f.exact)
    records::write(u, "(/,' THE LEAST SQUARES FIT OF THE DATA TO THE MODEL IS',' EXACT TO WITHIN MACHINE PRECISION.',/,' STATISTICAL ANALYSI','S OF THE RESULTS IS NOT POSSIBLE.')", {});
  if (f.code != ERRCHK_NONE) {
    // Overwrites the caller's sdpv and sdres arrays, so that FITPT1 shows NC for both in every row
    // rather than whatever they held before.
    for (int i = 0; i < f.n; ++i) f.sdpv[i] = f.sdres[i] = NOT_COMPUTED;
    FITPT1(u, f, f.p3 > 1 ? f.p3 : 1);
  }
}

}  // namespace

void NLOUT(const ReportOut& o, FinalReport& f) {
  records::Unit& u = *o.unit;
  const int code = f.code;
  // The table can be forced by an error even with p3 = 0; the detail level is then 1, the
  // abbreviated form.
  const int detail = f.p3 > 1 ? f.p3 : 1;
  // The full report needs positive degrees of freedom, an inexact fit and no error other than
  // ERRCHK_SDRES, which spoils individual residuals but still leaves a covariance matrix to
  // report.
  if ((code == ERRCHK_NONE || code == ERRCHK_SDRES) && f.ndf > 0 && !f.exact) {
    if (code == ERRCHK_SDRES) NLSKL(o, f.flags);
    // An error overrides p3 and p5, so the table, covariance matrix and estimates are printed even
    // if switched off. The plots still depend on p4 alone.
    if (code != ERRCHK_NONE || f.p3 != 0) {
      heading(o);
      FITPT1(u, f, detail);
    }
    if (f.p4 != 0) {
      heading(o);
      FITPT2(u, f);
    }
    if (code == ERRCHK_NONE && f.p5 == 0) return;
    heading(o);
    // Without an error, p5 = 1 gives the estimates only, and 2 or more adds the covariance matrix
    // in front of them.
    if (code != ERRCHK_NONE || f.p5 >= 2) VCVOTF(u, f.npare, f.vcv, f.npar, f.ifixed, f.covtype);
    full_estimates(u, f);
    return;
  }
  // For these two codes the error summary is the whole report; no estimates or residuals are
  // printed.
  if (code == ERRCHK_FATAL || code == ERRCHK_START_RSS) {
    NLSKL(o, f.flags);
    return;
  }
  if (code != ERRCHK_NONE) NLSKL(o, f.flags);
  short_report(o, f);
}

}  // namespace leastsq
