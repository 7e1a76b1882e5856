// The campaign report: default input files, the gridding within the wetted outline, and the
// program on a realistic synthetic campaign (dry bank, uneven bed): the page references only
// files beside it, the tables are there as CSV, the discharge agrees with the built-in truth,
// the contour picture has no colour outside the water, and headless Chromium renders the page.
#include <gtest/gtest.h>
#include <png.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "report_defaults.hpp"
#include "report_fixture.hpp"
#include "section_grid.hpp"

using testsupport::file_text;
using fixture::bin;
using fixture::run;
using fixture::TempDir;
using testsupport::write_file;

namespace {

TEST(ReportDefaults, ProfileFileFollowsWaterBodyAndStation) {
  struct Case {
    const char* campaign;
    const char* geometry;  // empty: refused
    const char* why;
  };
  const Case cases[] = {
      {"/m/Hellbach/adv/000000_I4", "/m/Hellbach/Geometrie/Hellbachprof4.txt", "second station character 4"},
      {"/m/Hellbach/adv/000000_12/", "/m/Hellbach/Geometrie/Hellbachprof2.txt", "trailing slash"},
      {"/m/Hellbach/adv/000000_X", "/m/Hellbach/Geometrie/Hellbachprof4.txt", "no second character"},
      {"/m/Nebel/adv/010203_12", "/m/Nebel/Geometrie/Nebelprof1.txt", "Nebel: first character"},
      {"/m/Nebel/adv/010203_7", "/m/Nebel/Geometrie/Nebelprof3.txt", "Nebel: anything else"},
      {"rel/Nebel/adv/010203_2", "rel/Nebel/Geometrie/Nebelprof2.txt", "relative path"},
      {"/m/Rhein/adv/000000_I4", "", "unknown water body"},
      {"/m/Hellbach/data/000000_I4", "", "not under adv"},
      {"/m/Hellbach/adv/000000", "", "no station"},
  };
  for (const Case& c : cases) {
    AnalysisStatus st;
    status_clear(&st);
    char buf[4096];
    int rc = default_geometry_path(c.campaign, buf, sizeof buf, &st);
    if (c.geometry[0] == '\0') {
      EXPECT_EQ(rc, -1) << c.why;
      EXPECT_NE(std::string(st.message).find("--geometry"), std::string::npos) << c.why;
    } else {
      ASSERT_EQ(rc, 0) << c.why << ": " << st.message;
      EXPECT_STREQ(buf, c.geometry) << c.why;
    }
  }
}

TEST(SectionGrid, InterpolatesAlongRelativeDepthAndMasksOutsideTheWater) {
  // Bed (0, 101) (1, 100) (3, 100) (4, 100.5) (5, 101.5), water at 101: a sloping bank on the
  // left ending at the edge s = 0, a dry bank on the right beyond s = 4.5. Verticals at s = 1
  // (value 10 + 20 η) and s = 3 (value 30 + 40 η), points at η = 0.1 .. 0.9.
  SectionProfile p{};
  const double st[5] = {0, 1, 3, 4, 5}, bed[5] = {101, 100, 100, 100.5, 101.5};
  p.n = 5;
  p.vp_elevation = 102;
  for (int i = 0; i < 5; ++i) p.station[i] = st[i], p.bed[i] = bed[i];
  WetSection w{0.0, 4.5, 0.0, 4.5};
  Polygon outline;
  section_outline(&p, 101.0, &w, 1, 0.0, &outline);
  static VerticalValues v[2];
  for (int k = 0; k < 2; ++k) {
    v[k].station = k == 0 ? 1.0 : 3.0;
    v[k].n = 5;
    for (int i = 0; i < 5; ++i) {
      double eta = 0.1 + 0.2 * i;
      v[k].eta[i] = eta;
      v[k].value[i] = k == 0 ? 10 + 20 * eta : 30 + 40 * eta;
    }
  }
  static SectionGrid g;
  grid_section(&p, 101.0, 0.0, &outline, v, 2, 91, 21, &g);  // nodes every 0.05 m across, 0.05 m up
  ASSERT_DOUBLE_EQ(g.x0, 0.0);
  ASSERT_NEAR(g.dx, 0.05, 1e-12);
  ASSERT_DOUBLE_EQ(g.y0, 100.0);
  ASSERT_NEAR(g.dy, 0.05, 1e-12);
  auto at = [&](double x, double y) {
    int i = static_cast<int>(std::lround((x - g.x0) / g.dx)), j = static_cast<int>(std::lround((y - g.y0) / g.dy));
    return g.value[j * g.nx + i];
  };
  struct Case {
    double x, y, expected;  // NaN: no value (outside the water)
    const char* why;
  };
  const Case cases[] = {
      {2.0, 100.5, 0.5 * (10 + 20 * 0.5) + 0.5 * (30 + 40 * 0.5), "midway between the verticals at η = 0.5"},
      {1.0, 100.3, 10 + 20 * 0.3, "on the first vertical"},
      {1.0, 100.05, 10 + 20 * 0.1, "below the lowest point: held"},
      {3.0, 100.95, 30 + 40 * 0.9, "above the highest point: held"},
      // At s = 0.5 the depth is 0.5 m: y = 100.75 is η = 0.5 of the first vertical (held).
      {0.5, 100.75, 10 + 20 * 0.5, "on the left bank beyond the first vertical"},
      // At s = 3.5 the bed is 100.25, depth 0.75: y = 100.625 is η = 0.5.
      {3.5, 100.65, 30 + 40 * (0.4 / 0.75), "over the rising bed right of the last vertical"},
      {0.3, 100.2, NAN, "under the left bank"},
      {4.0, 100.3, NAN, "under the bed"},
      {4.45, 100.9, NAN, "near the right edge, under the bed (100.95 there)"},
  };
  for (const Case& c : cases) {
    double got = at(c.x, c.y);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << c.why << ": " << got;
    } else {
      EXPECT_NEAR(got, c.expected, 1e-9) << c.why;
    }
  }
  // Nothing above the water surface row is coloured except on the surface itself, and every node
  // under the dry bank beyond the right edge has no value.
  for (int i = 0; i < g.nx; ++i) {
    double x = g.x0 + i * g.dx;
    if (x > 4.5) {
      for (int j = 0; j < g.ny; ++j) EXPECT_TRUE(std::isnan(g.value[j * g.nx + i])) << x;
    }
  }
}

