// The transport scheme to the last bit: a reactive run under steady flow and a conservative
// run through a flow change, on a small stream with uneven segments, every coefficient different
// from segment to segment and a boundary table whose second entry is not aligned with the time
// step; and the interpolations of the boundary table, the print locations and a flux entry.
// The reference values are the bit patterns computed by solver_reference.py, an
// independent transcription of the scheme in plain double arithmetic (run it to regenerate the
// tables after a deliberate change of the arithmetic); the last printed digits of the output
// files depend on every rounding of the scheme, so the comparison is exact.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/solver.hpp"
#include "model/state.hpp"
#include "model/tests/solver_fixture.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace kavo;
using kavo_test::build_stream;
using kavo_test::set_boundary;
using kavo_test::start_run;
using kavo_test::Stream;

// The stream of solver_reference.py.
const int kN = 5;
const double kSeglen[] = {4.0, 9.0, 2.5, 14.0, 6.0};
const double kDcoef[] = {0.8, 1.1, 0.6, 1.4, 0.9};
const double kAchan0[] = {2.0, 2.6, 1.7, 3.1, 2.2};
const double kQseg0[] = {0.50, 0.52, 0.55, 0.61, 0.63};
const double kLatqin0[] = {1e-3, 2e-3, 0.0, 1.5e-3, 5e-4};
const double kLatcin0[] = {3.0, 1.0, 0.0, 2.5, 4.0};
const double kAstor[] = {0.5, 1.2, 0.8, 1.5, 0.7};
const double kAlpha[] = {1e-3, 3e-3, 0.0, 2e-3, 5e-3};
const double kDecaych[] = {1e-4, 2e-4, 3e-4, 1e-4, 0.0};
const double kDecaysz[] = {2e-4, 0.0, 1e-4, 4e-4, 3e-4};
const double kSorbsz[] = {1e-4, 2e-4, 3e-4, 0.0, 1e-4};
const double kCszbkg[] = {0.4, 0.1, 0.7, 0.2, 0.3};
const double kSorbch[] = {2e-3, 1e-3, 3e-3, 5e-4, 2e-3};
const double kKd[] = {0.3, 0.5, 0.2, 0.4, 0.6};
const double kRhoPerSorbch[] = {1.5, 0.8, 2.0, 1.1, 0.9};
const double kAchan1[] = {2.4, 2.9, 1.9, 3.0, 2.5};
const double kQseg1[] = {0.70, 0.74, 0.78, 0.80, 0.83};
const double kLatqin1[] = {2e-3, 1e-3, 5e-4, 0.0, 1e-3};
const double kLatcin1[] = {2.0, 1.5, 3.0, 0.0, 1.0};
const int kChangeAfter = 3;

struct Row {
  const char* label;
  double v[3 * kN];  // CCH of segments 1..5, CSZ of 1..5, CSED of 1..5 (reactive run only)
};

