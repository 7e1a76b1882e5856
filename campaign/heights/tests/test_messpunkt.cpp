// The heights walk without windows: lamella numbers, prompts, line 26 of the control file, and
// whole campaigns written byte for byte with the heights answered by a scripted asker.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "campaign_tree.hpp"
#include "messpunkt.hpp"
#include "point_files.hpp"

namespace {

namespace fs = std::filesystem;

// Answers the prompts from a list and records what was asked.
struct ScriptedAsker {
  std::vector<std::string> answers;
  size_t next = 0;
  size_t refuse_at = SIZE_MAX;  // index of the ask that gets no answer (prompt closed)
  std::vector<ExpectedAsk> asked;
};

bool scripted_ask(const char* prompt, bool first, float* z, void* ctx) {
  ScriptedAsker* a = static_cast<ScriptedAsker*>(ctx);
  std::string answer = a->next < a->answers.size() ? a->answers[a->next] : "";
  a->asked.push_back({prompt, first, answer});
  if (a->next++ == a->refuse_at) return false;
  apply_height_entry(answer.c_str(), first, z);
  return true;
}

ScriptedAsker asker_for(const CampaignCase& cc) {
  ScriptedAsker a;
  for (const ExpectedAsk& e : cc.asks) a.answers.push_back(e.answer);
  return a;
}

// Runs the walk with the scripted asker; what the walk reports goes to *messages.
HeightsStatus walk_capturing(const std::string& campaign, HeightsChain chain, ScriptedAsker* a,
                             HeightsWalk* w, std::string* messages) {
  char* text = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&text, &len);
  HeightsStatus s = walk_heights(campaign.c_str(), chain, scripted_ask, a, f, w);
  fclose(f);
  *messages = text;
  free(text);
  return s;
}

// All ".mp" files below the campaign, relative paths; and any other file whose name starts
// with "." (a left-over temporary file).
std::set<std::string> files_below(const std::string& campaign, bool temporaries) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(campaign)) {
    if (!e.is_regular_file()) continue;
    std::string name = e.path().filename();
    bool tmp = name[0] == '.';
    if ((temporaries && tmp) || (!temporaries && e.path().extension() == ".mp"))
      out.insert(fs::relative(e.path(), campaign));
  }
  return out;
}

void expect_campaign_written(const std::string& campaign, const CampaignCase& cc) {
  std::set<std::string> expected_names;
  for (const ExpectedMp& mp : cc.mp) {
    expected_names.insert(mp.relative);
    bool exists = false;
    std::string got = file_text(campaign + "/" + mp.relative, &exists);
    EXPECT_TRUE(exists) << mp.relative;
    EXPECT_EQ(got, mp.content) << mp.relative;
  }
  EXPECT_EQ(files_below(campaign, false), expected_names);
  EXPECT_TRUE(files_below(campaign, true).empty());
}

void expect_asks(const std::vector<ExpectedAsk>& got, const std::vector<ExpectedAsk>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got[i].prompt, want[i].prompt) << "ask " << i;
    EXPECT_EQ(got[i].first, want[i].first) << "ask " << i;
  }
}

std::string printed(float v) {
  char buf[64];
  snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
  return buf;
}