// RGB pixels of a PNG file.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

bool read_png(const std::string& path, Picture* pic) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  pic->width = image.width;
  pic->height = image.height;
  pic->rgb.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, pic->rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Colourful: not white, grey or black (the palette colours the water only).
bool colourful(const Picture& p, int x, int y) {
  const unsigned char* c = &p.rgb[3 * (y * p.width + x)];
  int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
  return hi - lo > 40;
}

bool white(const Picture& p, int x, int y) {
  const unsigned char* c = &p.rgb[3 * (y * p.width + x)];
  return c[0] == 255 && c[1] == 255 && c[2] == 255;
}

// Every src and href of the page.
std::vector<std::string> references(const std::string& html) {
  std::vector<std::string> out;
  std::regex attr("(src|href)\\s*=\\s*\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), attr); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[2]);
  }
  return out;
}

struct ReportRun : ::testing::Test {
  static TempDir* tmp;
  static report_fixture::Campaign campaign;
  static std::string out;
  static fixture::RunResult result;
  static void SetUpTestSuite() {
    tmp = new TempDir;
    campaign = report_fixture::write_campaign(tmp->path);
    write_file(campaign.campaign + "/spikoall.csv",
               "lamella,point,component,samples,flagged_percent,spline_fills,line_fills,large_gaps,first,last,result\n"
               "0_50,1,x,3000,1.20,30,0,0,1,3000,cleaned\n2_00,7,z,3000,11.03,300,31,0,1,3000,marked\n");
    out = tmp->path + "/Bericht Kampagne";  // a blank in the output path
    result = run(bin("campaign-report"), {campaign.campaign, out});
  }
  static void TearDownTestSuite() { delete tmp; }
};
TempDir* ReportRun::tmp = nullptr;
report_fixture::Campaign ReportRun::campaign;
std::string ReportRun::out;
fixture::RunResult ReportRun::result;

