// Start of the window toolkit: the program name as the only argument it sees, the locale from
// the environment with numbers in the "C" form.
#include "window_toolkit.hpp"

#include <gtk/gtk.h>

#include <clocale>

bool start_window_toolkit(int argc, char** argv) {
  // The toolkit would call setlocale(LC_ALL, "") itself inside its init; it is done here instead,
  // so that LC_NUMERIC can be put back to "C" before any number is read or written.
  gtk_disable_setlocale();
  if (!setlocale(LC_ALL, "")) setlocale(LC_ALL, "C");  // unknown locale: stay with "C" throughout
  setlocale(LC_NUMERIC, "C");

  // The vector must outlive the init (the toolkit keeps argv[0] as the program name), and its
  // strings must be writable, as for any argv.
  static char name[256];
  const char* program = argc > 0 && argv && argv[0] && argv[0][0] ? argv[0] : "kavo";
  g_strlcpy(name, program, sizeof name);
  static char* args[2] = {name, nullptr};
  int toolkit_argc = 1;
  char** toolkit_argv = args;
  return gtk_init_check(&toolkit_argc, &toolkit_argv) != FALSE;
}