TEST(LamellaNames, DirectoryAndNumberOfBothChains) {
  struct Case {
    int j, k, l;
    const char* dir;
    const char* y_split;  // "0." j k l
    const char* y_probe;  // j "." k l
  } cases[] = {
      {0, 0, 0, "/c/0_00", "0.000000", "0.000000"},
      {0, 2, 5, "/c/0_25", "0.025000", "0.250000"},
      {3, 1, 7, "/c/3_17", "0.317000", "3.170000"},
      {12, 0, 5, "/c/12_05", "0.120500", "12.050000"},  // no leading zero dropped inside k l
      {12, 3, 4, "/c/12_34", "0.123400", "12.340000"},
      {25, 9, 9, "/c/25_99", "0.259900", "25.990000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lamella_directory("/c", c.j, c.k, c.l), c.dir);
    EXPECT_EQ(printed(lamella_number(HEIGHTS_SPLIT_FILES, c.j, c.k, c.l)), c.y_split) << c.dir;
    EXPECT_EQ(printed(lamella_number(HEIGHTS_PROBE_FILE, c.j, c.k, c.l)), c.y_probe) << c.dir;
  }
  EXPECT_EQ(point_file("/c/3_17", 12, "_Probe_1_(A820).vel"), "/c/3_17/12_Probe_1_(A820).vel");
}

TEST(HeightEntry, FirstPointReplacesLaterPointAdds) {
  struct Case {
    const char* text;
    bool first;
    float z0, z;
    const char* why;
  } cases[] = {
      {"5", false, 12.5f, 17.5f, "difference added"},
      {"5", true, 12.5f, 5.0f, "absolute height replaces"},
      {"-4.5", false, 20.25f, 15.75f, "negative difference"},
      {"  7.25cm", true, 0.0f, 7.25f, "leading blanks, trailing unit"},
      {"abc", true, 12.5f, 0.0f, "no number: 0 replaces"},
      {"abc", false, 12.5f, 12.5f, "no number: 0 added"},
      {"", true, 3.0f, 0.0f, "empty entry"},
      {"1,5", true, 0.0f, 1.0f, "comma is no decimal point"},
      {"0.1", false, 0.2f, 0.3f, "single-precision sum (0.2f + 0.1f == 0.3f)"},
  };
  for (const Case& c : cases) {
    float z = c.z0;
    apply_height_entry(c.text, c.first, &z);
    EXPECT_EQ(z, c.z) << c.why;
  }
}

TEST(HeightPrompt, TextsOfFirstAndLaterPoints) {
  EXPECT_EQ(height_prompt(12, 0, 5, 1, true, 99.0f),
            "Fuer Messpunkt 12_05  1.Pkt. muss die Hoehe ueber der Sohle angegeben werden:\n");
  EXPECT_EQ(height_prompt(0, 1, 2, 25, false, 3.3f),
            "Fuer Messpunkt 0_12  25.Pkt. wird die Differenz zu vorigem Pkt. (3.300000 cm ueber "
            "Sohle) benoetigt:\n");
}

TEST(ControlFile, Line26DecidesTheHeight) {
  std::string dir = make_campaign_dir("ctl");
  std::string long_line(10000, 'y');
  struct Case {
    const char* name;
    std::string content;  // "" with missing = true: no file at all
    bool missing;
    ControlHeight want;
    float z;  // z afterwards, starting from 4.0
  } cases[] = {
      {"five fields", control_file("1 25.0 Hz 12.5 cm"), false, CONTROL_HEIGHT_SET, 12.5f},
      {"four fields", control_file("1 25.0 Hz 12.5"), false, CONTROL_HEIGHT_SET, 12.5f},
      {"one field", control_file("7 "), false, CONTROL_HEIGHT_ASK, 4.0f},
      {"three fields", control_file("1 25.0 Hz"), false, CONTROL_HEIGHT_ASK, 4.0f},
      {"two fields", control_file("1 25.0"), false, CONTROL_HEIGHT_ASK, 4.0f},
      {"no field", control_file("x 1 Hz 3 cm"), false, CONTROL_HEIGHT_ASK, 4.0f},
      {"blank line", control_file("   "), false, CONTROL_HEIGHT_ASK, 4.0f},
      {"25 lines", control_file("", 25), false, CONTROL_HEIGHT_ASK, 4.0f},
      {"no control file", "", true, CONTROL_HEIGHT_ASK, 4.0f},
      {"empty file", "", false, CONTROL_HEIGHT_ASK, 4.0f},
      {"26 lines, the last unterminated",
       control_file("", 25) + "1 25.0 Hz 6.5 cm", false, CONTROL_HEIGHT_SET, 6.5f},
      // A long line counts as one line, so line 26 is still the 26th line of the file.
      {"long line 25",
       control_file("", 24) + long_line + "\n" + "2 50 Hz 9 cm\n" + long_line + "\n", false,
       CONTROL_HEIGHT_SET, 9.0f},
      {"long line 26", control_file("3 50 Hz 8.5 cm " + long_line), false, CONTROL_HEIGHT_SET,
       8.5f},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string path = dir + "/" + std::to_string(++i) + ".ctl";
    if (!c.missing) put_file(dir, std::to_string(i) + ".ctl", c.content);
    float z = 4.0f;
    EXPECT_EQ(control_file_height(path.c_str(), &z), c.want) << c.name;
    EXPECT_EQ(z, c.z) << c.name;
  }
  remove_tree(dir);
}

TEST(ControlFile, Line26FieldsAsScanfReadsThem) {
  // Line 26 is read as "%i%f%s%f%s" reads it: the height is the one sscanf gives on the same
  // line, for integers and numbers in every form the conversions take.
  std::string dir = make_campaign_dir("ctlscan");
  const char* const lines[] = {"1 25.0 Hz 12.5 cm", "+1 2.5e1 Hz -1.25E+1 cm", "0x1F 25 Hz 0x1.8p1",
                               "010 .5 Hz 7. cm", "1 25.0\tHz\v3e-2", "1 1e Hz 4 cm",
                               "1 inf Hz nan cm", "1 25 Hz x", "1 25.5.5 Hz 3", "1x 25 Hz 3",
                               "1 25 Hz 3 ", "-0 -0 - -0 -", "1 2 3 4 5"};
  int i = 0;
  for (const char* line : lines) {
    int setting = 0;
    float value = 0.0f, height = 0.0f;
    char w1[64], w2[64];
    const int n = std::sscanf(line, "%i%f%63s%f%63s", &setting, &value, w1, &height, w2);
    // Fewer than four fields (none included) ask, as a line of one field does.
    const ControlHeight want = n >= 4 ? CONTROL_HEIGHT_SET : CONTROL_HEIGHT_ASK;
    std::string name = std::to_string(++i) + ".ctl";
    put_file(dir, name, control_file(line));
    float z = 4.0f;
    EXPECT_EQ(control_file_height((dir + "/" + name).c_str(), &z), want) << "[" << line << "]";
    const float want_z = n >= 4 ? height : 4.0f;
    EXPECT_EQ(std::memcmp(&z, &want_z, sizeof z), 0) << "[" << line << "] " << z;
  }
  remove_tree(dir);
}

TEST(PointLines, FieldsAsScanfReadsThem) {
  // Each input line is read as "%f%i%i%f%f%f" (split files) or "%f%f%f%f%f%f" (probe file)
  // reads it; a line is written when all six fields are read, with the values sscanf gives.
  const char* const lines[] = {"0.02 1 0 30.123456 -1.25 0.000001", "+.5 0x10 010 1e1 -2E-1 3.",
                               "0.02 1 0 1 2", "0.02 1.5 0 1 2 3", "0.02 1 0 inf -nan 1e999",
                               "Zeit Nr Status vx vy vz", "1e 2 3 4 5 6", "0.02 1 0 1 2 3x",
                               "  \t0.02\t1\t0\t1\t2\t3", "0x1p-2 1 2 3 4 5"};
  for (int chain = 0; chain <= 1; ++chain) {
    std::string input, want;
    float time = 0.02f;  // the probe chain's counted time, as the walk counts it
    for (const char* line : lines) {
      input += std::string(line) + "\n";
      float t = 0.0f, vx = 0.0f, vy = 0.0f, vz = 0.0f, c[3];
      int sample, status, n;
      if (chain == 0)
        n = std::sscanf(line, "%f%i%i%f%f%f", &t, &sample, &status, &vx, &vy, &vz);
      else
        n = std::sscanf(line, "%f%f%f%f%f%f", &vx, &vy, &vz, &c[0], &c[1], &c[2]);
      if (n != 6) continue;
      char out[256];
      std::snprintf(out, sizeof out, "%f\t%f\t%f\t%f\t%f\t%f\n",
                    chain == 0 ? double(t) : double(time), 0.5, 1.5, double(vx), double(vy),
                    double(vz));
      want += out;
      time = static_cast<float>(static_cast<double>(time) + 0.04);
    }
    FILE* in = tmpfile();
    FILE* out = tmpfile();
    ASSERT_TRUE(in && out);
    std::fputs(input.c_str(), in);
    std::rewind(in);
    bool read_error = true;
    copy_point_lines(chain == 0 ? HEIGHTS_SPLIT_FILES : HEIGHTS_PROBE_FILE, in, out, 0.5f, 1.5f,
                     &read_error);
    EXPECT_FALSE(read_error);
    std::rewind(out);
    std::string got;
    char buf[512];
    while (std::fgets(buf, sizeof buf, out)) got += buf;
    std::fclose(in);
    std::fclose(out);
    EXPECT_EQ(got, want) << "chain " << chain;
  }
}

TEST(Walk, SplitFilesCampaignWrittenByteForByte) {
  std::string c = make_campaign_dir("hoehe");
  CampaignCase cc = build_split_campaign(c);
  ScriptedAsker a = asker_for(cc);
  HeightsWalk w;
  std::string msg;
  EXPECT_EQ(walk_capturing(c, HEIGHTS_SPLIT_FILES, &a, &w, &msg), HEIGHTS_OK);
  EXPECT_EQ(msg, "");
  expect_asks(a.asked, cc.asks);
  expect_campaign_written(c, cc);
  EXPECT_EQ(w.points_written, static_cast<int>(cc.mp.size()));
  EXPECT_EQ(w.z, 30.0f);  // height of the last point walked (25_00)
  remove_tree(c);
}

TEST(Walk, ProbeFileCampaignWrittenByteForByte) {
  std::string c = make_campaign_dir("hoehe2");
  CampaignCase cc = build_probe_campaign(c);
  ScriptedAsker a = asker_for(cc);
  HeightsWalk w;
  std::string msg;
  EXPECT_EQ(walk_capturing(c, HEIGHTS_PROBE_FILE, &a, &w, &msg), HEIGHTS_OK);
  EXPECT_EQ(msg, "");
  expect_asks(a.asked, cc.asks);
  expect_campaign_written(c, cc);
  remove_tree(c);
}

TEST(Walk, SplitFilesWithoutPromptAskNothingAndRewriteOldFiles) {
  std::string c = make_campaign_dir("hoehe-noask");
  put_file(c, "5_00/2.ctl", control_file("1 25.0 Hz 3 cm"));
  put_file(c, "5_00/2.vel", "0.5\t0\t0\t1\t1\t1\n");
  put_file(c, "5_00/2.mp", "stale content of an earlier run\nsecond stale line\n");
  ScriptedAsker a;
  HeightsWalk w;
  std::string msg;
  EXPECT_EQ(walk_capturing(c, HEIGHTS_SPLIT_FILES, &a, &w, &msg), HEIGHTS_OK);
  EXPECT_EQ(msg, "");
  EXPECT_TRUE(a.asked.empty());
  EXPECT_EQ(file_text(c + "/5_00/2.mp"), "0.500000\t0.500000\t3.000000\t1.000000\t1.000000\t1.000000\n");
  remove_tree(c);
}

// A line 26 that stops before the height field (two or three fields, or none) gives no height:
// the point is asked like a point whose line 26 holds one field, absolute for the first point of
// a lamella, a difference for later points. Keeping the height of the previous point would write
// a wrong height into every line of the point.
TEST(Walk, ShortLine26IsAskedLikeAOneFieldLine) {
  struct Point {
    const char* lamella_point;  // "j_kl/m"
    const char* line26;
    const char* answer;   // typed at the prompt, nullptr when the control file gives the height
    bool first;           // asked as the first point of its lamella
    const char* z;        // height written into the ".mp"
  } points[] = {
      {"0_00/1", "1 25.0 Hz 10 cm", nullptr, false, "10.000000"},
      {"0_00/2", "1 25.0 Hz", "2.5", false, "12.500000"},  // three fields: difference
      {"0_00/3", "1 25.0", "-1", false, "11.500000"},      // two fields: difference
      {"0_00/4", "", "0.25", false, "11.750000"},          // no field
      {"1_00/1", "1 25.0 Hz", "7", true, "7.000000"},      // first of its lamella: absolute
      {"1_00/2", "1 25.0", "1", false, "8.000000"},
  };
  std::string c = make_campaign_dir("short26");
  ScriptedAsker a;
  for (const Point& p : points) {
    put_file(c, std::string(p.lamella_point) + ".ctl", control_file(p.line26));
    put_file(c, std::string(p.lamella_point) + ".vel", "0.5\t0\t0\t1\t2\t3\n");
    if (p.answer) a.answers.push_back(p.answer);
  }
  HeightsWalk w;
  std::string msg;
  ASSERT_EQ(walk_capturing(c, HEIGHTS_SPLIT_FILES, &a, &w, &msg), HEIGHTS_OK);
  EXPECT_EQ(msg, "");
  size_t ask = 0;
  for (const Point& p : points) {
    std::string y = p.lamella_point[0] == '0' ? "0.000000" : "0.100000";
    EXPECT_EQ(file_text(c + "/" + p.lamella_point + ".mp"),
              "0.500000\t" + y + "\t" + p.z + "\t1.000000\t2.000000\t3.000000\n")
        << p.lamella_point << " line 26 \"" << p.line26 << "\"";
    if (!p.answer) continue;
    ASSERT_LT(ask, a.asked.size()) << p.lamella_point << " was not asked";
    EXPECT_EQ(a.asked[ask].first, p.first) << p.lamella_point;
    ask++;
  }
  EXPECT_EQ(a.asked.size(), ask);
  remove_tree(c);
}

// A campaign directory that is missing or is no directory ends the walk at once with one line
// naming it; no prompt, nothing written.
TEST(Walk, CampaignThatIsNoDirectoryIsRefused) {
  std::string base = make_campaign_dir("nocampaign");
  put_file(base, "plain", "a file, not a campaign\n");
  put_file(base, "campaign/0_00/1.vel", "0.5\t0\t0\t1\t1\t1\n");
  struct Case {
    std::string campaign;
    const char* reason;
  } cases[] = {
      {base + "/missing", "No such file or directory"},
      {base + "/plain", "Not a directory"},
      {base + "/plain/0_00", "Not a directory"},
      {"", "No such file or directory"},
  };
  for (const Case& k : cases)
    for (HeightsChain chain : {HEIGHTS_SPLIT_FILES, HEIGHTS_PROBE_FILE}) {
      ScriptedAsker a;
      HeightsWalk w;
      std::string msg;
      EXPECT_EQ(walk_capturing(k.campaign, chain, &a, &w, &msg), HEIGHTS_NO_CAMPAIGN) << k.campaign;
      EXPECT_EQ(msg, "Messkampagnenverzeichnis " + k.campaign + " kann nicht geoeffnet werden: " +
                         k.reason + "\n");
      EXPECT_TRUE(a.asked.empty());
    }
  EXPECT_EQ(file_text(base + "/plain"), "a file, not a campaign\n");
  EXPECT_EQ(dir_entries(base + "/campaign/0_00"), std::vector<std::string>{"1.vel"});
  remove_tree(base);
}

// Times of the probe chain are counted in single precision: 0.02 + 0.04 per line, each sum
// formed in double and rounded back to float. Reference values from the same recurrence run in
// Python with struct 'f' rounding.
TEST(Walk, ProbeTimeColumnDriftsInSinglePrecision) {
  std::string c = make_campaign_dir("drift");
  std::string probe = "\n";
  for (int i = 0; i < 10000; i++) probe += "1\t2\t3\t90\t90\t90\n";
  put_file(c, "0_00/1_Probe_1_(A820).vel", probe);
  ScriptedAsker a;
  a.answers = {"4"};
  HeightsWalk w;
  std::string msg;
  ASSERT_EQ(walk_capturing(c, HEIGHTS_PROBE_FILE, &a, &w, &msg), HEIGHTS_OK);
  EXPECT_EQ(msg, "");
  std::vector<std::string> times;
  std::string mp = file_text(c + "/0_00/1.mp");
  for (size_t pos = 0; pos < mp.size();) {
    size_t tab = mp.find('\t', pos), nl = mp.find('\n', pos);
    ASSERT_NE(nl, std::string::npos);
    times.push_back(mp.substr(pos, tab - pos));
    EXPECT_EQ(mp.substr(tab, nl - tab), "\t0.000000\t4.000000\t1.000000\t2.000000\t3.000000");
    pos = nl + 1;
  }
  ASSERT_EQ(times.size(), 10000u);
  struct { size_t line; const char* time; } ref[] = {
      {1, "0.020000"}, {2, "0.060000"}, {3, "0.100000"}, {4, "0.140000"},
      {100, "3.979997"}, {1000, "39.980534"}, {5000, "199.970459"}, {10000, "399.991821"},
  };
  for (const auto& r : ref) EXPECT_EQ(times[r.line - 1], r.time) << "line " << r.line;
  remove_tree(c);
}

TEST(Walk, MpFileThatCannotBeCreatedEndsTheWalk) {
  for (HeightsChain chain : {HEIGHTS_SPLIT_FILES, HEIGHTS_PROBE_FILE}) {
    std::string c = make_campaign_dir("mpfail");
    const char* in = chain == HEIGHTS_SPLIT_FILES ? ".vel" : "_Probe_1_(A820).vel";
    put_file(c, std::string("0_00/1") + in, "1\t0\t0\t1\t1\t1\n");
    put_file(c, "0_00/1.ctl", control_file("1 25 Hz 2 cm"));
    put_file(c, std::string("0_00/2") + in, "1\t0\t0\t1\t1\t1\n");
    put_file(c, "0_00/2.ctl", control_file("1 25 Hz 2 cm"));
    put_file(c, "0_00/2.mp/keep", "");  // a directory where 2.mp belongs
    put_file(c, std::string("0_00/3") + in, "1\t0\t0\t1\t1\t1\n");
    ScriptedAsker a;
    a.answers = {"2", "0", "0"};
    HeightsWalk w;
    std::string msg;
    EXPECT_EQ(walk_capturing(c, chain, &a, &w, &msg), HEIGHTS_MP_FAILED);
    EXPECT_EQ(msg,
              "Datei " + c + "/0_00/2.mp kann nicht angelegt werden: Is a directory\n");
    bool exists = false;
    file_text(c + "/0_00/1.mp", &exists);
    EXPECT_TRUE(exists) << "point 1 was written before the failure";
    file_text(c + "/0_00/3.mp", &exists);
    EXPECT_FALSE(exists) << "the walk ends at the failure";
    EXPECT_TRUE(files_below(c, true).empty());
    remove_tree(c);
  }
}

// The ".mp" file is created before the height is asked, so a point whose ".mp" cannot be created
// ends the walk without a prompt: the user is never asked for a height that cannot be stored.
TEST(Walk, MpPathTakenByADirectoryEndsTheWalkBeforeAsking) {
  struct Case {
    HeightsChain chain;
    const char* input;
    const char* mp1;  // the ".mp" of point 1, written before the failure
  } cases[] = {
      // Point 1 asked for its one-field line 26; point 2 would be asked the same way.
      {HEIGHTS_SPLIT_FILES, ".vel", "1.000000\t0.000000\t6.000000\t1.000000\t1.000000\t1.000000\n"},
      // Every point asked; the line is vx vy vz and three correlations, the time counted.
      {HEIGHTS_PROBE_FILE, "_Probe_1_(A820).vel",
       "0.020000\t0.000000\t6.000000\t1.000000\t0.000000\t0.000000\n"},
  };
  for (const Case& k : cases) {
    std::string c = make_campaign_dir("mpdir");
    put_file(c, std::string("0_00/1") + k.input, "1\t0\t0\t1\t1\t1\n");
    put_file(c, "0_00/1.ctl", control_file("1"));
    put_file(c, std::string("0_00/2") + k.input, "1\t0\t0\t1\t1\t1\n");
    put_file(c, "0_00/2.ctl", control_file("1"));
    put_file(c, "0_00/2.mp/keep", "");
    ScriptedAsker a;
    a.answers = {"6", "1"};
    HeightsWalk w;
    std::string msg;
    EXPECT_EQ(walk_capturing(c, k.chain, &a, &w, &msg), HEIGHTS_MP_FAILED) << k.input;
    EXPECT_EQ(msg, "Datei " + c + "/0_00/2.mp kann nicht angelegt werden: Is a directory\n")
        << k.input;
    EXPECT_EQ(a.asked.size(), 1u) << k.input;  // point 1 only
    EXPECT_EQ(file_text(c + "/0_00/1.mp"), k.mp1) << k.input;
    EXPECT_EQ(dir_entries(c + "/0_00/2.mp"), std::vector<std::string>{"keep"}) << k.input;
    EXPECT_TRUE(files_below(c, true).empty()) << k.input;
    remove_tree(c);
  }
}

TEST(Walk, UnansweredPromptEndsTheWalkAndKeepsFiles) {
  std::string c = make_campaign_dir("abort");
  CampaignCase cc = build_split_campaign(c);
  put_file(c, "3_17/1.mp", "kept from an earlier run\n");
  ScriptedAsker a = asker_for(cc);
  a.refuse_at = 2;  // the prompt of 3_17 point 1 is closed
  HeightsWalk w;
  std::string msg;
  EXPECT_EQ(walk_capturing(c, HEIGHTS_SPLIT_FILES, &a, &w, &msg), HEIGHTS_ABORTED);
  EXPECT_EQ(msg, "Keine Hoehe fuer Messpunkt 3_17  1.Pkt. angegeben, Abbruch; " + c +
                                  "/3_17/1.mp bleibt unveraendert\n");
  EXPECT_EQ(a.asked.size(), 3u);
  for (size_t i = 0; i < 3; i++)  // the three files of lamella 0_00 are complete
    EXPECT_EQ(file_text(c + "/" + cc.mp[i].relative), cc.mp[i].content) << cc.mp[i].relative;
  EXPECT_EQ(file_text(c + "/3_17/1.mp"), "kept from an earlier run\n");
  EXPECT_EQ(files_below(c, false),
            (std::set<std::string>{"0_00/1.mp", "0_00/2.mp", "0_00/4.mp", "3_17/1.mp"}));
  EXPECT_TRUE(files_below(c, true).empty());
  remove_tree(c);
}

// Points of damaged campaigns are passed over or reported; nothing crashes, nothing is cut short.
TEST(Walk, BadInputIsPassedOverOrReported) {
  std::string c = make_campaign_dir("bad");
  std::string binary;
  for (int i = 0; i < 4096; i++) binary.push_back(static_cast<char>((i * 37 + 11) % 256));
  std::string pad(9950, 'x');
  for (const char* ctl : {"0_00/1.ctl", "0_00/2.ctl", "0_00/3.ctl", "0_00/4.ctl"})
    put_file(c, ctl, control_file("1 25 Hz 5 cm"));
  put_file(c, "0_00/1.vel", "");                      // empty: an empty .mp
  put_file(c, "0_00/2.vel", binary);                  // binary: no line scans into six fields
  put_file(c, "0_00/3.vel",                           // long lines
           pad + " 0.1 1 0 4 5 6\n" +                 //   garbage in front: not a data line
           "0.2 1 0 7 8 9" + std::string(10000, ' ') + "\n");  // trailing blanks: one data line
  put_file(c, "0_00/4.vel/x", "");                    // a directory in place of a velocity file
  put_file(c, "1_00", "a file where a lamella directory belongs\n");
  std::string binary_line = "\x01";  // no line feed inside, starts with no number
  for (char ch : binary.substr(0, 300))
    if (ch != '\n') binary_line.push_back(ch);
  put_file(c, "2_00/1.ctl", control_file(binary_line));
  put_file(c, "2_00/1.vel", "0.5\t0\t0\t1\t1\t1\n");
  ScriptedAsker a;
  a.answers = {"8"};
  HeightsWalk w;
  std::string msg;
  EXPECT_EQ(walk_capturing(c, HEIGHTS_SPLIT_FILES, &a, &w, &msg), HEIGHTS_OK);
  EXPECT_EQ(msg, "Datei " + c + "/0_00/4.vel ist keine Datei und wird uebergangen\n");
  EXPECT_EQ(file_text(c + "/0_00/1.mp"), "");
  EXPECT_EQ(file_text(c + "/0_00/2.mp"), "");
  EXPECT_EQ(file_text(c + "/0_00/3.mp"), "0.200000\t0.000000\t5.000000\t7.000000\t8.000000\t9.000000\n");
  // The binary line 26 scans to no field, so the height of 2_00 is asked (the first point of
  // its lamella: absolute).
  EXPECT_EQ(file_text(c + "/2_00/1.mp"), "0.500000\t0.200000\t8.000000\t1.000000\t1.000000\t1.000000\n");
  EXPECT_EQ(files_below(c, false),
            (std::set<std::string>{"0_00/1.mp", "0_00/2.mp", "0_00/3.mp", "2_00/1.mp"}));
  ASSERT_EQ(a.asked.size(), 1u);
  EXPECT_TRUE(a.asked[0].first);
  remove_tree(c);
}

}  // namespace

