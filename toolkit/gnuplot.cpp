// Writing gnuplot string literals and starting gnuplot (see gnuplot.hpp).
#include "gnuplot.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

std::string gnuplot_literal(std::string_view text) {
  std::string q = "'";
  for (char c : text) {
    q += c;
    if (c == '\'') q += '\'';
  }
  return q + "'";
}

int gnuplot_start(const char* script, const GnuplotStart& how, pid_t* pid) {
  std::string arg = script[0] == '-' ? std::string("./") + script : std::string(script);
  char name[] = "gnuplot";
  char* argv[] = {name, arg.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The streams are opened first, then the folder is changed: a relative path of the error
  // file names a file seen from the caller.
  if (how.null_stdio) {
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  }
  if (how.stderr_file)
    posix_spawn_file_actions_addopen(&fa, 2, how.stderr_file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (how.dir) posix_spawn_file_actions_addchdir_np(&fa, how.dir);
  const int rc = posix_spawnp(pid, "gnuplot", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc;
}

int gnuplot_wait(pid_t pid, int* status) {
  int ws = 0;
  while (waitpid(pid, &ws, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  *status = ws;
  return 0;
}
