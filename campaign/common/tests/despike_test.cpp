// Tests of the despiking core: readers, statistics, detection, spline and gap filling, plot
// scripts and the safe file replacement.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "despike.hpp"
#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

namespace {

// A file holding `text`, positioned at its start.
FILE* file_with(const std::string& text) {
  FILE* f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  rewind(f);
  return f;
}

std::unique_ptr<SpikeSeries> new_series() {
  auto s = std::make_unique<SpikeSeries>();
  spike_clear(s.get());
  return s;
}

using testsupport::file_exists;
using testsupport::file_text;
using testsupport::write_file;

std::string make_temp_dir() {
  const std::string d = testsupport::make_temp_dir("despike_test_");
  EXPECT_NE(d, "");
  return d;
}

// ---- readers ------------------------------------------------------------------------------------

struct ProbeCase {
  const char* why;
  std::string text;
  int code;
  int n;
  double vx1, corz1;  // sample 1 (when n > 0)
  double vx_last;     // sample n
};

TEST(SeriesReader, FirstLineRuleAndDataLines) {
  const std::string six = "1.5 2 3 80 81 82\n";
  const ProbeCase cases[] = {
      {"first line of six numbers is data", six + "2.5 2 3 80 81 83\n", SPIKE_READ_OK, 2, 1.5, 82, 2.5},
      {"text header is skipped", "vx vy vz cx cy cz\n" + six, SPIKE_READ_OK, 1, 1.5, 82, 1.5},
      {"blank first line is skipped", "\n" + six + six, SPIKE_READ_OK, 2, 1.5, 82, 1.5},
      {"marker of the batch despiker", "Mehr als 10 % interpoliert\n" + six, SPIKE_READ_MARKED, 0, 0, 0, 0},
      {"marker of the review despiker", "Mehr als 10 % Fehler\n" + six, SPIKE_READ_MARKED, 0, 0, 0, 0},
      {"marker with carriage return", "Mehr als 10 % Fehler\r\n" + six, SPIKE_READ_MARKED, 0, 0, 0, 0},
      {"five numbers scan as word word integer word word: a marker", "1 2 3 4 5\n" + six, SPIKE_READ_MARKED, 0, 0, 0, 0},
      {"four numbers are a header", "1 2 3 4\n" + six, SPIKE_READ_OK, 1, 1.5, 82, 1.5},
      {"non-integer third field is a header", "Mehr als zehn % Fehler\n" + six, SPIKE_READ_OK, 1, 1.5, 82, 1.5},
      {"last line without line feed is not read", "h\n" + six + "9 9 9 9 9 9", SPIKE_READ_OK, 1, 1.5, 82, 1.5},
      {"text line is a sample of zeros", "h\n" + six + "abc\n", SPIKE_READ_OK, 2, 1.5, 82, 0},
      {"too few fields keep the rest 0", "h\n4.5 1\n", SPIKE_READ_OK, 1, 4.5, 0, 4.5},
      {"carriage returns end fields", "h\r\n1.5 2 3 80 81 82\r\n", SPIKE_READ_OK, 1, 1.5, 82, 1.5},
      {"empty file", "", SPIKE_READ_OK, 0, 0, 0, 0},
      {"single header line", "header\n", SPIKE_READ_OK, 0, 0, 0, 0},
      {"single data line is read after rewinding", six, SPIKE_READ_OK, 1, 1.5, 82, 1.5},
      {"unterminated single data line is not a sample", "1.5 2 3 80 81 82", SPIKE_READ_OK, 0, 0, 0, 0},
      {"binary garbage", std::string("\x01\xff\x00\x7f\n\x80\x00zz\n", 10), SPIKE_READ_OK, 1, 0, 0, 0},
      {"overlong line is one sample", "h\n7.25 0 0 0 0 0" + std::string(400, ' ') + "9\n" + six,
       SPIKE_READ_OK, 2, 7.25, 0, 1.5},
  };
  auto s = new_series();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    FILE* f = file_with(c.text);
    EXPECT_EQ(spike_read_probe(f, 1, s.get()), c.code);
    fclose(f);
    if (c.code != SPIKE_READ_OK) continue;
    ASSERT_EQ(s->n, c.n);
    if (c.n == 0) continue;
    EXPECT_EQ(s->vx[1], c.vx1);
    EXPECT_EQ(s->corz[1], c.corz1);
    EXPECT_EQ(s->vx[c.n], c.vx_last);
    EXPECT_EQ(s->v[c.n], c.vx_last);
    EXPECT_FALSE(s->flag[c.n]);
  }
}

TEST(SeriesReader, ComponentSelectsTheWorkingSeries) {
  auto s = new_series();
  const double expected[] = {0.0, 1.0, 2.0, 3.0, 0.0};  // components 0..4
  for (int component = 0; component <= 4; component++) {
    FILE* f = file_with("h\n1 2 3 70 70 70\n");
    ASSERT_EQ(spike_read_probe(f, component, s.get()), SPIKE_READ_OK);
    fclose(f);
    EXPECT_EQ(s->v[1], expected[component]) << "component " << component;
  }
}