namespace {

struct PermissionWalk {
  std::string campaign;
  std::string messages;  // file the child writes its messages to
  const char* answer;
};

int walk_split_unprivileged(void* ctx) {
  PermissionWalk* p = static_cast<PermissionWalk*>(ctx);
  FILE* m = fopen(p->messages.c_str(), "w");
  if (!m) return 98;
  ScriptedAsker a;
  a.answers = {p->answer};
  HeightsWalk w;
  int s = walk_heights(p->campaign.c_str(), HEIGHTS_SPLIT_FILES, scripted_ask, &a, m, &w);
  fclose(m);
  return s;
}

// File permissions apply (run without root privileges): an unreadable velocity file is reported
// and passed over, an unreadable control file counts as missing (the height is asked), and a
// point file that may not be written ends the walk like one that cannot be created.
TEST(Walk, UnreadableAndWriteProtectedFiles) {
  std::string c = make_campaign_dir("perm");
  put_file(c, "0_00/1.ctl", control_file("1 25 Hz 9 cm"));
  put_file(c, "0_00/1.vel", "0.5\t0\t0\t1\t1\t1\n");
  put_file(c, "0_00/2.ctl", control_file("1 25 Hz 9 cm"));
  put_file(c, "0_00/2.vel", "0.5\t0\t0\t2\t2\t2\n");
  put_file(c, "0_00/3.ctl", control_file("1 25 Hz 4 cm"));
  put_file(c, "0_00/3.vel", "0.5\t0\t0\t3\t3\t3\n");
  put_file(c, "1_00/1.ctl", control_file("1 25 Hz 4 cm"));
  put_file(c, "1_00/1.vel", "0.5\t0\t0\t3\t3\t3\n");
  put_file(c, "1_00/1.mp", "write-protected\n");
  ASSERT_EQ(chmod((c + "/0_00/1.vel").c_str(), 0), 0);
  ASSERT_EQ(chmod((c + "/0_00/2.ctl").c_str(), 0), 0);
  ASSERT_EQ(chmod((c + "/1_00/1.mp").c_str(), 0444), 0);
  std::string messages = make_campaign_dir("perm-msg");
  chmod(messages.c_str(), 0777);
  PermissionWalk p{c, messages + "/messages", "3"};
  EXPECT_EQ(run_unprivileged(c, walk_split_unprivileged, &p), HEIGHTS_MP_FAILED);
  EXPECT_EQ(file_text(p.messages),
            "Datei " + c + "/0_00/1.vel kann nicht gelesen werden: Permission denied\n"
            "Datei " + c + "/1_00/1.mp kann nicht angelegt werden: Permission denied\n");
  // Point 2 is the first point found in 0_00; its control file cannot be read, so it was asked.
  EXPECT_EQ(file_text(c + "/0_00/2.mp"), "0.500000\t0.000000\t3.000000\t2.000000\t2.000000\t2.000000\n");
  EXPECT_EQ(file_text(c + "/0_00/3.mp"), "0.500000\t0.000000\t4.000000\t3.000000\t3.000000\t3.000000\n");
  EXPECT_EQ(file_text(c + "/1_00/1.mp"), "write-protected\n");
  EXPECT_EQ(files_below(c, false),
            (std::set<std::string>{"0_00/2.mp", "0_00/3.mp", "1_00/1.mp"}));
  EXPECT_TRUE(files_below(c, true).empty());
  remove_tree(c);
  remove_tree(messages);
}

}  // namespace
