// The standard options of every program: --version and --help as the only argument.
#include "program_info.hpp"

#include <cstdio>
#include <cstring>

#include "toolkit_version.hpp"

const char* program_info_version() { return KAVO_TOOLKIT_VERSION; }

void program_info_print_version(const char* name) {
  std::printf("%s (kavo toolkit) %s\n", name, KAVO_TOOLKIT_VERSION);
}

int program_info_option(int argc, char** argv, const char* name, const char* usage) {
  if (argc != 2) return -1;
  if (std::strcmp(argv[1], "--version") == 0) {
    program_info_print_version(name);
  } else if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usage, stdout);
  } else {
    return -1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