TEST_F(ReportRun, PageReferencesOnlyFilesBesideIt) {
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string html = file_text(out + "/index.html");
  ASSERT_FALSE(html.empty());
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("http:"), std::string::npos);
  EXPECT_EQ(html.find("https:"), std::string::npos);
  std::vector<std::string> refs = references(html);
  std::set<std::string> kinds;
  for (const std::string& r : refs) {
    EXPECT_EQ(r.find('/'), std::string::npos) << r << ": only names of files beside the page";
    EXPECT_TRUE(fixture::target_exists(out + "/" + r)) << r;
    kinds.insert(r.substr(r.rfind('.')));
  }
  EXPECT_EQ(kinds, (std::set<std::string>{".png", ".csv"}));
  // The contours, one profile per lamella, the spectrum; the tables.
  for (const char* f : {"contour_vmag.png", "contour_Iu.png", "contour_k.png", "contour_tau_uw.png", "profile_0_50.png",
                        "profile_3_50.png", "spectrum.png", "basedata.csv", "spikoall.csv", "discharge.csv",
                        "panels.csv", "loglaw.csv", "spectrum_point.csv", "points.csv"}) {
    EXPECT_NE(std::find(refs.begin(), refs.end(), f), refs.end()) << f;
  }
  // No temporary directory is left behind: every entry of the output directory is visible.
  DIR* d = opendir(out.c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") {
      EXPECT_NE(name[0], '.') << name;
    }
  }
  closedir(d);
}

TEST_F(ReportRun, TablesAsCsvWithUnitsAndTheQualityTable) {
  ASSERT_EQ(result.status, 0) << result.err;
  struct Case {
    const char* file;
    const char* header;
    size_t rows;
  };
  const Case cases[] = {
      {"basedata.csv", "dz_Wsp_m,dy_VP_m,dy_L_m,dy_R_m,dz_oMP_cm,VP_elevation_mHN,water_surface_mHN", 1},
      {"discharge.csv", "Q_m3/s,wetted_area_m2,mean_velocity_m/s,left_edge_m,right_edge_m,lamellae", 1},
      {"loglaw.csv",
       "lamella,position_m,depth_cm,ustar_cm/s,z0_cm,R2,points_used,all_points,tau_loglaw_N/m2,tau_reynolds_N/m2,"
       "tau_tke_N/m2",
       7},
      {"panels.csv",
       "lamella,position_m,station_m,depth_m,panel_from_m,panel_to_m,flow_area_m2,ubar_x_cm/s,log_bed,q_m3/s", 7},
      {"spectrum_point.csv", "lamella,point,y,z_cm,eps_m2/s3,f_low_Hz,f_high_Hz,slope,R2,u_cm/s", 1},
  };
  for (const Case& c : cases) {
    std::string text = file_text(out + "/" + c.file);
    size_t nl = text.find('\n');
    ASSERT_NE(nl, std::string::npos) << c.file;
    EXPECT_EQ(text.substr(0, nl), c.header) << c.file;
    size_t lines = 0;
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(lines - 1, c.rows) << c.file;
  }
  EXPECT_EQ(file_text(out + "/spikoall.csv"), file_text(campaign.campaign + "/spikoall.csv"));
  std::string html = file_text(out + "/index.html");
  EXPECT_NE(html.find("<td>marked</td>"), std::string::npos);
  // The default spectrum point: deepest lamella 2_00 (72 cm), the point nearest 36 cm is 40 cm.
  EXPECT_NE(file_text(out + "/spectrum_point.csv").find("\n2_00,7,"), std::string::npos);
}

