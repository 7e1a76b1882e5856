// Whole estimation reports written by NLSWC with every section switched on (NPRT = -1): a
// converged fit, a fit stopped by the iteration limit and a singular fit.  The golden files
// were checked line by line against the format texts of the reports.
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "leastsq/nlswc.hpp"
#include "leastsq/tests/report_test_util.hpp"

namespace {

// Ten observations of 3 exp(-0.7 x) at x = 0.5, 1, ..., 5 with a fixed pattern of errors
// of at most 0.02.
struct Data {
  double x[10], y[10], wt[10], res[10];
  Data() {
    for (int i = 0; i < 10; ++i) {
      x[i] = 0.5 * (i + 1);
      y[i] = 3.0 * std::exp(-0.7 * x[i]) + 0.01 * ((i * 7) % 5 - 2);
      wt[i] = 1.0;
    }
  }
};

void decay(double* p, int, const double* xm, int n, int, int, double* pv, double*) {
  for (int i = 0; i < n; ++i) pv[i] = p[0] * std::exp(-p[1] * xm[i]);
}

// Only the product p1 p2 is identifiable: the derivative matrix is singular.
void product_line(double* p, int, const double* xm, int n, int, int, double* pv, double*) {
  for (int i = 0; i < n; ++i) pv[i] = p[0] * p[1] * xm[i] + p[2];
}

TEST(EstimationReport, GoldenReportsOfThreeOutcomes) {
  struct Case {
    const char* golden;
    leastsq::ModelFunction model;
    int ifixed3;   // IFIXED of the third parameter
    int mit;
    int code;      // ERRCHK code expected
  } cases[] = {
      {"nlswc_converged.txt", decay, 1, 0, 0},
      {"nlswc_iteration_limit.txt", decay, 1, 2, 6},
      {"nlswc_singular.txt", product_line, 0, 0, 3},
  };
  for (const auto& c : cases) {
    Data d;
    double par[3] = {2.0, 1.0, 0.0};
    const int ifixed[3] = {0, 0, c.ifixed3};
    const double stp[3] = {0, 0, 0}, scale[3] = {0, 0, 0};
    std::ostringstream os;
    leastsq::NLSWC(d.y, d.wt, d.x, 10, 1, 10, c.model, par, 3, d.res, 2000, ifixed, stp, c.mit,
                   0.0, 0.0, scale, 0.0, 1, -1, os);
    EXPECT_EQ(leastsq::errchk_code(), c.code) << c.golden;
    EXPECT_EQ(report_test::compare_golden(os.str(), c.golden), "");
  }
}

TEST(EstimationReport, NoFinalReportWhenConvergedWithSectionsOff) {
  // NPRT = 11000: summary and iterations, no final report at all.
  Data d;
  double par[3] = {2.0, 1.0, 0.0};
  const int ifixed[3] = {0, 0, 1};
  const double stp[3] = {1e-6, 1e-6, 1e-6}, scale[3] = {0, 0, 0};
  std::ostringstream os;
  leastsq::NLSWC(d.y, d.wt, d.x, 10, 1, 10, decay, par, 3, d.res, 2000, ifixed, stp, 0, 0.0,
                 0.0, scale, 0.0, 1, 11000, os);
  ASSERT_EQ(leastsq::errchk_code(), 0);
  const std::string text = os.str();
  EXPECT_NE(text.find(" SUMMARY OF INITIAL CONDITIONS"), std::string::npos) << text;
  EXPECT_NE(text.find("CONVERGENCE *****"), std::string::npos) << text;
  EXPECT_EQ(text.find("RESULTS FROM LEAST SQUARES FIT"), std::string::npos) << text;
  EXPECT_EQ(text.find("ESTIMATES FROM LEAST SQUARES FIT"), std::string::npos) << text;
}

}  // namespace
