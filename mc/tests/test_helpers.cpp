// Helpers of the kavo-mc tests (see test_helpers.hpp).
#include "test_helpers.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace mctest {
namespace {

std::vector<std::string>& made() {
  static std::vector<std::string> dirs;
  return dirs;
}

void remove_made() {
  std::error_code ec;
  for (const std::string& d : made()) std::filesystem::remove_all(d, ec);
}

}  // namespace

std::string temp_dir(const char* tag) {
  std::string t = std::string("/tmp/kavo_mc_test_") + tag + "_XXXXXX";
  if (mkdtemp(t.data()) == nullptr) std::abort();
  if (made().empty()) std::atexit(remove_made);
  made().push_back(t);
  return t;
}

std::string copy_example(const char* tag) {
  const std::string d = temp_dir(tag) + "/run";
  std::filesystem::copy(KAVO_EXAMPLE_DIR, d, std::filesystem::copy_options::recursive);
  return d;
}

int run(const std::vector<std::string>& argv, std::string* err, const std::string& cwd) {
  const std::string errfile = temp_dir("stderr") + "/stderr.txt";
  std::vector<char*> args;
  std::vector<std::string> copy = argv;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return 127;
  int status = 0;
  waitpid(pid, &status, 0);
  if (err != nullptr) *err = read(errfile);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace mctest
