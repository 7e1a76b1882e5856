// Base data, campaign files and program start of the front end, without windows.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <clocale>

#include "basedata.hpp"
#include "launch.hpp"
#include "recorder.hpp"

namespace {

using Argv = std::vector<std::string>;

// Copies just the first argc words, so the slots of argv beyond them do not take part when two
// argument vectors are compared.
Argv argv_of(const Command& c) { return Argv(c.argv, c.argv + c.argc); }

// Both roots end in "/", as the expected paths below assume. The two program directories are the
// same here, so one prefix serves for every command a test builds.
CampaignSettings settings(const std::string& tools) {
  CampaignSettings s;
  s.measurement_root = "/home/feld/Projekte/Messungen/";
  s.evaluation_root = "/home/feld/Projekte/";
  s.tool_dir = tools;
  s.analysis_dir = tools;
  s.temp_dir = "/tmp";
  return s;
}

// The texts stand for untouched entry fields, so numbers are given as strings too. The base path
// equals the measurement root, which means that tests on these defaults cannot tell the two apart;
// the test with "/mnt/usb stick/" separates them.
BaseEntryTexts default_texts(const CampaignSettings& s) {
  BaseEntryTexts t;
  t.water = WATER_HELLBACH;
  t.base_path = s.measurement_root;
  t.date = "000000";
  t.station = "I4";
  t.dz_Wsp = "1.000";
  t.dy_VP = "1.000";
  t.dy_L = "0.0";
  t.dy_R = "0.0";
  t.dz_oMP = "7";
  return t;
}

// The same station "12" appears under both waters and must give profile 2 for Hellbach but profile
// 1 for Nebel. A station too short to have the deciding character falls back to the last profile
// of its water: 4 for Hellbach, 3 for Nebel.
TEST(ProfileFile, ChosenByFirstCharacterForNebelAndSecondForHellbach) {
  struct Case { WaterBody water; const char* station; const char* expected; const char* why; };
  const Case cases[] = {
      {WATER_HELLBACH, "I4", "/Hellbachprof4.txt", "default station"},
      {WATER_HELLBACH, "I1", "/Hellbachprof1.txt", "second character 1"},
      {WATER_HELLBACH, "12", "/Hellbachprof2.txt", "second character decides, not the first"},
      {WATER_HELLBACH, "x3y", "/Hellbachprof3.txt", "second character 3"},
      {WATER_HELLBACH, "1", "/Hellbachprof4.txt", "one character: no second character"},
      {WATER_HELLBACH, "", "/Hellbachprof4.txt", "empty station"},
      {WATER_NEBEL, "12", "/Nebelprof1.txt", "first character decides"},
      {WATER_NEBEL, "2", "/Nebelprof2.txt", "one character is enough"},
      {WATER_NEBEL, "31", "/Nebelprof3.txt", "anything else"},
      {WATER_NEBEL, "I4", "/Nebelprof3.txt", "letter"},
      {WATER_NEBEL, "", "/Nebelprof3.txt", "empty station"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(profile_file_name(c.water, c.station), c.expected) << c.station << ": " << c.why;
}

TEST(EntryParsing, LeadingNumberOrZero) {
  struct F { const char* text; float expected; };
  // Parsing stops at the first character that cannot continue the number, so "1,5" gives 1 and
  // "12.5.3" gives 12.5. The expected values are exactly representable as float, which is why
  // plain equality is enough.
  const F floats[] = {{"1.000", 1.0f}, {"abc", 0.0f}, {"", 0.0f}, {"0.25m", 0.25f},
                      {" 7", 7.0f}, {"1,5", 1.0f}, {"-0.5", -0.5f}, {"12.5.3", 12.5f}};
  for (const F& f : floats) EXPECT_EQ(survey_value(f.text), f.expected) << f.text;

  struct I { const char* text; int expected; };
  // Values outside the range of int are clamped to its limits instead of wrapping. "2.9" gives 2
  // because reading ends at the point; nothing is rounded.
  const I ints[] = {{"3a", 3}, {"abc", 0}, {"", 0}, {"12", 12}, {" 4", 4}, {"-2", -2},
                    {"99999999999999", INT_MAX}, {"-99999999999999", INT_MIN}, {"2.9", 2}};
  for (const I& i : ints) EXPECT_EQ(point_number(i.text), i.expected) << i.text;

  struct C { const char* text; int expected; };
  // The first character alone decides and must be a lower-case "u" or "v"; anything else,
  // including an empty text, means 3. Unlike in the number fields a leading blank is not skipped,
  // so " u" gives 3.
  const C comps[] = {{"u", 1}, {"v", 2}, {"w", 3}, {"W", 3}, {"x", 3},
                     {"", 3},  {"U", 3}, {"uv", 1}, {" u", 3}};
  for (const C& c : comps) EXPECT_EQ(component_code(c.text), c.expected) << "'" << c.text << "'";
}

TEST(BaseDataEntry, DefaultsGiveDirectoryGeometryAndProposals) {
  CampaignSettings s = settings("/opt/kit");
  FrontendState st{};
  enter_base_data(&st, default_texts(s), s);
  // An assertion rather than an expectation: without base data the paths below would mean nothing,
  // so the test stops here.
  ASSERT_TRUE(st.have_base_data);
  // Date and station, joined by "_", name the campaign; the same "000000_I4" ends each proposal
  // below, so results of one campaign can be recognised across the analysis folders.
  EXPECT_EQ(st.campaign_dir, "/home/feld/Projekte/Messungen/Hellbach/adv/000000_I4");
  EXPECT_EQ(st.geometry_file, "/home/feld/Projekte/Messungen/Hellbach/Geometrie/Hellbachprof4.txt");
  EXPECT_EQ(st.point_means_path, "/home/feld/Projekte/Messungen/Hellbach/adv/000000_I4/Punktmittel");
  EXPECT_EQ(st.proposals[PROPOSAL_STANDARDABWEICHUNG],
            "/home/feld/Projekte/Hellbach/Auswertung/Turbulenzintensitaet/000000_I4");
  EXPECT_EQ(st.proposals[PROPOSAL_ZEITMASSSTAB], "/home/feld/Projekte/Hellbach/Auswertung/Zeitskale/000000_I4");
  EXPECT_EQ(st.proposals[PROPOSAL_SCHUBSPANNUNG],
            "/home/feld/Projekte/Hellbach/Auswertung/Schubspannung_xyz/000000_I4");
  EXPECT_EQ(st.proposals[PROPOSAL_SCHUBSPANNUNGORTHO],
            "/home/feld/Projekte/Hellbach/Auswertung/Schubspannung_xr/000000_I4");
  EXPECT_EQ(st.proposals[PROPOSAL_LAENGENSKALE], "/home/feld/Projekte/Hellbach/Auswertung/Laengenskale/000000_I4");
  // One line of tab-separated fields: the campaign directory, then dz_Wsp, dy_VP, dy_L, dy_R and
  // dz_oMP in this order. Whoever changes the order or the number format changes what a reader of
  // the file finds.
  EXPECT_EQ(base_data_record(st),
            "/home/feld/Projekte/Messungen/Hellbach/adv/000000_I4\t1.000000\t1.000000\t0.000000\t0.000000\t7.000000\n");
}

TEST(BaseDataEntry, EnteredTextsAndBaseSettingPlayTheirOwnParts) {
  CampaignSettings s = settings("/opt/kit");
  BaseEntryTexts t = default_texts(s);
  // The campaign directory follows the entry, the geometry file the measurement root.
  t.base_path = "/mnt/usb stick/";
  t.water = WATER_NEBEL;
  t.date = "230517";
  t.station = "12";
  t.dz_Wsp = "0.1";    // float 0.1 prints as 0.100000
  t.dy_VP = "abc";     // no number: 0
  t.dy_L = "-1.25";
  t.dy_R = "2.5m";
  t.dz_oMP = "";
  FrontendState st{};
  enter_base_data(&st, t, s);
  EXPECT_EQ(st.campaign_dir, "/mnt/usb stick/Nebel/adv/230517_12");
  EXPECT_EQ(st.date, "230517");
  EXPECT_EQ(st.station, "12");
  // Only the water and the station come from the entry here; the directory is still the
  // measurement root of the settings, although the base path was changed to "/mnt/usb stick/".
  // Station "12" at Nebel selects profile 1 by its first character.
  EXPECT_EQ(st.geometry_file, "/home/feld/Projekte/Messungen/Nebel/Geometrie/Nebelprof1.txt");
  // The proposals hang on the evaluation root, so a changed base path leaves their beginning as it
  // was.
  EXPECT_EQ(st.proposals[PROPOSAL_LAENGENSKALE], "/home/feld/Projekte/Nebel/Auswertung/Laengenskale/230517_12");
  EXPECT_EQ(base_data_record(st),
            "/mnt/usb stick/Nebel/adv/230517_12\t0.100000\t0.000000\t-1.250000\t2.500000\t0.000000\n");

  // A second entry with the same texts gives the same state, not a doubled path.
  FrontendState again = st;
  // The copy already holds the finished paths, so an implementation that appended to the fields
  // instead of assigning them would be caught here.
  enter_base_data(&again, t, s);
  EXPECT_EQ(again.campaign_dir, st.campaign_dir);
  EXPECT_EQ(again.geometry_file, st.geometry_file);
  EXPECT_EQ(base_data_record(again), base_data_record(st));
}

TEST(BaseDataEntry, SurveyValuesAreHeldAsFloatAndWrittenWithSixDecimals) {
  // Expected fields from C: a float assigned from atof of the text, printed with "%f".
  struct Case { const char* text; const char* field; const char* why; };
  // 16777217 lies halfway between the floats 16777216 and 16777218 and goes to the even one,
  // 16777216. The second text shows the same effect after the point: the float nearest to
  // 1234.5678 prints as 1234.567749 with six decimals.
  const Case cases[] = {
      {"16777217", "16777216.000000", "2^24+1 has no float; a double would keep it"},
      {"1234.5678", "1234.567749", "nearest float is 1234.5677490234375"},
      {"-0", "-0.000000", "the sign of zero is kept"},
      {"  2.5e-3x", "0.002500", "leading blanks, exponent, trailing text"},
  };
  CampaignSettings s = settings("/opt/kit");
  for (const Case& c : cases) {
    // Each round starts from fresh defaults and changes one text, so the four fields after it are
    // the same in every expected record.
    BaseEntryTexts t = default_texts(s);
    t.dz_Wsp = c.text;
    FrontendState st{};
    enter_base_data(&st, t, s);
    EXPECT_EQ(base_data_record(st), st.campaign_dir + "\t" + c.field +
                                        "\t1.000000\t0.000000\t0.000000\t7.000000\n")
        << c.text << ": " << c.why;
  }
}

TEST(BaseDataEntry, NumbersUseDecimalPointInAnyLocale) {
  const char* comma_locales[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"};
  const char* found = nullptr;
  // setlocale returns null for a locale that is not installed and then changes nothing. A success
  // takes effect at once, so after the break the comma locale is already active for the whole
  // process.
  for (const char* l : comma_locales)
    if (setlocale(LC_ALL, l)) { found = l; break; }
  if (!found) {
    // Compile a German locale of our own where the system has the sources but no built locale.
    std::string dir = rec::temp_dir("frontend_locale");
    std::string target = dir + "/de_DE.UTF-8";
    // The casts are needed because GLib takes an argument vector of non-const strings; the null
    // pointer ends it. localedef writes the compiled locale to the last argument, here a path
    // inside the temporary directory.
    gchar* argv[] = {(gchar*)"localedef", (gchar*)"-i", (gchar*)"de_DE", (gchar*)"-f",
                     (gchar*)"UTF-8", (gchar*)target.c_str(), nullptr};
    gint status = 0;
    // A true result only means that localedef was started. Its exit status is not looked at,
    // because the setlocale call below shows whether a usable locale came out of it.
    if (g_spawn_sync(nullptr, argv, nullptr,
                     GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, nullptr, nullptr, &status, nullptr)) {
      // The C library looks for compiled locales in the directory named by LOCPATH, so the
      // variable has to be set before setlocale is asked again.
      setenv("LOCPATH", dir.c_str(), 1);
      if (setlocale(LC_ALL, "de_DE.UTF-8")) found = "de_DE.UTF-8";
    }
  }
  if (!found) GTEST_SKIP() << "no locale with a decimal comma available";
  char probe[16];
  snprintf(probe, sizeof probe, "%.1f", 0.5);
  ASSERT_STREQ(probe, "0,5") << found;  // the locale really writes a comma
  CampaignSettings s = settings("/opt/kit");
  BaseEntryTexts t = default_texts(s);
  // The value tests both directions at once. Reading "0.5" by the rules of the locale would stop
  // at the point and give 0, and printing by them would give "0,500000".
  t.dz_Wsp = "0.5";
  FrontendState st{};
  enter_base_data(&st, t, s);
  std::string rec = base_data_record(st);
  // Back to the "C" locale before the comparison, since the setting is shared by all tests of the
  // process. The record has been built by then, so the result still comes from the comma locale.
  setlocale(LC_ALL, "C");
  EXPECT_EQ(rec, st.campaign_dir + "\t0.500000\t1.000000\t0.000000\t0.000000\t7.000000\n");
}

TEST(DespikingRequest, RecordKeepsLamellaTextAsTyped) {
  // The three fields are separated by tabs and the line end closes the record; the two numbers are
  // written without decimals, unlike those of the base data.
  EXPECT_EQ(despiking_request_record("0_00", 0, 1), "0_00\t0\t1\n");
  // Takes the way of real entries: "3a" becomes point 3 and "v" component 2 before the record is
  // formed, while blank, slashes and dots in the lamella text pass untouched.
  EXPECT_EQ(despiking_request_record("L 3/../x", point_number("3a"), component_code("v")),
            "L 3/../x\t3\t2\n");
  // An empty lamella leaves its field empty but keeps the tab, so the other two fields stay in
  // their places. The negative point number is written as it is; no range is checked at this
  // stage.
  EXPECT_EQ(despiking_request_record("", -4, 3), "\t-4\t3\n");
}

TEST(CampaignFiles, CreatedReplacedOrReportedWithoutCreatingDirectories) {
  std::string dir = rec::temp_dir("frontend_files");
  FrontendState st{};
  st.campaign_dir = dir;
  int err = 0;
  // The old content is longer than the new one on purpose: if the file were overwritten without
  // being emptied, the rest of the old text would remain and the next comparison would fail.
  ASSERT_EQ(testsupport::write_file(base_data_path(st), "an older and much longer first line\nsecond\n"), true);
  ASSERT_EQ(write_text_file(base_data_path(st), "x\t1.000000\n", &err), 0);
  EXPECT_EQ(testsupport::file_text(dir + "/Grunddaten.txt"), "x\t1.000000\n");  // replaced, not appended
  ASSERT_EQ(write_text_file(despiking_request_path(st), "0_00\t0\t1\n", &err), 0);
  EXPECT_EQ(testsupport::file_text(dir + "/SPIKOdaten.txt"), "0_00\t0\t1\n");

  // Only `dir` exists, and none of the three levels below it. The write must fail with ENOENT, and
  // the last check of this block looks at the topmost missing level, which would be the first to
  // appear if directories were made.
  st.campaign_dir = dir + "/Hellbach/adv/000000_I4";
  err = 0;
  EXPECT_EQ(write_text_file(base_data_path(st), "y\n", &err), -1);
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(rec::target_exists(dir + "/Hellbach"));

  // A component of 10000 characters is longer than file systems accept. ENAMETOOLONG shows that
  // the whole path reached the system; had it been cut to fit a buffer, the error would have been
  // a different one or a wrong file would have been written.
  std::string long_dir = dir + "/" + std::string(10000, 'a');
  st.campaign_dir = long_dir;
  err = 0;
  EXPECT_EQ(write_text_file(base_data_path(st), "z\n", &err), -1);
  EXPECT_EQ(err, ENAMETOOLONG);
}

// Paths with blanks, quotes and shell characters in every place a path goes.
struct Paths {
  // The three arguments that the command builders take, kept together so that a test gets a
  // matching set in one call.
  CampaignSettings set;
  FrontendState st;
  AnalysisTexts t;
};

// The state is filled by hand instead of through enter_base_data, so that every text can be chosen
// freely. Each target differs from the others, so a builder that picks the wrong field is noticed.
Paths awkward_paths() {
  Paths p;
  p.set = settings("/opt/a b/it's \"here\"");
  p.st = FrontendState{};
  p.st.have_base_data = true;
  p.st.campaign_dir = "/m/Hellbach/adv/0 1_$(touch x);y";
  p.st.point_means_path = p.st.campaign_dir + "/Punktmittel";
  p.st.geometry_file = "/m/Hellbach/Geometrie/Hellbachprof4.txt";
  p.t.mittelwerte = "/e/mittel `id`";
  p.t.standardabweichung = "/e/std 'q'";
  p.t.zeitmassstab = "/e/tz *";
  p.t.laengenskale = "/e/ld\nline";
  p.t.schubspannung = "/e/tau |cat";
  p.t.schubspannungortho = "/e/sek &";
  return p;
}

TEST(Commands, ArgumentListsOfEveryProgram) {
  Paths p = awkward_paths();
  const std::string a = p.set.analysis_dir + "/";
  const std::string cd = p.st.campaign_dir;
  struct Case { Command cmd; Argv expected; const char* what; };
  // The shared pattern is program, campaign directory, target, then what the program needs
  // besides. The switches of tscale, shearxyz and their like travel as the words "0" and "1", so
  // both settings are listed.
  const Case cases[] = {
      {processing_command(p.set.tool_dir, "spiko", cd), {a + "spiko", cd}, "despiker"},
      {processing_command(p.set.tool_dir, "hoehe2", cd), {a + "hoehe2", cd}, "heights"},
      {velmean_command(p.set, p.st), {a + "velmean", cd}, "velmean"},
      {pmv_command(p.set, p.st, p.t), {a + "PMV", cd, "/e/mittel `id`"}, "PMV"},
      {turbint_command(p.set, p.st, p.t), {a + "turbint", cd, "/e/std 'q'", cd + "/Punktmittel"},
       "turbint takes the point-means path of the state"},
      {tscale_command(p.set, p.st, p.t, false), {a + "tscale", cd, "/e/tz *", "0"}, "tscale off"},
      {tscale_command(p.set, p.st, p.t, true), {a + "tscale", cd, "/e/tz *", "1"}, "tscale on"},
      {shearxyz_command(p.set, p.st, p.t, false), {a + "shearxyz", cd, "/e/tau |cat", "0"}, "xyz off"},
      {shearxyz_command(p.set, p.st, p.t, true), {a + "shearxyz", cd, "/e/tau |cat", "1"}, "xyz on"},
      {shearxr_command(p.set, p.st, p.t), {a + "shearxr", cd, "/e/sek &"}, "shearxr"},
  };
  for (const Case& c : cases) EXPECT_EQ(argv_of(c.cmd), c.expected) << c.what;
}

// eddysize_command takes the state by pointer because it changes it: the entry for the mean values
// becomes the point-means path. The order of calls therefore matters, and turbint_command is asked
// before and after to show it.
TEST(Commands, LengthScaleMakesEntryThePointMeansPath) {
  Paths p = awkward_paths();
  const std::string a = p.set.analysis_dir + "/";
  EXPECT_EQ(argv_of(turbint_command(p.set, p.st, p.t))[3], p.st.campaign_dir + "/Punktmittel");
  // Unlike the other analyses this one gets no campaign directory; its words are the mean-value
  // target, the time-scale target and its own target.
  EXPECT_EQ(argv_of(eddysize_command(p.set, &p.st, p.t)),
            (Argv{a + "eddysize", "/e/mittel `id`", "/e/tz *", "/e/ld\nline"}));
  EXPECT_EQ(p.st.point_means_path, "/e/mittel `id`");
  EXPECT_EQ(argv_of(turbint_command(p.set, p.st, p.t))[3], "/e/mittel `id`");
}

TEST(Commands, ContourExportByAnalysisAndReference) {
  Paths p = awkward_paths();
  const std::string a = p.set.analysis_dir + "/";
  const std::string g = p.st.geometry_file;
  const std::string base = p.st.campaign_dir + "/Grunddaten.txt";
  struct Case { ExportAnalysis an; ExportReference ref; Argv expected; };
  // The first file is the target plus the extension of its analysis, and the bare target follows
  // two words later. The second word from the end is 0 for relative, 1 for absolute and 2 for
  // both. Only the mean values have 0.010000 and a final 1; the other five have 1.000000 and 0.
  const Case cases[] = {
      {EXPORT_MITTELWERTE, REFERENCE_RELATIV,
       {a + "bedgrid", "/e/mittel `id`.pmv", g, "/e/mittel `id`", base, "0.010000", "0", "1"}},
      {EXPORT_STANDARDABWEICHUNG, REFERENCE_ABSOLUT,
       {a + "bedgrid", "/e/std 'q'.std", g, "/e/std 'q'", base, "1.000000", "1", "0"}},
      {EXPORT_ZEITMASSSTAB, REFERENCE_ABSREL,
       {a + "bedgrid", "/e/tz *.tz", g, "/e/tz *", base, "1.000000", "2", "0"}},
      {EXPORT_LAENGENMASSSTAB, REFERENCE_RELATIV,
       {a + "bedgrid", "/e/ld\nline.ld", g, "/e/ld\nline", base, "1.000000", "0", "0"}},
      {EXPORT_SCHUBSPANNUNG, REFERENCE_ABSOLUT,
       {a + "bedgrid", "/e/tau |cat.tau", g, "/e/tau |cat", base, "1.000000", "1", "0"}},
      {EXPORT_SCHUBSPANNUNGORTHO, REFERENCE_ABSREL,
       {a + "bedgrid", "/e/sek &.sek", g, "/e/sek &", base, "1.000000", "2", "0"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(argv_of(bedgrid_command(p.set, p.st, p.t, c.an, c.ref)), c.expected) << c.an;
}

TEST(RunCommand, PassesEachWordUnchangedAndWaits) {
  std::string root = rec::temp_dir("frontend_run");
  // A shell would run the substitution in this name and leave a file PWNED behind. The argument
  // further down does the same with PWNED2, so program path and argument are told apart.
  std::string tools = root + "/tools $(touch PWNED); 'q'";
  ASSERT_EQ(g_mkdir(tools.c_str(), 0755), 0);
  // The log lies beside the tools directory, not in it: the recorder puts this path between single
  // quotes in its script, and the quotes in the directory's name would end them early.
  std::string log = root + "/calls.log";
  rec::make_recorder(tools, "slow", log, "0.3", 3);  // ends late, with a failing status

  Command c = processing_command(tools, "slow", "/m/adv/0 1_$(touch PWNED2);`id` \"x\"");
  std::string error;
  ChildEnd end{};
  // The return value speaks only of the start; how the program ended is in `end`. The two must
  // stay separate so that a caller can report them differently.
  ASSERT_EQ(run_command(c, &end, &error), 0) << error;  // exit status 3 is not a start failure
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 3);
  EXPECT_TRUE(child_failed(end));
  // The log is written after the pause, so it is complete only if run_command waited.
  auto got = rec::calls(log);
  // Asserted because the next line reads element 0, which does not exist if nothing was logged.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (Argv{tools + "/slow", "/m/adv/0 1_$(touch PWNED2);`id` \"x\""}));
  // The files are looked for in the working directory, where a shell started by run_command would
  // have made them, and below also in the root of this test.
  EXPECT_FALSE(rec::target_exists("PWNED"));
  EXPECT_FALSE(rec::target_exists("PWNED2"));
  EXPECT_FALSE(rec::target_exists(root + "/PWNED"));
}

TEST(RunCommand, MissingOrNonExecutableProgramIsAStartFailure) {
  std::string root = rec::temp_dir("frontend_missing");
  std::string error;
  ChildEnd end{};
  // The directory is empty, so the program does not exist and the start itself fails: -1, with a
  // text for the user.
  EXPECT_EQ(run_command(processing_command(root, "spiko", "/x"), &end, &error), -1);
  EXPECT_FALSE(error.empty());

  ASSERT_TRUE(testsupport::write_file(root + "/hoehe", "#!/bin/sh\nexit 0\n"));  // no execute bit
  // Emptied first, so that the text found afterwards must come from this second attempt.
  error.clear();
  EXPECT_EQ(run_command(processing_command(root, "hoehe", "/x"), &end, &error), -1);
  EXPECT_FALSE(error.empty());

  // A program name is never looked up on PATH.
  error.clear();
  // "sh" is found on practically every search path, so a start that consulted PATH would succeed
  // here and the expected -1 would not come.
  Command sh{};
  sh.argc = 2;
  sh.argv[0] = "sh";
  sh.argv[1] = "-c";
  EXPECT_EQ(run_command(sh, &end, &error), -1);
}

}  // namespace