TEST(SeriesReader, SplitPairIsReadInStep) {
  auto s = new_series();
  // No velocity header: the velocity file is read from its first line, but the first line of the
  // correlation file is dropped all the same, so sample 1 pairs with correlation line 2.
  FILE* vel = file_with("0.02 0 0 1.5 -2.5 3.5\n0.06 0 0 4 5 6\n");
  FILE* cor = file_with("0 0 0 11 12 13\n0 0 0 21 22 23\n0 0 0 31 32 33");
  ASSERT_EQ(spike_read_split(vel, cor, 2, s.get()), SPIKE_READ_OK);
  ASSERT_EQ(s->n, 2);
  EXPECT_EQ(s->vx[1], 1.5);
  EXPECT_EQ(s->vy[1], -2.5);
  EXPECT_EQ(s->vz[1], 3.5);
  EXPECT_EQ(s->v[1], -2.5);
  EXPECT_EQ(s->corx[1], 21);
  EXPECT_EQ(s->corz[1], 23);
  EXPECT_EQ(s->cory[2], 32);  // last correlation line without line feed still pairs
  fclose(vel);
  fclose(cor);

  // A correlation file with fewer lines than the velocity file: refused only when a tested sample
  // (3..n-2) has no line; the samples after the last line keep correlation 0.
  struct ShortCase {
    int cor_lines;  // after the header, for 6 samples
    int code;
  } short_cases[] = {{3, SPIKE_READ_COR_SHORT}, {4, SPIKE_READ_OK}, {5, SPIKE_READ_OK}};
  for (const auto& k : short_cases) {
    SCOPED_TRACE(k.cor_lines);
    std::string v = "header\n", c = "header\n";
    for (int i = 1; i <= 6; i++) v += "0 0 0 1 1 1\n";
    for (int i = 1; i <= k.cor_lines; i++) c += "0 0 0 80 80 80\n";
    vel = file_with(v);
    cor = file_with(c);
    EXPECT_EQ(spike_read_split(vel, cor, 1, s.get()), k.code);
    if (k.code == SPIKE_READ_OK) {
      EXPECT_EQ(s->n, 6);
      EXPECT_EQ(s->corx[k.cor_lines], 80);
      EXPECT_EQ(s->corx[6], k.cor_lines == 6 ? 80 : 0);
    }
    fclose(vel);
    fclose(cor);
  }

  // A marker line ends reading before anything is taken.
  vel = file_with("Mehr als 10 % interpoliert\n0 0 0 1 1 1\n");
  cor = file_with("");
  EXPECT_EQ(spike_read_split(vel, cor, 1, s.get()), SPIKE_READ_MARKED);
  EXPECT_EQ(s->n, 0);
  fclose(vel);
  fclose(cor);
}

TEST(SeriesReader, CapacityIsEnforced) {
  auto s = new_series();
  std::string full = "h\n";
  for (int i = 0; i < SPIKE_CAPACITY; i++) full += "1 2 3 4 5 6\n";
  FILE* f = file_with(full);
  EXPECT_EQ(spike_read_probe(f, 1, s.get()), SPIKE_READ_OK);
  EXPECT_EQ(s->n, SPIKE_CAPACITY);
  fclose(f);
  f = file_with(full + "1 2 3 4 5 6\n");
  EXPECT_EQ(spike_read_probe(f, 1, s.get()), SPIKE_READ_TOO_LONG);
  fclose(f);
  // The split reader refuses in the same way.
  std::string cor = "h\n";
  for (int i = 0; i <= SPIKE_CAPACITY; i++) cor += "0 0 0 80 80 80\n";
  std::string vel = "h\n";
  for (int i = 0; i <= SPIKE_CAPACITY; i++) vel += "0 0 0 1 1 1\n";
  FILE* fv = file_with(vel);
  FILE* fc = file_with(cor);
  EXPECT_EQ(spike_read_split(fv, fc, 1, s.get()), SPIKE_READ_TOO_LONG);
  fclose(fv);
  fclose(fc);
}

TEST(RequestReader, FieldsAndEmptyRequests) {
  SpikeRequest r;
  FILE* f = file_with("0_00\t12\t2\n");
  EXPECT_EQ(spike_read_request(f, &r), SPIKE_READ_OK);
  EXPECT_STREQ(r.lamella, "0_00");
  EXPECT_EQ(r.point, 12);
  EXPECT_EQ(r.component, 2);
  fclose(f);

  f = file_with("1_50 7");  // component missing: selects nothing
  EXPECT_EQ(spike_read_request(f, &r), SPIKE_READ_OK);
  EXPECT_STREQ(r.lamella, "1_50");
  EXPECT_EQ(r.point, 7);
  EXPECT_EQ(r.component, 0);
  fclose(f);

  for (const char* text : {"", "\n", "   \t\n"}) {
    f = file_with(text);
    EXPECT_EQ(spike_read_request(f, &r), SPIKE_READ_EMPTY) << "[" << text << "]";
    fclose(f);
  }
  // A lamella name as long as the line buffer cannot overrun it.
  f = file_with(std::string(300, 'L') + " 1 1\n");
  EXPECT_EQ(spike_read_request(f, &r), SPIKE_READ_OK);
  EXPECT_EQ(strlen(r.lamella), size_t(SPIKE_LINE - 1));
  fclose(f);
}

TEST(RequestReader, FieldsAsScanfReadsThem) {
  // The request line is read as "%199s%i%i" reads it: integers in every form %i takes (sign,
  // octal, hexadecimal), a field that is no integer ending the line's fields.
  const char* const lines[] = {"0_00 12 2",   "0_00 +12 -2",  "0_00 012 0x2", "0_00 0x 3",
                               "0_00 12abc 3", "0_00 abc 3",   "0_00 1.5 3",   "  2_10\t\v7 1 9",
                               "0_00 99999999999 1", "0_00 -"};
  for (const char* line : lines) {
    SpikeRequest want;
    want.lamella[0] = '\0';
    want.point = 0;
    want.component = 0;
    ASSERT_GE(sscanf(line, "%199s%i%i", want.lamella, &want.point, &want.component), 1) << line;
    SpikeRequest r;
    FILE* f = file_with(std::string(line) + "\n");
    EXPECT_EQ(spike_read_request(f, &r), SPIKE_READ_OK) << line;
    EXPECT_STREQ(r.lamella, want.lamella) << line;
    EXPECT_EQ(r.point, want.point) << line;
    EXPECT_EQ(r.component, want.component) << line;
    fclose(f);
  }
}

// ---- differences and statistics -----------------------------------------------------------------

