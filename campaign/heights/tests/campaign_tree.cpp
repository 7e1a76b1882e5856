// Campaign trees for the heights tests: fresh directories, literal point and control files, the
// two chains' campaigns with the exact .mp files and prompts a run must give, and a run of a
// test body as an unprivileged user (so that permission faults are real ones).
#include "campaign_tree.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string make_campaign_dir(const char* tag) {
  const char* tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/" + tag + ".XXXXXX";
  char* made = mkdtemp(tmpl.data());
  if (!made) {
    perror("mkdtemp");
    abort();
  }
  return tmpl;
}

void put_file(const std::string& campaign, const std::string& relative, const std::string& content) {
  fs::path p = fs::path(campaign) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) {
    fprintf(stderr, "cannot write %s\n", p.c_str());
    abort();
  }
}

std::string file_text(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  if (exists) *exists = static_cast<bool>(in);
  if (!in) return std::string();
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> dir_entries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

std::string control_file(const std::string& line26, int lines) {
  std::string text;
  for (int i = 1; i <= lines; i++) {
    if (i == 26)
      text += line26;
    else
      text += "control line " + std::to_string(i);
    text += "\n";
  }
  return text;
}

// Expected numbers: every value is written with "%f" after a round trip through single
// precision. The inexact ones were worked out by rounding to the nearest float by hand and
// checked with Python's struct module ('f' packing): 123.456 -> 123.456001, 1234.56 ->
// 1234.560059, 0.1205 -> 0.120500, 12.05 -> 12.050000, 1.1 -> 1.100000, -0.1 -> -0.100000.
CampaignCase build_split_campaign(const std::string& c) {
  CampaignCase cc;
  // 0_00 point 1: height 12.5 from line 26; header line and unterminated last line passed over.
  put_file(c, "0_00/1.ctl", control_file("1 25.0 Hz 12.5 cm"));
  put_file(c, "0_00/1.vel",
           "Time(s) Sample Status Vx Vy Vz\n"
           "0.02\t1\t0\t12.5\t-3.25\t0.5\n"
           "0.06\t2\t0\t12.75\t-3.0\t0.25\n"
           "123.456\t3\t0\t1.1\t-0.1\t0\n"
           "0.14\t4\t0\t1\t2\t3");
  cc.mp.push_back({"0_00/1.mp",
                   "0.020000\t0.000000\t12.500000\t12.500000\t-3.250000\t0.500000\n"
                   "0.060000\t0.000000\t12.500000\t12.750000\t-3.000000\t0.250000\n"
                   "123.456001\t0.000000\t12.500000\t1.100000\t-0.100000\t0.000000\n"});
  // Point 2: line 26 holds one field, so the difference to point 1 is asked: 12.5 + 5.
  put_file(c, "0_00/2.ctl", control_file("1"));
  put_file(c, "0_00/2.vel",
           "Mehr als 10 % interpoliert\n"
           "0.02\t0\t0\t5\t6\t7\n"
           "0.06\t0\t0\t-5\t-6\t-7\n");
  cc.asks.push_back({"Fuer Messpunkt 0_00  2.Pkt. wird die Differenz zu vorigem Pkt. "
                     "(12.500000 cm ueber Sohle) benoetigt:\n",
                     false, "5"});
  cc.mp.push_back({"0_00/2.mp",
                   "0.020000\t0.000000\t17.500000\t5.000000\t6.000000\t7.000000\n"
                   "0.060000\t0.000000\t17.500000\t-5.000000\t-6.000000\t-7.000000\n"});
  // Point 3 has a control file but no velocity file: no point. Point 4: line 26 scans to no
  // field, so the difference is asked: 17.5 - 2.5.
  put_file(c, "0_00/3.ctl", control_file("1 25.0 Hz 99 cm"));
  put_file(c, "0_00/4.ctl", control_file("x y"));
  put_file(c, "0_00/4.vel", "\n0.1\t0\t0\t1\t1\t1\n");
  cc.asks.push_back({"Fuer Messpunkt 0_00  4.Pkt. wird die Differenz zu vorigem Pkt. "
                     "(17.500000 cm ueber Sohle) benoetigt:\n",
                     false, "-2.5"});
  cc.mp.push_back({"0_00/4.mp", "0.100000\t0.000000\t15.000000\t1.000000\t1.000000\t1.000000\n"});

  // 3_17 point 1: no control file, asked as the first point of the lamella; the velocity file
  // was emptied by the despiker.
  put_file(c, "3_17/1.vel", "\nZu viele grosse Luecken => Geloescht!\n");
  cc.asks.push_back(
      {"Fuer Messpunkt 3_17  1.Pkt. muss die Hoehe ueber der Sohle angegeben werden:\n", true,
       "20.25"});
  cc.mp.push_back({"3_17/1.mp", ""});
  // Point 2: control file of 10 lines (no line 26): asked, 20.25 - 4.5.
  put_file(c, "3_17/2.ctl", control_file("", 10));
  put_file(c, "3_17/2.vel", "0.02 0 0 1 2 3\n");
  cc.asks.push_back({"Fuer Messpunkt 3_17  2.Pkt. wird die Differenz zu vorigem Pkt. "
                     "(20.250000 cm ueber Sohle) benoetigt:\n",
                     false, "-4.5"});
  cc.mp.push_back({"3_17/2.mp", "0.020000\t0.317000\t15.750000\t1.000000\t2.000000\t3.000000\n"});

  // 12_05 point 1: line 26 with three fields gives no height; asked as the first point.
  put_file(c, "12_05/1.ctl", control_file("2 50.0 Hz"));
  put_file(c, "12_05/1.vel", "1234.56\t0\t0\t0.5\t0.25\t0.125\n");
  cc.asks.push_back(
      {"Fuer Messpunkt 12_05  1.Pkt. muss die Hoehe ueber der Sohle angegeben werden:\n", true,
       "6.25"});
  cc.mp.push_back(
      {"12_05/1.mp", "1234.560059\t0.120500\t6.250000\t0.500000\t0.250000\t0.125000\n"});
  put_file(c, "12_05/3.ctl", control_file("2 50.0 Hz 7.75 cm"));
  put_file(c, "12_05/3.vel", "0.02\t0\t0\t1\t1\t1\n");
  cc.mp.push_back({"12_05/3.mp", "0.020000\t0.120500\t7.750000\t1.000000\t1.000000\t1.000000\n"});

  // 25_00: the last lamella walked.
  put_file(c, "25_00/1.ctl", control_file("3 25 Hz 30 cm"));
  put_file(c, "25_00/1.vel", "0.02\t0\t0\t1\t2\t3\n");
  cc.mp.push_back({"25_00/1.mp", "0.020000\t0.250000\t30.000000\t1.000000\t2.000000\t3.000000\n"});
  return cc;
}

CampaignCase build_probe_campaign(const std::string& c) {
  CampaignCase cc;
  // 0_00 point 1: empty first line as the despiker writes it, unterminated last line.
  put_file(c, "0_00/1_Probe_1_(A820).vel",
           "\n12.5\t-3.25\t0.5\t90\t91\t92\n1.1\t2.2\t3.3\t80\t81\t82\n4\t5\t6\t70\t71\t72");
  cc.asks.push_back(
      {"Fuer Messpunkt 0_00  1.Pkt. muss die Hoehe ueber der Sohle angegeben werden:\n", true,
       "10"});
  cc.mp.push_back({"0_00/1.mp",
                   "0.020000\t0.000000\t10.000000\t12.500000\t-3.250000\t0.500000\n"
                   "0.060000\t0.000000\t10.000000\t1.100000\t2.200000\t3.300000\n"});
  // Point 2: marker line of the review despiker; time restarts at 0.02 in every file. A file of
  // the other chain beside it is not read.
  put_file(c, "0_00/2_Probe_1_(A820).vel", "Mehr als 10 % Fehler\n1\t2\t3\t99\t99\t99\n");
  put_file(c, "0_00/3.vel", "0.02\t0\t0\t1\t1\t1\n");
  cc.asks.push_back({"Fuer Messpunkt 0_00  2.Pkt. wird die Differenz zu vorigem Pkt. "
                     "(10.000000 cm ueber Sohle) benoetigt:\n",
                     false, "2.5"});
  cc.mp.push_back({"0_00/2.mp", "0.020000\t0.000000\t12.500000\t1.000000\t2.000000\t3.000000\n"});
  // 3_17: the first point's entry replaces the height carried from 0_00.
  put_file(c, "3_17/1_Probe_1_(A820).vel", "\n7\t8\t9\t1\t1\t1\n");
  cc.asks.push_back(
      {"Fuer Messpunkt 3_17  1.Pkt. muss die Hoehe ueber der Sohle angegeben werden:\n", true,
       "8"});
  cc.mp.push_back({"3_17/1.mp", "0.020000\t3.170000\t8.000000\t7.000000\t8.000000\t9.000000\n"});
  // 12_05: an empty probe file still asks and gives an empty ".mp".
  put_file(c, "12_05/1_Probe_1_(A820).vel", "");
  cc.asks.push_back(
      {"Fuer Messpunkt 12_05  1.Pkt. muss die Hoehe ueber der Sohle angegeben werden:\n", true,
       "1"});
  cc.mp.push_back({"12_05/1.mp", ""});
  put_file(c, "12_05/2_Probe_1_(A820).vel", "0.5\t0.25\t0.125\t1\t1\t1\n");
  cc.asks.push_back({"Fuer Messpunkt 12_05  2.Pkt. wird die Differenz zu vorigem Pkt. "
                     "(1.000000 cm ueber Sohle) benoetigt:\n",
                     false, "0.5"});
  cc.mp.push_back(
      {"12_05/2.mp", "0.020000\t12.050000\t1.500000\t0.500000\t0.250000\t0.125000\n"});
  put_file(c, "25_00/1_Probe_1_(A820).vel", "1\t1\t1\t1\t1\t1\n");
  cc.asks.push_back(
      {"Fuer Messpunkt 25_00  1.Pkt. muss die Hoehe ueber der Sohle angegeben werden:\n", true,
       "30"});
  cc.mp.push_back(
      {"25_00/1.mp", "0.020000\t25.000000\t30.000000\t1.000000\t1.000000\t1.000000\n"});
  return cc;
}

#include <sys/stat.h>
#include <sys/wait.h>

int run_unprivileged(const std::string& tree, int (*body)(void* ctx), void* ctx) {
  chmod(tree.c_str(), 0777);
  for (const auto& e : fs::recursive_directory_iterator(tree))
    if (e.is_directory()) chmod(e.path().c_str(), 0777);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    int status = body(ctx);
    fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
