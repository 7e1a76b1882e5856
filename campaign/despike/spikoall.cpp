// The campaign run: walk, worker processes, the protocol on standard output, the progress bar
// and the quality table.
//
// Each point is worked on in a process of its own (fork), at most `jobs` at once. A worker
// sends its table rows back through a pipe and ends; a worker that ends without rows (an error
// of the spline ends the process, as in the single-point programs) leaves its point unchanged and
// the point is reported as an error. The table is assembled in walk order, so it does not depend
// on the number of workers or on the order in which they finish.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "spikoall.hpp"

namespace {

static SpikeSeries worker_series;  // 3 MB: kept out of the stack; each worker has its own copy

struct Worker {
  pid_t pid;
  int fd;
  size_t index;
  std::string got;
};

// Lines a worker sends: "S <status>" then one "R <csv row>" per row.
void worker_main(const SpikoallOptions& o, SpikoallKind kind, const SpikoallPoint& p, int fd) {
  // Standard output belongs to the protocol: nothing a worker or gnuplot prints may reach it.
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  std::vector<SpikoallRow> rows;
  int status = spikoall_point(o, kind, p, &worker_series, &rows);
  std::string msg = "S " + std::to_string(status) + "\n";
  for (const auto& r : rows) msg += "R " + spikoall_row_text(p, r) + "\n";
  size_t off = 0;
  while (off < msg.size()) {
    ssize_t w = write(fd, msg.data() + off, msg.size() - off);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) _exit(3);
    off += static_cast<size_t>(w);
  }
  close(fd);
  fflush(stderr);
  _exit(0);
}

struct Progress {
  bool on;
  double start;
  size_t total;
};

double now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void show_progress(const Progress& pr, size_t done) {
  if (!pr.on) return;
  const int width = 30;
  int fill = pr.total ? static_cast<int>(width * done / pr.total) : width;
  char bar[width + 1];
  for (int i = 0; i < width; i++) bar[i] = i < fill ? '#' : '-';
  bar[width] = '\0';
  double t = now() - pr.start;
  double rate = t > 0 ? done / t : 0.0;
  char left[32] = "--:--";
  if (rate > 0) {
    long s = static_cast<long>((pr.total - done) / rate + 0.5);
    snprintf(left, sizeof left, "%02ld:%02ld", s / 60, s % 60);
  }
  fprintf(stderr, "\r[%s] %zu/%zu Punkte  %.1f Punkte/s  noch %s ", bar, done, pr.total, rate, left);
  if (done == pr.total) fputc('\n', stderr);
  fflush(stderr);
}

// Parses what a worker sent into *status and *rows; false when it sent nothing complete.
bool parse_worker(const std::string& got, int* status, std::vector<std::string>* rows) {
  rows->clear();
  if (got.size() < 3 || got[0] != 'S') return false;
  *status = got[2] - '0';
  size_t pos = got.find('\n');
  if (pos == std::string::npos) return false;
  pos++;
  while (pos < got.size()) {
    size_t nl = got.find('\n', pos);
    if (nl == std::string::npos || got.compare(pos, 2, "R ") != 0) return false;
    rows->push_back(got.substr(pos + 2, nl - pos - 2));
    pos = nl + 1;
  }
  return true;
}

int write_table(const std::string& path, const std::vector<std::vector<std::string>>& rows) {
  SpikeReplacement r;
  if (spike_replace_open(path.c_str(), &r) != 0) return -1;
  fprintf(r.f, "%s\n", SPIKOALL_HEADER);
  for (const auto& point : rows)
    for (const auto& row : point) fprintf(r.f, "%s\n", row.c_str());
  return spike_replace_commit(&r);
}

}  // namespace