// v_i = i^2, n = 8. By hand: dv_i = 2i (2..7), d2v_i = 2 (3..6); S_v = 204, S_dv = 54, S_d2v = 8.
// Unflagged pass: M_v = 25.5, M_dv = 9, M_d2v = 2; u_3..6 = -16.5 -9.5 -0.5 10.5,
// du = -3 -1 1 3, d2u = 0; Q_u = 473, Q_du = 20, Q_d2u = 0, S_ud2u = 0.
TEST(PassStatistics, SquaresByHand) {
  auto s = new_series();
  s->n = 8;
  for (int i = 1; i <= 8; i++) s->v[i] = i * i;
  spike_differences(s.get());
  for (int i = 2; i <= 7; i++) EXPECT_EQ(s->dv[i], 2.0 * i) << i;
  EXPECT_EQ(s->dv[1], 0.0);
  EXPECT_EQ(s->dv[8], 0.0);
  for (int i = 3; i <= 6; i++) EXPECT_EQ(s->d2v[i], 2.0) << i;
  EXPECT_EQ(s->d2v[2], 0.0);
  EXPECT_EQ(s->d2v[7], 0.0);
  EXPECT_EQ(s->S_v, 204.0);
  EXPECT_EQ(s->S_dv, 54.0);
  EXPECT_EQ(s->S_d2v, 8.0);

  SpikePass p;
  spike_pass_statistics(s.get(), &p, nullptr, nullptr);
  EXPECT_EQ(p.n_l, 0);
  EXPECT_EQ(p.n_v, 8);
  EXPECT_EQ(p.M_v, 25.5);
  EXPECT_EQ(p.M_dv, 9.0);
  EXPECT_EQ(p.M_d2v, 2.0);
  const double u[] = {-16.5, -9.5, -0.5, 10.5}, du[] = {-3, -1, 1, 3};
  for (int i = 3; i <= 6; i++) {
    EXPECT_EQ(s->u[i], u[i - 3]);
    EXPECT_EQ(s->du[i], du[i - 3]);
    EXPECT_EQ(s->d2u[i], 0.0);
  }
  EXPECT_EQ(s->u[1], 0.0);  // outside the tested range: never computed
  EXPECT_EQ(s->u[8], 0.0);
  EXPECT_EQ(p.Q_u, 473.0);
  EXPECT_EQ(p.Q_du, 20.0);
  EXPECT_EQ(p.Q_d2u, 0.0);
  EXPECT_EQ(p.S_ud2u, 0.0);
  EXPECT_EQ(p.U, 16.5);
  EXPECT_EQ(p.DU, 3.0);
  EXPECT_EQ(p.D2U, 0.0);
  EXPECT_DOUBLE_EQ(p.T_u, sqrt(473.0 / 3.0) * sqrt(2.0 * log(8.0)));
  EXPECT_DOUBLE_EQ(p.T_du, sqrt(20.0 / 3.0) * sqrt(2.0 * log(6.0)));
  EXPECT_EQ(p.T_d2u, 0.0);
  EXPECT_EQ(p.theta, 0.0);  // atan2(0, 473)
  EXPECT_DOUBLE_EQ(p.a, p.T_u);
  EXPECT_EQ(p.b, 0.0);

  // Flag sample 4: n_l = 1, L_v = 16, L_dv = 8, L_d2v = 2; M_v = 188/7, M_dv = 46/5, M_d2v = 2.
  // Sample 4 keeps its deviations of the pass before.
  s->flag[4] = true;
  spike_pass_statistics(s.get(), &p, nullptr, nullptr);
  EXPECT_EQ(p.n_l, 1);
  EXPECT_EQ(p.n_v, 7);
  EXPECT_DOUBLE_EQ(p.M_v, 188.0 / 7.0);
  EXPECT_DOUBLE_EQ(p.M_dv, 46.0 / 5.0);
  EXPECT_DOUBLE_EQ(p.M_d2v, 2.0);
  EXPECT_EQ(s->u[4], -9.5);
  EXPECT_EQ(s->du[4], -1.0);
  EXPECT_DOUBLE_EQ(s->u[3], 9.0 - 188.0 / 7.0);
  EXPECT_DOUBLE_EQ(p.U, 188.0 / 7.0 - 9.0);  // |u_3|, larger than u_6
}

TEST(PassStatistics, RotatedEllipseMeetsBothThresholds) {
  // A noisy series whose u and d2u are correlated (negatively, as for any smooth signal).
  auto s = new_series();
  s->n = 400;
  unsigned state = 12345;
  for (int i = 1; i <= s->n; i++) {
    state = state * 1103515245u + 12345u;
    double noise = ((state >> 8) % 1000) / 1000.0 - 0.5;
    s->v[i] = 3.0 * sin(i * 0.05) + 0.4 * noise;
  }
  spike_differences(s.get());
  SpikePass p;
  int lines = 0;
  spike_pass_statistics(
      s.get(), &p, [](void* ctx, int, double, double, double) { ++*static_cast<int*>(ctx); }, &lines);
  EXPECT_EQ(lines, s->n - 4);  // one deviation line per tested sample
  EXPECT_NE(p.theta, 0.0);
  EXPECT_NEAR(p.a * cos(p.theta) + p.b * sin(p.theta), p.T_u, 1e-9 * p.T_u);
  EXPECT_NEAR(p.a * sin(p.theta) + p.b * cos(p.theta), p.T_d2u, 1e-9 * p.T_u);
}

// ---- detection ----------------------------------------------------------------------------------

struct DetectCase {
  const char* why;
  double u, du, d2u, corx, cory, corz;
  SpikeCorrelationTest test;
  bool flagged;
};

