// The standard output is read without blocking whenever the main loop finds it readable. The
// end is taken from the child watch: when the child has been reaped, whatever it wrote is
// already in the pipe, so the pipe is read to its end at once and the run ends, even when a
// process the child started still holds the writing end of the pipe open.
#include "child_run.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

struct ChildRun {
  int pid;
  int out_fd;
  int error_fd;
  guint out_source;
  guint child_source;
  guint kill_source;
  bool ended;
  bool child_gone;
  bool cancelled;
  std::string pending;  // output after the last complete line
  ChildLineFunc on_line;
  ChildEndFunc on_end;
  void* data;
};

namespace {

// Passes on the complete lines of run->pending.
void pass_lines(ChildRun* run) {
  size_t pos = 0;
  for (;;) {
    size_t nl = run->pending.find('\n', pos);
    if (nl == std::string::npos) break;
    run->on_line(run->pending.substr(pos, nl - pos), run->data);
    pos = nl + 1;
  }
  run->pending.erase(0, pos);
}

// Reads what the pipe holds now. Returns false at the end of the output or on a read error.
bool read_available(ChildRun* run) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(run->out_fd, buf, sizeof buf);
    if (n > 0) {
      run->pending.append(buf, static_cast<size_t>(n));
      pass_lines(run);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

void stop_reading(ChildRun* run) {
  if (run->out_source) g_source_remove(run->out_source);
  run->out_source = 0;
  if (run->out_fd >= 0) close(run->out_fd);
  run->out_fd = -1;
}

gboolean on_output(gint, GIOCondition, gpointer data) {
  ChildRun* run = static_cast<ChildRun*>(data);
  if (read_available(run)) return G_SOURCE_CONTINUE;
  run->out_source = 0;  // removed by returning G_SOURCE_REMOVE, not by stop_reading
  stop_reading(run);
  return G_SOURCE_REMOVE;
}

void on_child_end(GPid, gint wait_status, gpointer data) {
  ChildRun* run = static_cast<ChildRun*>(data);
  run->child_source = 0;
  run->child_gone = true;
  if (run->out_fd >= 0) read_available(run);
  stop_reading(run);
  if (!run->pending.empty()) {
    std::string last;
    last.swap(run->pending);
    run->on_line(last, run->data);
  }
  ChildEnd end = child_end(wait_status, run->error_fd);
  run->error_fd = -1;
  g_spawn_close_pid(run->pid);
  if (run->kill_source) g_source_remove(run->kill_source);
  run->kill_source = 0;
  run->ended = true;
  run->on_end(end, run->data);
}

}  // namespace

ChildRun* child_run_start(const Command& cmd, ChildLineFunc on_line, ChildEndFunc on_end,
                          void* data, std::string* error) {
  int pid = 0, out_fd = -1, error_fd = -1;
  if (start_command(cmd, &pid, &out_fd, &error_fd, error) != 0) return nullptr;
  int flags = fcntl(out_fd, F_GETFL);
  if (flags >= 0) fcntl(out_fd, F_SETFL, flags | O_NONBLOCK);
  ChildRun* run = new ChildRun{};
  run->pid = pid;
  run->out_fd = out_fd;
  run->error_fd = error_fd;
  run->on_line = on_line;
  run->on_end = on_end;
  run->data = data;
  run->out_source = g_unix_fd_add(out_fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_output, run);
  run->child_source = g_child_watch_add(pid, on_child_end, run);
  return run;
}

namespace {

gboolean on_grace_end(gpointer data) {
  ChildRun* run = static_cast<ChildRun*>(data);
  run->kill_source = 0;
  // The child watch has not run yet, so the process id still names the child (a zombie at
  // worst), never another process.
  if (!run->child_gone) kill(run->pid, SIGKILL);
  return G_SOURCE_REMOVE;
}

}  // namespace

void child_run_cancel(ChildRun* run, unsigned grace_ms) {
  if (!run || run->child_gone || run->cancelled) return;
  run->cancelled = true;
  kill(run->pid, SIGTERM);
  run->kill_source = g_timeout_add(grace_ms, on_grace_end, run);
}

int child_run_pid(const ChildRun* run) { return run->pid; }

bool child_run_ended(const ChildRun* run) { return run->ended; }

void child_run_free(ChildRun* run) {
  if (!run) return;
  stop_reading(run);
  if (run->child_source) g_source_remove(run->child_source);
  if (run->kill_source) g_source_remove(run->kill_source);
  if (run->error_fd >= 0) close(run->error_fd);
  delete run;
}
