// A shared object for the tests of the window toolkit start: loading it leaves a marker file
// (path from KAVO_MARKER_FILE), from its constructor and from the module entry point the window
// toolkit calls, so a test can tell whether any program loaded it.
#include <cstdio>
#include <cstdlib>

namespace {

void leave_marker(const char* how) {
  const char* path = getenv("KAVO_MARKER_FILE");
  if (!path || !path[0]) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "loaded (%s)\n", how);
  fclose(f);
}

__attribute__((constructor)) void on_load() { leave_marker("constructor"); }

}  // namespace

extern "C" __attribute__((visibility("default"))) void gtk_module_init(int*, char***) {
  leave_marker("module init");
}
