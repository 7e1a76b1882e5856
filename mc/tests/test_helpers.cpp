// Helpers of the kavo-mc tests (see test_helpers.hpp).
#include "test_helpers.hpp"

#include <filesystem>

#include "testing/child_run.hpp"
#include "testing/temp_dir.hpp"

namespace mctest {

// Thin wrappers over the shared test support give each test its own tagged scratch folder, a
// private copy of the example, and a child run reduced to an exit status.
std::string temp_dir(const char* tag) {
  return testsupport::program_temp_dir((std::string("kavo_mc_test_") + tag + "_").c_str());
}

std::string copy_example(const char* tag) {
  const std::string d = temp_dir(tag) + "/run";
  std::filesystem::copy(KAVO_EXAMPLE_DIR, d, std::filesystem::copy_options::recursive);
  return d;
}

int run(const std::vector<std::string>& argv, std::string* err, const std::string& cwd) {
  testsupport::ChildRun how;
  how.argv = argv;
  how.dir = cwd;
  const testsupport::ChildResult r = testsupport::run_child(how);
  // A child that never started reports 127 and leaves err untouched.
  if (!r.started) return 127;
  if (err != nullptr) *err = r.err;
  return r.status;
}

}  // namespace mctest
