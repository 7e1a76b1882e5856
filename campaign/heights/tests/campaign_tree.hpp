// Campaign trees for the tests: a fresh directory per test with lamella directories and point
// files written from literal texts, and whole-file reads for byte-for-byte comparison.
#pragma once

#include <string>
#include <vector>

// Creates a fresh directory under $TMPDIR (or /tmp) and returns its path.
std::string make_campaign_dir(const char* tag);

// Writes `content` to campaign + "/" + relative, creating the directories on the way.
void put_file(const std::string& campaign, const std::string& relative, const std::string& content);

// Whole content of a file; `exists` false when it cannot be read.
std::string file_text(const std::string& path, bool* exists = nullptr);

// Names of the entries of a directory, sorted.
std::vector<std::string> dir_entries(const std::string& dir);

// Removes a tree.
void remove_tree(const std::string& path);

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
int run_unprivileged(const std::string& tree, int (*body)(void* ctx), void* ctx);