TEST_F(ReportRun, DischargeAgreesWithTheBuiltInTruth) {
  ASSERT_EQ(result.status, 0) << result.err;
  // Truth: vx = cos 4° · (u*/κ) ln(z/z0) - sin 4° · (secondary flow, which integrates to
  // nearly nothing), with u* = 3.2 √(h/70) cm/s following the local depth h; integrated here
  // over the wetted section finely (1 mm across, the closed form over the depth).
  using namespace report_fixture;
  double q = 0.0, ds = 0.001;
  for (double s = 1.0; s < 5.4; s += ds) {
    double h = (101.0 - bed_at(s + 0.5 * ds)) * 100.0;
    if (h <= 0.0) continue;
    double ustar = 3.2 * std::sqrt(h / 70.0), z0 = 0.15;
    double integral = ustar / 0.41 * (h * std::log(h / z0) - h + z0);  // ∫_z0^h, cm²/s
    q += std::cos(4.0 * M_PI / 180.0) * integral * 1e-4 * ds;    // m³/s
  }
  std::string text = file_text(out + "/discharge.csv");
  double measured = std::strtod(text.substr(text.find('\n') + 1).c_str(), nullptr);
  // The mid-section method holds the outermost verticals out to the water edges and the top
  // point's velocity up to the surface; on this section that costs 0.3 %, 2 % allowed.
  EXPECT_NEAR(measured / q, 1.0, 0.02) << measured << " m³/s against " << q;
}

TEST_F(ReportRun, ContourPictureHasNoColourOutsideTheWater) {
  ASSERT_EQ(result.status, 0) << result.err;
  Picture pic;
  ASSERT_TRUE(read_png(out + "/contour_vmag.png", &pic));
  ASSERT_EQ(pic.width, 1000);
  ASSERT_EQ(pic.height, 520);
  // Plot area 0.09 .. 0.86 × 0.12 .. 0.88 of the picture; x range the water edges (tape
  // 0.1667 and 4.0353 m, from the profile by hand) widened by 8 %, y range the deepest bed
  // 100.28 m less 8 % of the depth 0.72 m up to the water surface 101.00 m plus 15 %.
  const double left = 1.0 + 0.15 / 0.45 * 0.5 - 1.0, right = 5.0 + 0.04 / 0.34 * 0.3 - 1.0;
  const double x0 = left - 0.08 * (right - left), x1 = right + 0.08 * (right - left);
  const double y0 = 100.28 - 0.08 * 0.72, y1 = 101.0 + 0.15 * 0.72;
  auto px = [&](double x) { return static_cast<int>(std::lround(90 + (x - x0) / (x1 - x0) * 770)); };
  auto py = [&](double y) { return static_cast<int>(std::lround(520 * 0.88 - (y - y0) / (y1 - y0) * 520 * 0.76)); };
  struct Case {
    double x, y;
    bool water;
    const char* why;
  };
  const Case cases[] = {
      {1.75, 100.62, true, "mid-section between two verticals"},
      {1.25, 100.55, true, "just above the bed between verticals"},
      {0.30, 100.92, true, "between the left edge and the first vertical"},
      {0.05, 100.90, false, "under the dry left bank"},
      {4.10, 100.95, false, "under the dry right bank"},
      {1.75, 100.24, false, "under the bed"},
      // Inside the box around the water but outside the water: the gridding must mask these.
      {1.00, 100.35, false, "under the bed at the second vertical (bed 100.45)"},
      {0.30, 100.60, false, "under the left slope (bed 100.88)"},
      {3.80, 100.60, false, "under the right slope (bed 100.89)"},
      {2.60, 101.06, false, "above the water surface"},
  };
  for (const Case& c : cases) {
    // A 3 × 3 patch, so that a line of the outline cannot decide the case alone.
    int colour = 0, blank = 0;
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        colour += colourful(pic, px(c.x) + dx, py(c.y) + dy);
        blank += white(pic, px(c.x) + dx, py(c.y) + dy);
      }
    }
    if (c.water) {
      EXPECT_EQ(colour, 9) << c.why;
    } else {
      EXPECT_EQ(blank, 9) << c.why;
    }
  }
}