const Row kReactive[] = {
    {"steady",
     {0x1.00e74b6abab82p+0, 0x1.fc92e2281d038p-1, 0x1.fd979c4a0b67ap-1, 0x1.04d143df6f951p+0,
      0x1.090def2b4da79p+0, 0x1.e2b90824a1a2dp-1, 0x1.eeebba8bc99dcp-1, 0x1.0ccccccccccccp-1,
      0x1.db9bb800da885p-1, 0x1.02f3a01043eb8p+0, 0x1.3448c0e679a9cp-2, 0x1.fc92e2281d038p-2,
      0x1.97ac7d08091fcp-3, 0x1.a14ed2ff18ee8p-2, 0x1.3e10b89a5d2f7p-1}},
    {"step 1",
     {0x1.00e74b6abab83p+0, 0x1.fc92e2281d03cp-1, 0x1.fd979c4a0b67ep-1, 0x1.04d143df6f954p+0,
      0x1.090def2b4da7cp+0, 0x1.e2b90824a1a2dp-1, 0x1.eeebba8bc99dep-1, 0x1.0cccccccccccbp-1,
      0x1.db9bb800da887p-1, 0x1.02f3a01043ebap+0, 0x1.3448c0e679a9cp-2, 0x1.fc92e2281d03bp-2,
      0x1.97ac7d08091fcp-3, 0x1.a14ed2ff18ee8p-2, 0x1.3e10b89a5d2f9p-1}},
    {"step 2",
     {0x1.00e74b6abab82p+0, 0x1.fc92e2281d039p-1, 0x1.fd979c4a0b67cp-1, 0x1.04d143df6f952p+0,
      0x1.090def2b4da7bp+0, 0x1.e2b90824a1a2dp-1, 0x1.eeebba8bc99dep-1, 0x1.0cccccccccccap-1,
      0x1.db9bb800da888p-1, 0x1.02f3a01043ebbp+0, 0x1.3448c0e679a9cp-2, 0x1.fc92e2281d03bp-2,
      0x1.97ac7d08091fep-3, 0x1.a14ed2ff18ee9p-2, 0x1.3e10b89a5d2fap-1}},
    {"step 3",
     {0x1.319ae9eeb2dcep+2, 0x1.fea2e520952f4p+1, 0x1.cc83601ce0718p+1, 0x1.6b4e3b699f00ep+1,
      0x1.413f2307bc605p+1, 0x1.3c9d3fb33c8b5p+1, 0x1.471fbcb5fced2p+1, 0x1.0ccccccccccc9p-1,
      0x1.aca2ccc9cf5ebp+0, 0x1.0a54466549f6dp+1, 0x1.337d29d74b894p-1, 0x1.7348e27a6532bp-1,
      0x1.86ba3a9c7395ep-2, 0x1.ded80dde03d23p-2, 0x1.b5f528887cf24p-1}},
    {"step 4",
     {0x1.4614c144c4840p+2, 0x1.4d43008151439p+2, 0x1.4a01a6ac2867cp+2, 0x1.3465c8e684866p+2,
      0x1.2578599700eb4p+2, 0x1.15109b4e48052p+2, 0x1.2919ef7ebae05p+2, 0x1.0ccccccccccc9p-1,
      0x1.a7410e60e5e91p+1, 0x1.08961cf6981e7p+2, 0x1.1100ebe5a41e0p+0, 0x1.34928bd4c7dd3p+0,
      0x1.74af4eb098190p-1, 0x1.495d98ade0d6cp-1, 0x1.8788206765de1p+0}},
    {"step 5",
     {0x1.36f2636f05ea8p+2, 0x1.21c324e55fc85p+2, 0x1.1f036a6ac1bbep+2, 0x1.1e91c96b64310p+2,
      0x1.239d78578bb47p+2, 0x1.265cb2108115cp+2, 0x1.2ee63d640cf2dp+2, 0x1.0ccccccccccc9p-1,
      0x1.0932071b3058ap+2, 0x1.278aa8b621c42p+2, 0x1.4ad283b43c375p+0, 0x1.9481bf05a287bp+0,
      0x1.c97e5af125d25p-1, 0x1.b02d618c083aap-1, 0x1.15f9c8cd83e28p+1}},
    {"step 6",
     {0x1.449b05e1d3dd8p+2, 0x1.40f058cfc45afp+2, 0x1.3a03387e3bacep+2, 0x1.23964712751ecp+2,
      0x1.1bd87b76804b1p+2, 0x1.27f7820521c71p+2, 0x1.27d27e4013accp+2, 0x1.0ccccccccccc9p-1,
      0x1.07bc63f3c6cf6p+2, 0x1.117aab162e29cp+2, 0x1.658ffc0b1c3e8p+0, 0x1.d369df29d2bfdp+0,
      0x1.d9da56a582dcbp-1, 0x1.00c8da570ec3ap+0, 0x1.399b0347cf6d8p+1}},
    {"step 7",
     {0x1.076074b084242p+1, 0x1.38b54be11c865p+1, 0x1.5e2c67faad854p+1, 0x1.a6faf6a39428ap+1,
      0x1.c8fcab4200a9ap+1, 0x1.bed5802687647p+1, 0x1.c3745194d2680p+1, 0x1.0ccccccccccc9p-1,
      0x1.d1a845041aa99p+1, 0x1.dce92a1057870p+1, 0x1.393481f98fbdep+0, 0x1.d66d77fc9ea44p+0,
      0x1.9ff1b9d1dcfc2p-1, 0x1.18d763756577cp+0, 0x1.365274263f2d2p+1}},
    {"step 8",
     {0x1.fc732f86d5687p+0, 0x1.c184a413ec489p+0, 0x1.b01cbd04444d8p+0, 0x1.b122b54e2aa14p+0,
      0x1.d993f1baadea1p+0, 0x1.0c09f2eb67648p+1, 0x1.e6a2a0129d445p+0, 0x1.0ccccccccccc9p-1,
      0x1.3532da7b7ae1cp+1, 0x1.0f14f4fadbdafp+1, 0x1.cb3229f499ee6p-1, 0x1.98e4d39b0046dp+0,
      0x1.1b14de3a779c2p-1, 0x1.14b592a65abd3p+0, 0x1.0038cc351811dp+1}},
};

