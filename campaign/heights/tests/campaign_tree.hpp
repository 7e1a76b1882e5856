// Campaign trees for the tests: a fresh directory per test with lamella directories and point
// files written from literal texts.  Whole-file reads and the removal of a tree are those of the
// shared test support.
#pragma once

#include <string>
#include <vector>

#include "testing/file_text.hpp"
#include "testing/temp_dir.hpp"

using testsupport::file_text;
using testsupport::remove_tree;

// Creates a fresh directory "<tag>.XXXXXX" under $TMPDIR (or /tmp) and returns its path.
std::string make_campaign_dir(const char* tag);

// Writes `content` to campaign + "/" + relative, creating the directories on the way.
void put_file(const std::string& campaign, const std::string& relative, const std::string& content);

// Names of the entries of a directory, sorted.
std::vector<std::string> dir_entries(const std::string& dir);

// A control file of `lines` lines whose line 26 (if present) is `line26`.
std::string control_file(const std::string& line26, int lines = 28);

// A campaign of one chain with everything a run must produce: the ".mp" files (path relative to
// the campaign, exact content), and the heights asked in order (prompt text, first point of its
// lamella or not, the answer typed).
struct ExpectedMp {
  std::string relative;
  std::string content;
};
struct ExpectedAsk {
  std::string prompt;
  bool first;
  std::string answer;
};
struct CampaignCase {
  std::vector<ExpectedMp> mp;
  std::vector<ExpectedAsk> asks;
};

// Velocity and control files (lamellae 0_00, 3_17, 12_05, 25_00) with header, marker and
// unterminated lines; heights from line 26, from prompts, and kept.
CampaignCase build_split_campaign(const std::string& campaign);

// Probe files of the same lamellae; every point asks.
CampaignCase build_probe_campaign(const std::string& campaign);

// Runs `body` in a child process without the privileges of root (as user and group 65534 when
// the tests run as root, so that file permissions apply), with the campaign tree `tree` opened
// to everybody first. Returns the child's exit status, or -1 when it did not exit normally.
// (A forked function, not a program: the shared child run does not serve here.)
int run_unprivileged(const std::string& tree, int (*body)(void* ctx), void* ctx);
