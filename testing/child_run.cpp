// Running a program for a test (see child_run.hpp): posix_spawn with three pipes, a poll loop
// that writes the input and drains both outputs, and a deadline after which the child's
// process group is killed.
#include "testing/child_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace testsupport {
namespace {

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

bool name_is(const char* entry, const std::string& name) {
  return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

// The environment of the child: ours less `unset`, with `env` put in.
std::vector<std::string> child_environment(const ChildRun& how) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    bool drop = false;
    for (const std::string& u : how.unset) drop = drop || name_is(*e, u);
    for (const std::string& s : how.env) {
      const std::string name = s.substr(0, s.find('='));
      drop = drop || name_is(*e, name);
    }
    if (!drop) out.emplace_back(*e);
  }
  for (const std::string& s : how.env) out.push_back(s);
  return out;
}

void close_fd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Appends what can be read now; closes the descriptor at its end.
void drain(int* fd, std::string* into) {
  char buf[65536];
  for (;;) {
    const ssize_t n = read(*fd, buf, sizeof buf);
    if (n > 0) {
      into->append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    close_fd(fd);
    return;
  }
}

void record_status(int st, ChildResult* r) {
  if (WIFEXITED(st)) {
    r->exit_code = WEXITSTATUS(st);
    r->status = r->exit_code;
  } else if (WIFSIGNALED(st)) {
    r->signal = WTERMSIG(st);
    r->status = 128 + r->signal;
  }
}

}  // namespace

ChildResult run_child(const ChildRun& how) {
  ChildResult r;
  if (how.argv.empty()) {
    r.err = "no program given";
    return r;
  }
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if ((how.feed_input && pipe2(in_pipe, O_CLOEXEC) != 0) || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    r.err = std::string("pipe: ") + std::strerror(errno);
    for (int* fd : {&in_pipe[0], &in_pipe[1], &out_pipe[0], &out_pipe[1], &err_pipe[0], &err_pipe[1]})
      close_fd(fd);
    return r;
  }

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (how.feed_input)
    posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (how.stdout_file.empty())
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, how.stdout_file.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
  if (!how.dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, how.dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Under a time limit the program gets a process group of its own, so that the kill at the
  // limit also ends what it started; without one it stays in the test's group, which the test
  // runner ends as a whole when the test itself runs out of time.
  if (how.timeout_seconds > 0) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }

  std::vector<std::string> args = how.argv;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = child_environment(how);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const std::string program = how.program.empty() ? how.argv[0] : how.program;
  const int rc = posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close_fd(&in_pipe[0]);
  close_fd(&out_pipe[1]);
  close_fd(&err_pipe[1]);
  if (rc != 0) {
    r.err = "cannot start " + program + ": " + std::strerror(rc);
    close_fd(&in_pipe[1]);
    close_fd(&out_pipe[0]);
    close_fd(&err_pipe[0]);
    return r;
  }
  r.started = true;

  int in_fd = in_pipe[1], out_fd = out_pipe[0], err_fd = err_pipe[0];
  for (int fd : {in_fd, out_fd, err_fd})
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  size_t written = 0;
  if (in_fd >= 0 && how.input.empty()) close_fd(&in_fd);

  // A program that ends without reading all its input must not end the test by SIGPIPE; the
  // child was started with the disposition of the caller.
  struct sigaction ignore_pipe {}, old_pipe {};
  ignore_pipe.sa_handler = SIG_IGN;
  if (in_fd >= 0) sigaction(SIGPIPE, &ignore_pipe, &old_pipe);
  const bool restore_pipe = in_fd >= 0;

  const double deadline = how.timeout_seconds > 0 ? now_seconds() + how.timeout_seconds : 0;
  bool ended = false;
  int st = 0;
  while (!ended) {
    pollfd fds[3];
    nfds_t n = 0;
    if (out_fd >= 0) fds[n++] = pollfd{out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = pollfd{err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = pollfd{in_fd, POLLOUT, 0};
    if (n > 0) {
      poll(fds, n, 20);
    } else {
      const timespec pause{0, 5000000};
      nanosleep(&pause, nullptr);
    }
    if (out_fd >= 0) drain(&out_fd, &r.out);
    if (err_fd >= 0) drain(&err_fd, &r.err);
    if (in_fd >= 0) {
      const ssize_t w = write(in_fd, how.input.data() + written, how.input.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == how.input.size())
        close_fd(&in_fd);
    }
    const pid_t done = waitpid(pid, &st, WNOHANG);
    if (done == pid) {
      ended = true;
    } else if (deadline > 0 && now_seconds() > deadline) {
      kill(-pid, SIGKILL);  // the program's own group (see above)
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      r.timed_out = true;
      ended = true;
    }
  }
  // What the program wrote before it ended is still in the pipes; a descendant that keeps a
  // pipe open is not waited for.
  if (out_fd >= 0) drain(&out_fd, &r.out);
  if (err_fd >= 0) drain(&err_fd, &r.err);
  close_fd(&in_fd);
  close_fd(&out_fd);
  close_fd(&err_fd);
  if (restore_pipe) sigaction(SIGPIPE, &old_pipe, nullptr);
  record_status(st, &r);
  return r;
}

}  // namespace testsupport
