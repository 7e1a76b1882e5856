// Forked worker pool with results through pipes (see worker_pool.hpp).
#include "mc/worker_pool.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace mc {
namespace {

// Spreads a list of indices over forked children and gathers one text line per index in the
// parent. Children claim list positions from an atomic counter in shared memory, and each sends
// index, tab, result and newline down its own pipe; a line starting with '!' reports a failed
// prepare instead. The parent polls the pipes, reassembles the lines, reaps the children and then
// checks the number of results. A result must not contain a newline, because that ends the record.
bool write_all(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The next position of the index list to take, shared by the workers.
using SharedCounter = std::atomic<long>;
// An atomic built on a lock may keep that lock in private memory, where other processes would not
// see it.
static_assert(SharedCounter::is_always_lock_free, "the shared counter needs lock-free atomics");

// Runs in the child and leaves by _exit, so exit handlers and stdio buffers inherited from the
// parent are not run or flushed a second time.
[[noreturn]] void worker_main(int fd, SharedCounter* next, const std::vector<long>& indices,
                              const WorkerTask& task) {
  std::string err;
  if (!task.prepare(task.ctx, &err)) {
    write_all(fd, "!" + err + "\n");
    _exit(1);
  }
  const long count = static_cast<long>(indices.size());
  // Relaxed order is enough: only the uniqueness of each position matters, and the index list was
  // already copied by fork.
  for (long p; (p = next->fetch_add(1, std::memory_order_relaxed)) < count;) {
    const std::string line = std::to_string(indices[p]) + "\t" + task.work(task.ctx, indices[p]) + "\n";
    if (!write_all(fd, line)) break;
  }
  task.finish(task.ctx);
  close(fd);
  _exit(0);
}

void draw_progress(const char* label, size_t done, size_t total) {
  const int width = 40;
  // Rounds down, so 3 of 8 fills 15 of 40 cells and the bar is full only at the end.
  const int filled = total == 0 ? width : static_cast<int>(width * done / total);
  char bar[width + 1];
  for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
  bar[width] = '\0';
  std::fprintf(stderr, "\r%s [%s] %zu/%zu", label, bar, done, total);
  std::fflush(stderr);
}

}  // namespace

int processor_count() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n >= 1 ? static_cast<int>(n) : 1;
}

bool run_workers(int jobs, const std::vector<long>& indices, const WorkerTask& task,
                 const char* label, std::map<long, std::string>* lines, std::string* err) {
  lines->clear();
  if (indices.empty()) return true;
  if (jobs < 1) jobs = 1;
  if (static_cast<size_t>(jobs) > indices.size()) jobs = static_cast<int>(indices.size());
  // Text still buffered at the fork would be copied into every child and could appear twice.
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<int> fds;
  std::vector<pid_t> pids;
  std::vector<std::string> pending(static_cast<size_t>(jobs));
  // With a private mapping each child would count alone and work through the whole list.
  void* shared = mmap(nullptr, sizeof(SharedCounter), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    *err = std::string("mmap: ") + std::strerror(errno);
    return false;
  }
  SharedCounter* next = new (shared) SharedCounter(0);
  for (int w = 0; w < jobs; ++w) {
    int p[2];
    if (pipe(p) != 0) {
      *err = std::string("pipe: ") + std::strerror(errno);
      munmap(shared, sizeof(SharedCounter));
      return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
      *err = std::string("fork: ") + std::strerror(errno);
      munmap(shared, sizeof(SharedCounter));
      return false;
    }
    if (pid == 0) {
      close(p[0]);
      for (int fd : fds) close(fd);
      worker_main(p[1], next, indices, task);
    }
    // While the parent held this write end, the pipe would never report end of file and the loop
    // below would not finish.
    close(p[1]);
    fds.push_back(p[0]);
    pids.push_back(pid);
  }
  const bool bar = isatty(2) != 0;
  size_t done = 0;
  std::string failure;
  int open_count = jobs;
  std::vector<pollfd> pfds(static_cast<size_t>(jobs));
  while (open_count > 0) {
    for (int w = 0; w < jobs; ++w) {
      pfds[static_cast<size_t>(w)].fd = fds[static_cast<size_t>(w)];
      pfds[static_cast<size_t>(w)].events = POLLIN;
      pfds[static_cast<size_t>(w)].revents = 0;
    }
    if (poll(pfds.data(), pfds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      failure = std::string("poll: ") + std::strerror(errno);
      break;
    }
    for (int w = 0; w < jobs; ++w) {
      pollfd& pf = pfds[static_cast<size_t>(w)];
      // poll skips the -1 of a finished worker. A hang-up must still lead to read, which returns
      // remaining data first and then 0.
      if (pf.fd < 0 || (pf.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buf[65536];
      const ssize_t n = read(pf.fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[static_cast<size_t>(w)]);
        fds[static_cast<size_t>(w)] = -1;
        --open_count;
        continue;
      }
      std::string& acc = pending[static_cast<size_t>(w)];
      // A read can stop in the middle of a line, so the rest waits here, separately for each
      // worker.
      acc.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = acc.find('\n')) != std::string::npos) {
        const std::string line = acc.substr(0, nl);
        acc.erase(0, nl + 1);
        if (!line.empty() && line[0] == '!') {
          if (failure.empty()) failure = line.substr(1);
          continue;
        }
        const size_t tab = line.find('\t');
        const long index = std::strtol(line.c_str(), nullptr, 10);
        (*lines)[index] = tab == std::string::npos ? "" : line.substr(tab + 1);
        ++done;
        if (bar) draw_progress(label, done, indices.size());
      }
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (failure.empty() && WIFSIGNALED(status))
      failure = "a worker ended with signal " + std::to_string(WTERMSIG(status));
  }
  next->~SharedCounter();
  munmap(shared, sizeof(SharedCounter));
  if (bar) std::fprintf(stderr, "\n");
  // Indices must be distinct: {4, 4} would fill one map entry and fail here.
  if (failure.empty() && lines->size() != indices.size())
    failure = "the workers returned " + std::to_string(lines->size()) + " of " +
              std::to_string(indices.size()) + " results";
  if (!failure.empty()) {
    *err = failure;
    return false;
  }
  return true;
}

}  // namespace mc