TEST(Detection, EllipsesAndCorrelations) {
  // Thresholds T_u = 2, T_du = 1, T_d2u = 4; the u-d2u ellipse has a = 3, b = 0.5, rotated by
  // 45 degrees, so (u, d2u) = (1, 1) lies on its minor axis at distance sqrt(2) > 0.5.
  SpikePass p{};
  p.T_u = 2.0;
  p.T_du = 1.0;
  p.T_d2u = 4.0;
  p.theta = M_PI / 4.0;
  p.a = 3.0;
  p.b = 0.5;
  const DetectCase cases[] = {
      {"inside everything", 0.1, 0.1, -0.1, 90, 90, 90, SPIKE_COR_XY, false},
      {"u-du ellipse: 1.5^2/4 + 0.7^2 = 1.0525", 1.5, 0.7, -1.5, 90, 90, 90, SPIKE_COR_XY, true},
      {"u-du ellipse just inside: 1.4^2/4 + 0.7^2 = 0.98", 1.4, 0.7, -1.4, 90, 90, 90, SPIKE_COR_XY, false},
      {"du-d2u ellipse: 0.6^2 + 3.5^2/16 = 1.1256", 0.0, 0.6, 3.5, 90, 90, 90, SPIKE_COR_XY, true},
      {"rotated ellipse only: K1 = 0.25, K2 = 1/16, K3 = 8", 1.0, 0.0, 1.0, 90, 90, 90, SPIKE_COR_XY, true},
      {"along the major axis of the rotated ellipse", 1.5, 0.0, -1.5, 90, 90, 90, SPIKE_COR_XY, false},
      {"x correlation 69.9", 0, 0, 0, 69.9, 90, 90, SPIKE_COR_XY, true},
      {"y correlation 69.9", 0, 0, 0, 90, 69.9, 90, SPIKE_COR_XY, true},
      {"correlation exactly 70 passes", 0, 0, 0, 70, 70, 70, SPIKE_COR_XYZ, false},
      {"low z correlation alone is not tested by the batch program", 0, 0, 0, 90, 90, 10, SPIKE_COR_XY, false},
      {"low z correlation flags in the review program", 0, 0, 0, 90, 90, 69, SPIKE_COR_XYZ, true},
  };
  auto s = new_series();
  s->n = 5;  // one tested sample: 3
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    s->flag[3] = false;
    s->count = 0;
    s->u[3] = c.u;
    s->du[3] = c.du;
    s->d2u[3] = c.d2u;
    s->corx[3] = c.corx;
    s->cory[3] = c.cory;
    s->corz[3] = c.corz;
    bool passed = true;
    EXPECT_EQ(spike_detect(s.get(), &p, c.test, &passed), c.flagged ? 1 : 0);
    EXPECT_EQ(s->flag[3], c.flagged);
    EXPECT_EQ(s->count, c.flagged ? 1 : 0);
    EXPECT_EQ(passed, !c.flagged);
  }
}

TEST(Detection, CountsRepeatedFlagsAndNeverTouchesTheEnds) {
  auto s = new_series();
  s->n = 10;
  for (int i = 1; i <= 10; i++) s->corx[i] = s->cory[i] = s->corz[i] = 10.0;  // all low
  SpikePass p{};
  p.T_u = p.T_du = p.T_d2u = p.a = p.b = 1.0;
  bool passed = true;
  EXPECT_EQ(spike_detect(s.get(), &p, SPIKE_COR_XY, &passed), 6);  // samples 3..8
  EXPECT_FALSE(passed);
  EXPECT_EQ(spike_detect(s.get(), &p, SPIKE_COR_XY, &passed), 6);  // flagged again
  EXPECT_EQ(s->count, 12);
  EXPECT_FALSE(s->flag[1] || s->flag[2] || s->flag[9] || s->flag[10]);
  for (int i = 3; i <= 8; i++) EXPECT_TRUE(s->flag[i]) << i;
}

TEST(Detection, TooShortSeriesFlagsOnlyByCorrelation) {
  // n = 5: n_v - 5 = 0, the thresholds are not numbers and no ellipse test can hold.
  auto s = new_series();
  s->n = 5;
  const double v[] = {0, 1, 2, 50, 4, 5};
  for (int i = 1; i <= 5; i++) {
    s->v[i] = v[i];
    s->corx[i] = s->cory[i] = 90;
  }
  spike_differences(s.get());
  SpikePass p;
  spike_pass_statistics(s.get(), &p, nullptr, nullptr);
  EXPECT_TRUE(std::isnan(p.T_du));  // 0/0: du_3 is 0
  EXPECT_TRUE(std::isnan(p.a) && std::isnan(p.b));
  EXPECT_EQ(spike_detect(s.get(), &p, SPIKE_COR_XY, nullptr), 0);
  s->cory[3] = 50;
  EXPECT_EQ(spike_detect(s.get(), &p, SPIKE_COR_XY, nullptr), 1);
}

// ---- spline -------------------------------------------------------------------------------------