const Row kConservative[] = {
    {"steady",
     {0x1.015223655d694p+0, 0x1.00abd1a7e115bp+0, 0x1.03133d2f088d0p+0, 0x1.0d346e0a0b18cp+0,
      0x1.124747d85902dp+0, 0x1.015223655d694p+0, 0x1.00abd1a7e115bp+0, 0x0.0p+0,
      0x1.0d346e0a0b18cp+0, 0x1.124747d85902dp+0}},
    {"step 1",
     {0x1.015223655d693p+0, 0x1.00abd1a7e115ap+0, 0x1.03133d2f088cep+0, 0x1.0d346e0a0b18ap+0,
      0x1.124747d85902cp+0, 0x1.015223655d694p+0, 0x1.00abd1a7e115bp+0, 0x0.0p+0,
      0x1.0d346e0a0b18ap+0, 0x1.124747d85902cp+0}},
    {"step 2",
     {0x1.015223655d694p+0, 0x1.00abd1a7e115ap+0, 0x1.03133d2f088cep+0, 0x1.0d346e0a0b18ap+0,
      0x1.124747d85902bp+0, 0x1.015223655d694p+0, 0x1.00abd1a7e115bp+0, 0x0.0p+0,
      0x1.0d346e0a0b189p+0, 0x1.124747d85902bp+0}},
    {"step 3",
     {0x1.32eadc87e3ce9p+2, 0x1.03848a80313b1p+2, 0x1.d9643e3c46bb6p+1, 0x1.79eaea6b6d0e8p+1,
      0x1.5271214a852bdp+1, 0x1.4bc1b70353ec5p+1, 0x1.52fd4c25b5a1ep+1, 0x0.0p+0,
      0x1.dccdd5c8c15b1p+0, 0x1.1ddce3e38c945p+1}},
    {"step 4",
     {0x1.466d4e88b32d7p+2, 0x1.53db2668eb48ap+2, 0x1.56023f129673cp+2, 0x1.4bb5b7f86539ap+2,
      0x1.3dd16ac76f74cp+2, 0x1.26c63c11c493bp+2, 0x1.37a43d7969f6bp+2, 0x0.0p+0,
      0x1.dcaa3dc4bbfbdp+1, 0x1.25f6f63ceeeacp+2}},
    {"step 5",
     {0x1.383de52c68172p+2, 0x1.2b9e9a5376a76p+2, 0x1.2b3ab294c6d36p+2, 0x1.34c051dd66a8ap+2,
      0x1.3ba284b616949p+2, 0x1.3d8addb939beep+2, 0x1.40cf213c9a280p+2, 0x0.0p+0,
      0x1.32e5f748c3e75p+2, 0x1.48af9d6b1cc43p+2}},
    {"step 6",
     {0x1.451f47472dfb5p+2, 0x1.499d60dc291f6p+2, 0x1.4756655aa0d2cp+2, 0x1.3c28ab5295f97p+2,
      0x1.32448abd0ae68p+2, 0x1.3e994d6f0a0cap+2, 0x1.39cc3e4a79b49p+2, 0x0.0p+0,
      0x1.378ceb8b18874p+2, 0x1.2da20fda1bc71p+2}},
    {"step 7",
     {0x1.045a52f53eec2p+1, 0x1.31e301ea187bfp+1, 0x1.52251c036aabcp+1, 0x1.a634be252de00p+1,
      0x1.ccfef6ef95844p+1, 0x1.d491f8c610204p+1, 0x1.cf5ddaaa890f2p+1, 0x0.0p+0,
      0x1.0f6e89f399c52p+2, 0x1.f5d32889c4eefp+1}},
    {"step 8",
     {0x1.fcea4009bde03p+0, 0x1.c9d2749a0f74cp+0, 0x1.ae366cee13209p+0, 0x1.93deebc52903bp+0,
      0x1.a2a84b808ca1bp+0, 0x1.10cfe3764c8b9p+1, 0x1.e2efbdae717ccp+0, 0x0.0p+0,
      0x1.5da442b1d0d44p+1, 0x1.ef301284299c6p+0}},
};