TEST_F(ReportRun, HeadlessChromiumRendersThePage) {
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_TRUE(fixture::target_exists("/usr/bin/chromium")) << "the test needs the Debian package chromium";
  TempDir profile;
  const std::string shot = tmp->path + "/page.png";
  std::vector<std::string> args = {"120", "/usr/bin/chromium", "--headless", "--disable-gpu", "--disable-quic",
                                   "--no-first-run", "--disable-background-networking",
                                   "--disable-component-update", "--disable-sync",
                                   "--user-data-dir=" + profile.path, "--window-size=1200,2400",
                                   "--screenshot=" + shot};
  if (geteuid() == 0) args.push_back("--no-sandbox");  // Chromium refuses its sandbox as root
  args.push_back("file://" + out + "/index.html");
  auto r = run("/usr/bin/timeout", args);
  ASSERT_EQ(r.status, 0) << r.err;
  Picture pic;
  ASSERT_TRUE(read_png(shot, &pic));
  ASSERT_EQ(pic.width, 1200);
  // Non-blank: the pictures of the page bring many coloured pixels; a page whose images did
  // not load shows text and table lines only.
  long coloured = 0;
  for (int y = 0; y < pic.height; y += 2) {
    for (int x = 0; x < pic.width; x += 2) coloured += colourful(pic, x, y);
  }
  double share = coloured / (pic.width * pic.height / 4.0);
  EXPECT_GT(share, 0.05) << "share of coloured pixels " << share;
}

TEST(ReportProgram, FailuresAndCommandLine) {
  TempDir tmp;
  report_fixture::Campaign c = report_fixture::write_campaign(tmp.path, 64);
  const std::string none = tmp.path + "/none";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string use = "usage: campaign-report CAMPAIGN OUTDIR [--geometry FILE] [--basedata FILE] [--point LAMELLA/POINT]\n";
  const Case cases[] = {
      {{c.campaign}, 2, "campaign-report: wrong number of arguments; " + use},
      {{c.campaign, tmp.path + "/o", "--geometry"}, 2, "campaign-report: an option lacks its value; " + use},
      {{c.campaign, tmp.path + "/o", "--colour", "x"}, 2, "campaign-report: unknown option; " + use},
      {{"", tmp.path + "/o"}, 2, "campaign-report: a path argument is empty; " + use},
      {{none, tmp.path + "/o", "--geometry", c.geometry}, 1,
       "campaign-report: campaign directory " + none + " does not exist\n"},
      {{tmp.path, tmp.path + "/o"}, 1,
       "campaign-report: " + tmp.path + " is not a campaign directory WATER/adv/DATE_STATION; name the profile with "
       "--geometry\n"},
      {{c.campaign, tmp.path + "/o", "--point", "2_00/12"}, 1,
       "campaign-report: --point 2_00/12: the campaign has no such point with two samples\n"},
      {{c.campaign, tmp.path + "/o", "--point", "2_00"}, 1,
       "campaign-report: --point 2_00: expected LAMELLA/POINT, for example 3_50/4\n"},
      {{c.campaign, none + "/o"}, 1, "campaign-report: cannot create " + none + "/o: No such file or directory\n"},
      {{"--version"}, 0, ""},
  };
  for (const Case& k : cases) {
    auto r = run(bin("campaign-report"), k.args);
    EXPECT_EQ(r.status, k.status) << k.args[0];
    EXPECT_EQ(r.err, k.err);
  }
  EXPECT_FALSE(fixture::target_exists(tmp.path + "/o/index.html"));
  // A named point and files named explicitly.
  auto r = run(bin("campaign-report"), {c.campaign, tmp.path + "/p", "--point", "1_50/2", "--geometry", c.geometry,
                                        "--basedata", c.campaign + "/Grunddaten.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(file_text(tmp.path + "/p/spectrum_point.csv").find("\n1_50,2,"), std::string::npos);
  // Without gnuplot: one line, status 1, no page.
  const char* path = getenv("PATH");
  std::string saved = path ? path : "";
  setenv("PATH", tmp.path.c_str(), 1);
  r = run(bin("campaign-report"), {c.campaign, tmp.path + "/q"});
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "campaign-report: cannot start gnuplot: No such file or directory\n");
  EXPECT_FALSE(fixture::target_exists(tmp.path + "/q/index.html"));
}

}  // namespace