// The clamped cubic spline reproduces any cubic when given its exact end slopes.
TEST(Spline, ReproducesCubicsAndLines) {
  auto f = [](float x) { return 0.5f * x * x * x - 2.0f * x * x + x - 3.0f; };
  auto df = [](float x) { return 1.5f * x * x - 4.0f * x + 1.0f; };
  float x[7] = {0, 1, 2, 3, 5, 6, 7}, y[7], y2[7];
  for (int i = 1; i <= 6; i++) y[i] = f(x[i]);
  spline(x, y, 6, df(1), df(7), y2);
  for (float t : {1.0f, 1.5f, 3.0f, 4.0f, 4.5f, 6.25f, 7.0f})
    EXPECT_NEAR(splint(x, y, y2, 6, t), f(t), 1e-3f) << t;

  // Natural ends (slopes above 0.99e30) with points on a line: the line, second derivatives 0.
  float ly[7] = {0, 1, 3, 5, 9, 11, 13};
  spline(x, ly, 6, 1e31f, 1e31f, y2);
  for (int i = 1; i <= 6; i++) EXPECT_NEAR(y2[i], 0.0f, 1e-6f);
  EXPECT_NEAR(splint(x, ly, y2, 6, 4.0f), 7.0f, 1e-5f);

  // Two knots with clamped ends: the Hermite cubic through (0,0), (1,1) with slopes 0 and 0 is
  // 3t^2 - 2t^3, so at t = 0.5 it is 0.5 and at 0.25 it is 0.15625 (by hand).
  float hx[3] = {0, 0, 1}, hy[3] = {0, 0, 1}, h2[3];
  spline(hx, hy, 2, 0.0f, 0.0f, h2);
  EXPECT_FLOAT_EQ(splint(hx, hy, h2, 2, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(splint(hx, hy, h2, 2, 0.25f), 0.15625f);
}

TEST(Spline, WorksInSinglePrecision) {
  // 16777217 = 2^24 + 1 has no float representation; a double spline would return it exactly.
  float x[4] = {0, 1, 2, 3};
  float y[4];
  double big = 16777217.0;
  for (int i = 1; i <= 3; i++) y[i] = static_cast<float>(big);
  float y2[4];
  spline(x, y, 3, 0.0f, 0.0f, y2);
  double value = splint(x, y, y2, 3, 1.5f);
  EXPECT_EQ(value, 16777216.0);
}

TEST(SplineDeathTest, SingleKnotEndsTheProgram) {
  float x[2] = {0, 5}, y[2] = {0, 1}, y2[2];
  EXPECT_EXIT(
      {
        spline(x, y, 1, 0.0f, 0.0f, y2);
        splint(x, y, y2, 1, 4.0f);
      },
      testing::ExitedWithCode(1),
      "^Numerical run-time error\\.\\.\\.\nDifferenz zwischen den Stuetzstellen muss > 0 sein!\n"
      "\\.\\.\\.now exiting to system\\.\\.\\.\n$");
}

// ---- gap filling --------------------------------------------------------------------------------

// v_i = (i - 5)^2 near the series start: central differences of a quadratic are its exact
// derivatives, so the clamped spline through samples 5, 6, 7 with start slope 0 (dv_0 does not
// exist) and end slope dv_7 = 4 is the quadratic itself; extrapolated: v_3 = 4, v_4 = 1.
TEST(GapFilling, RunAtSampleThreeUsesOnlyPointsAfterIt) {
  auto s = new_series();
  s->n = 20;
  for (int i = 1; i <= 20; i++) s->v[i] = (i - 5) * (i - 5);
  s->v[3] = 500;
  s->v[4] = -500;
  spike_differences(s.get());
  s->flag[3] = s->flag[4] = true;
  EXPECT_EQ(spike_run_end(s.get(), 3), 5);
  spike_fill_spline(s.get(), 3, 5);
  EXPECT_NEAR(s->v[3], 4.0, 1e-5);
  EXPECT_NEAR(s->v[4], 1.0, 1e-5);
  EXPECT_FALSE(s->flag[3] || s->flag[4]);
  EXPECT_EQ(s->v[2], 9.0);  // support points are not changed
  EXPECT_EQ(s->v[5], 0.0);
}

// A single spike in a quadratic: six support points 7..9, 11..13, slopes dv_7 and dv_13, which
// the spike at 10 does not reach; the quadratic comes back exactly (up to float rounding).
TEST(GapFilling, SingleSpikeInQuadratic) {
  auto s = new_series();
  s->n = 30;
  auto q = [](int i) { return 0.5 * i * i - 3.0 * i + 2.0; };
  for (int i = 1; i <= 30; i++) s->v[i] = q(i);
  s->v[10] = 1000.0;
  spike_differences(s.get());
  s->flag[10] = true;
  spike_fill_all(s.get());
  EXPECT_NEAR(s->v[10], q(10), 1e-4);
  EXPECT_FALSE(s->flag[10]);
  for (int i = 1; i <= 30; i++) {
    if (i == 10) continue;
    EXPECT_EQ(s->v[i], q(i)) << i;
  }
}

// Fill the run of `s` starting at i through the given support samples and slopes directly.
std::vector<double> expected_fill(const SpikeSeries& s, int i, int e, std::vector<int> support,
                                  float yp1, float ypn) {
  float x[7], y[7], y2[7];
  int k = 0;
  for (int j : support) {
    k++;
    x[k] = static_cast<float>(j);
    y[k] = static_cast<float>(s.v[j]);
  }
  spline(x, y, k, yp1, ypn, y2);
  std::vector<double> out;
  for (int j = i; j < e; j++) out.push_back(splint(x, y, y2, k, static_cast<float>(j)));
  return out;
}

TEST(GapFilling, SupportCollectionStopsAtFlaggedSamples) {
  // Runs at 10..11 and 14: the first run's third point after it (14) is flagged, so it uses
  // 7, 8, 9, 12, 13; the second run, filled later, uses the filled 11 and 12, 13 before it.
  // A run at 25 whose point 22 (i - 3) is flagged gets no points before it at all.
  auto s = new_series();
  s->n = 40;
  for (int i = 1; i <= 40; i++) s->v[i] = 4.0 * sin(0.3 * i) + 0.1 * i;
  spike_differences(s.get());
  s->flag[10] = s->flag[11] = s->flag[14] = true;
  s->flag[22] = s->flag[25] = true;

  auto first = expected_fill(*s, 10, 12, {7, 8, 9, 12, 13}, (float)s->dv[7], (float)s->dv[14]);
  auto six = expected_fill(*s, 10, 12, {7, 8, 9, 12, 13, 14}, (float)s->dv[7], (float)s->dv[14]);
  ASSERT_GT(fabs(first[0] - six[0]), 1e-4);  // the stop rule changes the result
  spike_fill_spline(s.get(), 10, 12);
  EXPECT_EQ(s->v[10], first[0]);
  EXPECT_EQ(s->v[11], first[1]);

  auto second = expected_fill(*s, 14, 15, {11, 12, 13, 15, 16, 17}, (float)s->dv[11], (float)s->dv[17]);
  spike_fill_spline(s.get(), 14, 15);
  EXPECT_EQ(s->v[14], second[0]);

  auto third = expected_fill(*s, 25, 26, {26, 27, 28}, (float)s->dv[22], (float)s->dv[28]);
  spike_fill_spline(s.get(), 25, 26);
  EXPECT_EQ(s->v[25], third[0]);
  EXPECT_TRUE(s->flag[22]);
}

TEST(GapFillingDeathTest, SingleSupportPointEndsTheProgram) {
  // Run at 3 (no points before it), sample 4 unflagged, sample 5 flagged: one support point.
  auto s = new_series();
  s->n = 20;
  for (int i = 1; i <= 20; i++) s->v[i] = i;
  spike_differences(s.get());
  s->flag[3] = s->flag[5] = true;
  EXPECT_EXIT(spike_fill_all(s.get()), testing::ExitedWithCode(1),
              "Differenz zwischen den Stuetzstellen muss > 0 sein!");
}

// ---- plot scripts -------------------------------------------------------------------------------

TEST(GnuplotString, QuotesEveryPath) {
  struct Case {
    const char* why;
    std::string path, quoted;
  } cases[] = {
      {"plain path", "/data/camp/ut_datei.plt", "'/data/camp/ut_datei.plt'"},
      {"blanks and shell characters are literal", "/a b;$(x)`y`/f", "'/a b;$(x)`y`/f'"},
      {"quote is doubled", "/it's/f", "'/it''s/f'"},
      {"backslash stays literal in single quotes", "/a\\b", "'/a\\b'"},
      {"line feed needs an escape", "/a\nplot 1/f", "\"/a\\012plot 1/f\""},
      {"escapes in the double-quoted form", "/\"q\"\\\t", "\"/\\\"q\\\"\\\\\\011\""},
      {"leading < is a command for gnuplot", "<rm x/f", "'./<rm x/f'"},
      {"leading - is standard input", "-/f", "'./-/f'"},
      // gnuplot runs backquoted text as a shell command inside double quotes (not inside single).
      {"backquote in the double-quoted form runs no command", "/a`touch x`\n/f",
       "\"/a\\140touch x\\140\\012/f\""},
      {"leading $ is a data block name for gnuplot", "$x/f", "'./$x/f'"},
      {"leading ~/ is the home folder for gnuplot", "~/f", "'./~/f'"},
  };
  char out[256];
  for (const auto& c : cases) {
    ASSERT_EQ(gnuplot_string(c.path.c_str(), out, sizeof out), 0) << c.why;
    EXPECT_EQ(std::string(out), c.quoted) << c.why;
  }
  EXPECT_EQ(gnuplot_string("/abcdef", out, 10), 0);  // two quotes, 7 characters, terminator
  EXPECT_STREQ(out, "'/abcdef'");
  EXPECT_EQ(gnuplot_string("/abcdef", out, 9), -1);
}

class PlotScripts : public testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir();
    mkdir((dir + "/bin").c_str(), 0755);
    std::string recorder = std::string(KAVO_TOOLS_DIR) + "/gnuplot-recorder";
    write_file(dir + "/bin/gnuplot", "#!/bin/sh\nexec sh '" + recorder + "' \"$@\"\n");
    chmod((dir + "/bin/gnuplot").c_str(), 0755);
    old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir + "/bin:" + old_path).c_str(), 1);
    setenv("GNUPLOT_RECORD_DIR", (dir + "/rec").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    unsetenv("GNUPLOT_RECORD_DIR");
    unsetenv("GNUPLOT_RECORD_STATUS");
    EXPECT_TRUE(testsupport::remove_tree(dir));
  }
  std::string recorded(int call, const char* name) {
    char num[8];
    snprintf(num, sizeof num, "%03d-", call);
    return file_text(dir + "/rec/" + num + name);
  }
  std::string dir, old_path;
};