void build(int reactive) {
  const Stream s{kN, kSeglen, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.1, reactive};
  build_stream(s, 1.0);
  for (int i = 1; i <= kN; ++i) {
    kavod.DCOEF[i] = kDcoef[i - 1];
    kavo1.ACHAN[i] = kAchan0[i - 1];
    kavo1.QSEG[i] = kQseg0[i - 1];
    kavo1.LATQIN[i] = kLatqin0[i - 1];
    kavo1.LATCIN[i][1] = kLatcin0[i - 1];
    kavo1.ASTOR[i] = kAstor[i - 1];
    kavo1.ALPHA[i] = kAlpha[i - 1];
    if (reactive) {
      kavo1.DECAYCH[i][1] = kDecaych[i - 1];
      kavo1.DECAYSZ[i][1] = kDecaysz[i - 1];
      kavo1.SORBSZ[i][1] = kSorbsz[i - 1];
      kavo1.CSZBKG[i][1] = kCszbkg[i - 1];
      kavo1.SORBCH[i][1] = kSorbch[i - 1];
      kavo1.KD[i][1] = kKd[i - 1];
      kavo1.RHOSORB[i][1] = kRhoPerSorbch[i - 1] * kSorbch[i - 1];
    }
  }
  kavo1.DSCOND = 1e-3;
  const double times[] = {0.0, 0.25, 0.6};
  const double values[] = {1.0, 5.0, 2.0};
  set_boundary(1, 3, times, values);
}

