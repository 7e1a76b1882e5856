// Frame of the whole-model runs of the fuzz targets and kavo-mc: a private run directory, the
// end-of-run handler that jumps back instead of leaving the process, and the run of a body on a
// fresh or a kept model state.
#include "run_harness.hpp"

#include <setjmp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "model/state.hpp"

namespace fuzzrun {
namespace {

sigjmp_buf g_jump;
std::string g_dir;
std::string g_home;

void on_end_of_run(int /*status*/) { siglongjmp(g_jump, 1); }

void remove_run_dir() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

}  // namespace

void harness_init(const char* name) {
  std::string tmpl = std::string("/tmp/") + name + "_XXXXXX";
  char* d = mkdtemp(tmpl.data());
  if (d == nullptr) std::abort();
  g_dir = d;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) std::abort();
  g_home = cwd;
  std::atexit(remove_run_dir);
  std::fprintf(stderr, "%s: model runs in %s\n", name, g_dir.c_str());
  // The model's screen messages (fatal input errors) are not wanted in the fuzzer's log.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  kavo::set_end_run_handler(on_end_of_run);
  kavo::set_warnings_enabled(false);  // thousands of runs would fill the log with them
}

const std::string& run_dir() { return g_dir; }

void put_file(const std::string& name, const std::string& text) {
  const std::string path = g_dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void harness_run(void (*body)()) {
  if (chdir(g_dir.c_str()) != 0) std::abort();
  kavo::close_all_units();
  kavo::reset_state();
  if (sigsetjmp(g_jump, 0) == 0) body();
  kavo::close_all_units();
  if (chdir(g_home.c_str()) != 0) std::abort();
}

void harness_run_on_kept_state(void (*body)()) {
  if (chdir(g_dir.c_str()) != 0) std::abort();
  kavo::close_all_units();
  std::memset(&kavo::ldevices, 0, sizeof kavo::ldevices);
  if (sigsetjmp(g_jump, 0) == 0) body();
  kavo::close_all_units();
  if (chdir(g_home.c_str()) != 0) std::abort();
}

}  // namespace fuzzrun