TEST_F(PlotScripts, PhaseSpaceScript) {
  std::string script = dir + "/SPIKO_3.plt";
  ASSERT_EQ(plotprint(script.c_str(), "/c/u_d2u.plt", "v", "d2v", 2.5, 10.125, 3.0, 0.5, 0.25), 0);
  EXPECT_EQ(recorded(1, "SPIKO_3.plt"),
            "reset\n"
            "set terminal x11 persist\n"
            "set samples 500\n"
            "set title 'Phase Space Plot von d2v vs. v'\n"
            "set xlabel 'vi [cm/s]'\n"
            "set ylabel 'd2vi [cm/s]'\n"
            "set xrange [-3.500000:3.500000]\n"
            "set yrange [-11.125000:11.125000]\n"
            "a=3.000000\n"
            "b=0.500000\n"
            "f(x)=sin(0.250000)*x+cos(0.250000)*((1-(x*x)/(a*a))*b*b)**0.5\n"
            "g(x)=sin(0.250000)*x+cos(0.250000)*-((1-(x*x)/(a*a))*b*b)**0.5\n"
            "plot f(x) with lines lt 1,g(x) with lines lt 1,'/c/u_d2u.plt' using 1:2 with points\n");
  // gnuplot ran on the script itself, without a shell between.
  std::string log = file_text(dir + "/rec/calls.log");
  EXPECT_NE(log.find("\t" + script + "\n"), std::string::npos) << log;
}

TEST_F(PlotScripts, SeriesScriptsOfBothPrograms) {
  std::string script = dir + "/SPIKO_4.plt";
  ASSERT_EQ(plotprint2(script.c_str(), "/c/ut_datei.plt", "samples", "v", 1000, 3.5), 0);
  EXPECT_EQ(recorded(1, "SPIKO_4.plt"),
            "reset\n"
            "set terminal x11 persist\n"
            "set title 'Datenreihe von v vs. samples'\n"
            "set xlabel 'samplesi [-]'\n"
            "set ylabel 'vi [cm/s]'\n"
            "set xrange [0:1000.040000]\n"
            "set yrange [-5.500000:5.500000]\n"
            "plot '/c/ut_datei.plt' using 1:2 with line\n");
  ASSERT_EQ(plotprint2(script.c_str(), "/it's/ut_datei.plt", "samples", "v", 1000, 3.5, 3.2, 5), 0);
  EXPECT_EQ(recorded(2, "SPIKO_4.plt"),
            "reset\n"
            "set terminal x11 persist\n"
            "set title 'v vs. samples mit 3.20% interpoliert an 5 Stellen'\n"
            "set xlabel 'samples [-]'\n"
            "set ylabel 'v [cm/s]'\n"
            "set xrange [0:1000.040000]\n"
            "set yrange [-5.500000:5.500000]\n"
            "plot '/it''s/ut_datei.plt' using 1:2 with line\n");
}