std::string hex(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

// Compares the state with a row bit for bit.
void expect_row(const Row& row, int with_sorbed) {
  for (int i = 1; i <= kN; ++i) {
    EXPECT_EQ(hex(kavo1.CCH[1][i]), hex(row.v[i - 1])) << row.label << ": CCH of segment " << i;
    EXPECT_EQ(hex(kavo1.CSZ[1][i]), hex(row.v[kN + i - 1]))
        << row.label << ": CSZ of segment " << i;
    if (with_sorbed) {
      EXPECT_EQ(hex(kavo1.CSED[1][i]), hex(row.v[2 * kN + i - 1]))
          << row.label << ": CSED of segment " << i;
    }
  }
}

class SolverReference : public ::testing::Test {
 protected:
  // Opens echo.out for the warning of the boundary change (after build, which resets the state).
  void open_echo() {
    fill_ldevices();
    const std::string path = tmp_.file("echo.out");
    ASSERT_EQ(records::open_write(ldevices.unit[LD_ECHO], path.c_str(), 30), 0);
  }
  void TearDown() override { close_all_units(); }

  testsupport::TempDir tmp_{"solver_reference_"};
};

TEST_F(SolverReference, ReactiveRunUnderSteadyFlowToTheLastBit) {
  build(1);
  open_echo();
  start_run();
  kavod.NPRSTEP = 1;
  const int rows = sizeof kReactive / sizeof kReactive[0];
  expect_row(kReactive[0], 1);
  for (int n = 1; n < rows; ++n) {
    dynamic();
    expect_row(kReactive[n], 1);
  }
}

TEST_F(SolverReference, ConservativeRunThroughAFlowChangeToTheLastBit) {
  // The flow state changes before step 4 as a flow change does it: new flow on the segments,
  // then the coefficients with the previous level kept; under unsteady flow every step ends
  // with saven.  The flow interval is longer than the run, so no flow set is read.
  build(0);
  open_echo();
  start_run();
  kavo1.QINT = 1.0;
  kavo1.TNEXTQ = 9.99e101;
  setstop();
  kavod.NPRSTEP = 1;
  const int rows = sizeof kConservative / sizeof kConservative[0];
  expect_row(kConservative[0], 0);
  for (int n = 1; n < rows; ++n) {
    if (n == kChangeAfter + 1) {
      for (int i = 1; i <= kN; ++i) {
        kavo1.ACHAN[i] = kAchan1[i - 1];
        kavo1.QSEG[i] = kQseg1[i - 1];
        kavo1.LATQIN[i] = kLatqin1[i - 1];
        kavo1.LATCIN[i][1] = kLatcin1[i - 1];
      }
      preproc3(kN, 1);
    }
    dynamic();
    expect_row(kConservative[n], 0);
  }
}

TEST_F(SolverReference, InterpolationsToTheLastBit) {
  // The boundary table in time (option 3), a print location between two centres, a flux entry
  // divided by the upstream flow (option 2).  Each table has a row where another grouping of the
  // same operations gives another last bit.
  struct Interp {
    double x, x1, x2, y1, y2, want;
  };
  const Interp interp[] = {
      {1.3, 0.25, 2.0, 5.0, 0.1, 0x1.07ae147ae147bp+1},
      {0.35, 0.0, 0.6, 1.0, 7.3, 0x1.2b33333333334p+2},
      {2.6, 1.1, 4.05, 0.37, 9.81, 0x1.4ae147ae147b0p+2},
      {7.77, 2.5, 10.0, 3.3, 0.2, 0x1.1f29ea6d7fee8p+0},
  };
  for (const Interp& c : interp)
    EXPECT_EQ(hex(yinterp(c.x, c.x1, c.x2, c.y1, c.y2)), hex(c.want))
        << c.x << " in " << c.x1 << ".." << c.x2;

  struct Location {
    double vk, vk1, w, want;
  };
  const Location loc[] = {
      {0.37, 9.81, 0.7, 0x1.be978d4fdf3b7p+2},
      {1.7, 2.9, 0.3, 0x1.07ae147ae147bp+1},
      {5.1, 0.2, 0.45, 0x1.728f5c28f5c29p+1},
  };
  reset_state();
  kavo1.NSOL = 1;
  for (const Location& c : loc) {
    kavo1.PRSEG[1] = 2;
    kavo1.PRWT[1] = c.w;
    kavo1.CSZ[1][2] = c.vk;
    kavo1.CSZ[1][3] = c.vk1;
    EXPECT_EQ(hex(print_value(kavo1.CSZ, 1, 1)), hex(c.want))
        << c.vk << " " << c.vk1 << " " << c.w;
  }

  struct Flux {
    double raw, qup, want;
  };
  const Flux flux[] = {{10.0, 3.0, 0x1.aaaaaaaaaaaabp+1}, {7.0, 0.3, 0x1.7555555555556p+4}};
  for (const Flux& c : flux) {
    const Stream s{4, nullptr, 10.0, 1.0, 1.0, c.qup, 1.0, 0.0, 1.0, 0};
    build_stream(s, 0.0);
    const double times[] = {0.0, 1.0};
    const double values[] = {1.0, c.raw};
    set_boundary(2, 2, times, values);
    open_echo();
    start_run();
    EXPECT_EQ(hex(kavo1.BCVAL[2][1]), hex(c.want)) << c.raw << "/" << c.qup;
    close_all_units();
  }
}

}  // namespace