int spikoall_run(const SpikoallOptions& o) {
  if (spike_check_campaign("spikoall", o.campaign.c_str()) != 0) return 1;
  if (!o.plots.empty()) {
    struct stat st;
    if (stat(o.plots.c_str(), &st) != 0 && mkdir(o.plots.c_str(), 0777) != 0) {
      fprintf(stderr, "spikoall: Plotordner kann nicht angelegt werden: %s\n", o.plots.c_str());
      return 1;
    }
    if (stat(o.plots.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      fprintf(stderr, "spikoall: Plotordner ist kein Verzeichnis: %s\n", o.plots.c_str());
      return 1;
    }
  }
  SpikoallWalk walk;
  int walked = spikoall_walk(o.campaign.c_str(), &walk);
  if (walked < 0) return 1;
  size_t n = walk.points.size();
  printf("points %zu\n", n);
  fflush(stdout);

  Progress pr{!o.quiet && isatty(STDERR_FILENO) != 0, now(), n};
  show_progress(pr, 0);
  std::vector<std::vector<std::string>> rows(n);
  std::vector<Worker> running;
  size_t next = 0, done = 0;
  int exit_status = walked == 0 ? 0 : 1;  // an unreadable lamella: its points are not done
  while (done < n) {
    while (running.size() < static_cast<size_t>(o.jobs) && next < n) {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) {
        fprintf(stderr, "spikoall: kein Prozess fuer weitere Punkte: %s\n", strerror(errno));
        if (running.empty()) return 1;
        break;
      }
      fflush(nullptr);
      pid_t pid = fork();
      if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        fprintf(stderr, "spikoall: kein Prozess fuer weitere Punkte: %s\n", strerror(errno));
        if (running.empty()) return 1;
        break;
      }
      if (pid == 0) {
        close(fds[0]);
        for (const Worker& w : running) close(w.fd);
        worker_main(o, walk.kind, walk.points[next], fds[1]);
      }
      close(fds[1]);
      running.push_back({pid, fds[0], next, ""});
      next++;
    }
    std::vector<struct pollfd> pfd(running.size());
    for (size_t k = 0; k < running.size(); k++) pfd[k] = {running[k].fd, POLLIN, 0};
    if (poll(pfd.data(), pfd.size(), -1) < 0) {
      if (errno == EINTR) continue;
      fprintf(stderr, "spikoall: %s\n", strerror(errno));
      return 1;
    }
    for (size_t k = running.size(); k-- > 0;) {
      if (!pfd[k].revents) continue;
      Worker& w = running[k];
      char buf[4096];
      ssize_t got = read(w.fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        w.got.append(buf, static_cast<size_t>(got));
        continue;
      }
      // End of the pipe: the worker is ending.
      close(w.fd);
      int wstatus = 0;
      while (waitpid(w.pid, &wstatus, 0) < 0 && errno == EINTR) {
      }
      const SpikoallPoint& p = walk.points[w.index];
      int status = SPIKOALL_FAILED;
      std::vector<std::string> got_rows;
      if (parse_worker(w.got, &status, &got_rows) && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) {
        rows[w.index] = got_rows;
      } else {
        std::string path = o.campaign + "/" + p.lamella + "/" + std::to_string(p.point) +
                           (walk.kind == SPIKOALL_PROBE ? "_Probe_1_(A820).vel" : ".vel");
        if (WIFEXITED(wstatus))
          fprintf(stderr, "spikoall: Punkt abgebrochen (Status %d), nichts geaendert: %s\n",
                  WEXITSTATUS(wstatus), path.c_str());
        else
          fprintf(stderr, "spikoall: Punkt abgebrochen (Signal %d), nichts geaendert: %s\n",
                  WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0, path.c_str());
        status = SPIKOALL_FAILED;
        for (const auto& r : spikoall_error_rows(o)) rows[w.index].push_back(spikoall_row_text(p, r));
      }
      if (status != SPIKOALL_WORKED) exit_status = 1;
      done++;
      printf("done %zu/%zu %s %d\n", done, n, p.lamella.c_str(), p.point);
      fflush(stdout);
      show_progress(pr, done);
      running.erase(running.begin() + static_cast<long>(k));
    }
  }

  std::string table = o.campaign + "/" + SPIKOALL_TABLE;
  if (write_table(table, rows) != 0) {
    fprintf(stderr, "spikoall: Tabelle kann nicht geschrieben werden: %s\n", table.c_str());
    return 1;
  }
  return exit_status;
}