TEST_F(PlotScripts, GnuplotStatusAndMissingGnuplot) {
  std::string script = dir + "/s.plt";
  setenv("GNUPLOT_RECORD_STATUS", "3", 1);
  EXPECT_EQ(plotprint2(script.c_str(), "d", "x", "y", 1, 1), 3);
  unsetenv("GNUPLOT_RECORD_STATUS");
  EXPECT_EQ(plotprint2((dir + "/no/such/dir.plt").c_str(), "d", "x", "y", 1, 1), -1);
  setenv("PATH", (dir + "/empty").c_str(), 1);
  EXPECT_EQ(run_gnuplot(script.c_str()), -1);
}

// The real gnuplot on a display: it returns (the plot stays in its own process) and accepts a
// data path with a quote, blanks and a semicolon as one string.
TEST(RealGnuplot, ReturnsAndReadsQuotedPath) {
  if (!getenv("DISPLAY") || access("/usr/bin/gnuplot", X_OK) != 0) GTEST_SKIP() << "no display or gnuplot";
  std::string dir = make_temp_dir();
  std::string odd = dir + "/it's; a dir";
  ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
  write_file(odd + "/ut_datei.plt", "1\t0.5\n2\t-0.25\n3\t1.0\n");
  std::string script = odd + "/SPIKO_4.plt";
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(plotprint2(script.c_str(), (odd + "/ut_datei.plt").c_str(), "samples", "v", 3, 1.0, 0.0, 0), 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(seconds, 20.0);
  // The phase-space script is valid for this gnuplot too (the ellipse and the points).
  write_file(odd + "/u_d2u.plt", "0.5\t-0.25\n-1\t0.75\n");
  EXPECT_EQ(plotprint((odd + "/SPIKO_3.plt").c_str(), (odd + "/u_d2u.plt").c_str(), "v", "d2v", 1.0, 1.0,
                      2.0, 0.5, 0.3),
            0);
  // A path that does not exist makes gnuplot fail: the status above is gnuplot's own verdict.
  EXPECT_NE(plotprint2(script.c_str(), (odd + "/none.plt").c_str(), "samples", "v", 3, 1.0, 0.0, 0), 0);
  // A directory name with a control character and backquotes (double-quoted form): gnuplot reads
  // the data and starts no command (it would run in the current folder, here `dir`).
  std::string shell = dir + "/a`touch ran`\001b";
  ASSERT_EQ(mkdir(shell.c_str(), 0755), 0);
  write_file(shell + "/ut_datei.plt", "1\t0.5\n2\t-0.25\n");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(plotprint2((shell + "/SPIKO_4.plt").c_str(), (shell + "/ut_datei.plt").c_str(), "samples", "v",
                       2, 1.0, 0.0, 0),
            0);
  EXPECT_EQ(chdir(cwd), 0);
  EXPECT_FALSE(file_exists(dir + "/ran"));
  EXPECT_TRUE(testsupport::remove_tree(dir));
}

// ---- files --------------------------------------------------------------------------------------

TEST(Files, ReplacementIsAtomicAndKeepsThePermissions) {
  std::string dir = make_temp_dir();
  std::string target = dir + "/1.vel";
  write_file(target, "old\n");
  chmod(target.c_str(), 0640);
  SpikeReplacement r;
  ASSERT_EQ(spike_replace_open(target.c_str(), &r), 0);
  fputs("new\n", r.f);
  EXPECT_EQ(file_text(target), "old\n");  // untouched until the commit
  ASSERT_EQ(spike_replace_commit(&r), 0);
  EXPECT_EQ(file_text(target), "new\n");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ASSERT_EQ(spike_replace_open(target.c_str(), &r), 0);
  fputs("lost\n", r.f);
  std::string temp = r.temp;
  spike_replace_abort(&r);
  EXPECT_EQ(file_text(target), "new\n");
  EXPECT_FALSE(file_exists(temp));

  EXPECT_EQ(spike_replace_open((dir + "/missing/1.vel").c_str(), &r), -1);
  EXPECT_TRUE(testsupport::remove_tree(dir));
}

// Names in `dir` that hold ".tmp" (replacements or copies left behind); none when `dir` cannot be
// listed.
int temporaries(const std::string& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return 0;
  int n = 0;
  for (const auto& e : it)
    if (e.path().filename().string().find(".tmp") != std::string::npos) ++n;
  return n;
}

TEST(Files, ReplacementKeepsTheRawRecord) {
  struct Case {
    const char* why;
    std::function<void(const std::string& dir, const std::string& target)> setup;
    bool write_fails;  // the replacement's stream fails (a full disk)
    int status;
    const char* target_after;
    const char* orig_after;  // nullptr: no entry
    bool orig_regular;
  } cases[] = {
      {"no raw copy yet: the raw file is kept under the second name",
       [](const std::string&, const std::string& t) {
         write_file(t, "raw\n");
         chmod(t.c_str(), 0604);
       },
       false, 0, "new\n", "raw\n", true},
      {"the point file is a symbolic link: the raw bytes are copied, never the link",
       [](const std::string& d, const std::string& t) {
         write_file(d + "/elsewhere", "raw\n");
         ASSERT_EQ(symlink((d + "/elsewhere").c_str(), t.c_str()), 0);
       },
       false, 0, "new\n", "raw\n", true},
      {"the point file has a second name: the raw bytes are copied, so nothing done through the "
       "other name changes the raw copy",
       [](const std::string& d, const std::string& t) {
         write_file(t, "raw\n");
         ASSERT_EQ(link(t.c_str(), (d + "/second name").c_str()), 0);
       },
       false, 0, "new\n", "raw\n", true},
      {"a raw copy of an earlier run stays untouched",
       [](const std::string&, const std::string& t) {
         write_file(t, "despiked\n");
         write_file(t + ".orig", "first raw\n");
       },
       false, 0, "new\n", "first raw\n", true},
      {"an empty raw copy is refused and the file stays",
       [](const std::string&, const std::string& t) {
         write_file(t, "raw\n");
         write_file(t + ".orig", "");
       },
       false, -2, "raw\n", "", true},
      {"a dangling link as raw copy is refused",
       [](const std::string& d, const std::string& t) {
         write_file(t, "raw\n");
         ASSERT_EQ(symlink((d + "/none").c_str(), (t + ".orig").c_str()), 0);
       },
       false, -2, "raw\n", "", false},
      {"a failed write keeps no raw copy and changes nothing",
       [](const std::string&, const std::string& t) { write_file(t, "raw\n"); },
       true, -1, "raw\n", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string dir = make_temp_dir();
    std::string target = dir + "/1.vel", orig = target + ".orig";
    c.setup(dir, target);
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    SpikeReplacement r;
    ASSERT_EQ(spike_replace_open(target.c_str(), &r), 0);
    if (c.write_fails) {
      fclose(r.f);
      r.f = fopen("/dev/full", "w");
      ASSERT_NE(r.f, nullptr);
    }
    fputs("new\n", r.f);
    EXPECT_EQ(spike_replace_commit_raw(&r), c.status);
    EXPECT_EQ(file_text(target), c.target_after);
    EXPECT_EQ(temporaries(dir), 0);
    struct stat st;
    if (!c.orig_after) {
      EXPECT_FALSE(file_exists(orig));
    } else {
      ASSERT_EQ(lstat(orig.c_str(), &st), 0);
      EXPECT_EQ(S_ISREG(st.st_mode), c.orig_regular);
      if (c.orig_regular) {
        EXPECT_EQ(file_text(orig), c.orig_after);
      }
    }
    if (c.status == 0) {
      // The raw copy is a file of its own: rewriting the point file in place leaves it alone.
      EXPECT_EQ(lstat(target.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      write_file(target, "edited in place\n");
      EXPECT_EQ(file_text(orig), c.orig_after);
      if (file_exists(dir + "/second name")) {
        write_file(dir + "/second name", "edited through its other name\n");
        EXPECT_EQ(file_text(orig), c.orig_after);
      }
    }
    if (c.status == 0 && std::string(c.orig_after) == "raw\n") {
      ASSERT_EQ(stat(orig.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, before.st_mode & 07777);  // the permissions of the raw file
    }
    EXPECT_TRUE(testsupport::remove_tree(dir));
  }
}

// Each byte that is no text, placed at every offset around the 64-byte blocks of the search and
// in the tail after the last whole block; every text byte is passed over.
TEST(Files, BinaryByteIsFoundWhereverItIs) {
  const unsigned char binary[] = {0x00, 0x01, 0x08, 0x0e, 0x1f, 0x7f};
  const unsigned char text[] = {'\t', '\n', '\v', '\f', '\r', ' ', '9', 0x80, 0xff};
  const size_t len = 203;  // three whole blocks and a tail of 11 bytes
  std::string clean(len, '0');
  for (size_t k = 0; k < len; k++) clean[k] = static_cast<char>(text[k % sizeof text]);
  EXPECT_EQ(spike_find_binary(clean.data(), len), -1);
  EXPECT_EQ(spike_find_binary(clean.data(), 0), -1);
  for (size_t at : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 191u, 192u, 200u, 202u}) {
    for (unsigned char c : binary) {
      std::string s = clean;
      s[at] = static_cast<char>(c);
      EXPECT_EQ(spike_find_binary(s.data(), len), static_cast<long>(at)) << "byte " << int(c) << " at " << at;
      if (at + 70 < len) s[at + 70] = '\0';  // a second one later: the first is reported
      EXPECT_EQ(spike_find_binary(s.data(), len), static_cast<long>(at)) << "first of two at " << at;
      EXPECT_EQ(spike_find_binary(s.data(), at), -1) << "the length bounds the search";
    }
  }
}

TEST(Files, TextIsReadWholeOnce) {
  std::string big;
  for (int k = 0; big.size() < 200000; k++) big += std::to_string(k) + "\t0\t0\t1.5\t-2.25\t3\n";
  struct Case {
    std::string text;
    int status;
    const char* why;
  } cases[] = {
      {"", 0, "an empty file"},
      {"Zeit\n1 2 3\n", 0, "a short file"},
      {big, 0, "larger than any read buffer"},
      {big + "\x01", -1, "binary byte at the very end"},
      {std::string("1 2\0 3\n", 7), -1, "a NUL"},
  };
  for (const Case& c : cases) {
    FILE* f = file_with(c.text);
    std::string bytes = "left over";
    EXPECT_EQ(spike_read_text("test", f, "file", &bytes), c.status) << c.why;
    if (c.status == 0) {
      EXPECT_EQ(bytes, c.text) << c.why;
    }
    fclose(f);
  }
}

TEST(Files, OriginalIsKeptOnce) {
  std::string dir = make_temp_dir();
  std::string target = dir + "/1.vel";
  write_file(target, "raw\n1 2 3\n");
  chmod(target.c_str(), 0604);
  ASSERT_EQ(spike_keep_original(target), 0);
  EXPECT_EQ(file_text(target + ".orig"), "raw\n1 2 3\n");
  struct stat st;
  ASSERT_EQ(stat((target + ".orig").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);  // the permissions of the raw file
  write_file(target, "despiked\n");
  ASSERT_EQ(spike_keep_original(target), 0);
  EXPECT_EQ(file_text(target + ".orig"), "raw\n1 2 3\n");  // never overwritten
  EXPECT_EQ(spike_keep_original(dir + "/none.vel"), -1);
  EXPECT_FALSE(file_exists(dir + "/none.vel.orig"));
  // The copy itself tells a missing source (1) from a copy that cannot be made (-1).
  EXPECT_EQ(spike_copy_file((dir + "/none.vel").c_str(), (dir + "/copy").c_str()), 1);
  EXPECT_EQ(spike_copy_file(target.c_str(), (dir + "/missing/copy").c_str()), -1);
  EXPECT_FALSE(file_exists(dir + "/copy"));
  EXPECT_TRUE(testsupport::remove_tree(dir));
}

}  // namespace
