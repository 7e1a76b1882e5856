// Command lines of the programs the front end starts (processing, analyses, contour export,
// report) built as argument vectors, and their start without a shell: standard error into an
// unlinked temporary file, its last lines kept for the message of a failed program.
#include "launch.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#include <initializer_list>

const char* const export_extension[NEXPORTS] = {".pmv", ".std", ".tz", ".ld", ".tau", ".sek"};

static void add_arg(Command* c, const std::string& arg) {
  // The builders below never pass more than MAX_COMMAND_ARGS words.
  if (c->argc < MAX_COMMAND_ARGS) c->argv[c->argc++] = arg;
}

// `dir` + "/" + `program` followed by `args`.
static Command command_at(const std::string& dir, const char* program,
                          std::initializer_list<std::string> args) {
  Command c{};
  add_arg(&c, dir + "/" + program);
  for (const std::string& a : args) add_arg(&c, a);
  return c;
}

// An option of an analysis program: "1" on, "0" off.
static std::string flag(bool on) { return on ? "1" : "0"; }

Command processing_command(const std::string& dir, const char* program,
                           const std::string& campaign_dir) {
  return command_at(dir, program, {campaign_dir});
}

Command velmean_command(const CampaignSettings& set, const FrontendState& st) {
  return command_at(set.analysis_dir, "velmean", {st.campaign_dir});
}

Command pmv_command(const CampaignSettings& set, const FrontendState& st, const AnalysisTexts& t) {
  return command_at(set.analysis_dir, "PMV", {st.campaign_dir, t.mittelwerte});
}

Command turbint_command(const CampaignSettings& set, const FrontendState& st,
                        const AnalysisTexts& t) {
  return command_at(set.analysis_dir, "turbint",
                    {st.campaign_dir, t.standardabweichung, st.point_means_path});
}

Command tscale_command(const CampaignSettings& set, const FrontendState& st,
                       const AnalysisTexts& t, bool autocorrelation) {
  return command_at(set.analysis_dir, "tscale",
                    {st.campaign_dir, t.zeitmassstab, flag(autocorrelation)});
}

Command eddysize_command(const CampaignSettings& set, FrontendState* st, const AnalysisTexts& t) {
  st->point_means_path = t.mittelwerte;
  return command_at(set.analysis_dir, "eddysize", {t.mittelwerte, t.zeitmassstab, t.laengenskale});
}

Command shearxyz_command(const CampaignSettings& set, const FrontendState& st,
                         const AnalysisTexts& t, bool tensor) {
  return command_at(set.analysis_dir, "shearxyz", {st.campaign_dir, t.schubspannung, flag(tensor)});
}

Command shearxr_command(const CampaignSettings& set, const FrontendState& st,
                        const AnalysisTexts& t) {
  return command_at(set.analysis_dir, "shearxr", {st.campaign_dir, t.schubspannungortho});
}

Command bedgrid_command(const CampaignSettings& set, const FrontendState& st,
                        const AnalysisTexts& t, ExportAnalysis analysis,
                        ExportReference reference) {
  const std::string* target = &t.mittelwerte;
  double factor = 1.0;
  int extra = 0;
  switch (analysis) {
    case EXPORT_MITTELWERTE:
      target = &t.mittelwerte;
      factor = 0.01;
      extra = 1;
      break;
    case EXPORT_STANDARDABWEICHUNG: target = &t.standardabweichung; break;
    case EXPORT_ZEITMASSSTAB: target = &t.zeitmassstab; break;
    case EXPORT_LAENGENMASSSTAB: target = &t.laengenskale; break;
    case EXPORT_SCHUBSPANNUNG: target = &t.schubspannung; break;
    case EXPORT_SCHUBSPANNUNGORTHO: target = &t.schubspannungortho; break;
    case NEXPORTS: break;
  }
  int ext = (analysis >= 0 && analysis < NEXPORTS) ? analysis : EXPORT_MITTELWERTE;
  char factor_text[G_ASCII_DTOSTR_BUF_SIZE];
  g_ascii_formatd(factor_text, sizeof factor_text, "%f", factor);

  return command_at(set.analysis_dir, "bedgrid",
                    {*target + export_extension[ext], st.geometry_file, *target, base_data_path(st),
                     factor_text, std::to_string(static_cast<int>(reference)),
                     std::to_string(extra)});
}

Command report_command(const CampaignSettings& set, const FrontendState& st) {
  return command_at(set.analysis_dir, "campaign-report", {st.campaign_dir, st.report_dir});
}

bool child_failed(const ChildEnd& end) { return !end.exited || end.status != 0; }

std::string last_lines(const std::string& text, int max_lines, size_t max_bytes) {
  size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') end--;  // the line end of the last line
  std::vector<size_t> starts;                    // start of every line in [0, end)
  for (size_t pos = 0; pos < end;) {
    starts.push_back(pos);
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos || nl >= end) break;
    pos = nl + 1;
    if (pos == end) starts.push_back(pos);  // an empty last line
  }
  size_t begin = end;
  int taken = 0;
  for (size_t i = starts.size(); i-- > 0 && taken < max_lines; taken++) {
    if (end - starts[i] > max_bytes) {
      // A line that does not fit whole: keep the end of it when it is the only one.
      if (taken == 0) begin = end - max_bytes;
      break;
    }
    begin = starts[i];
  }
  gchar* valid = g_utf8_make_valid(text.c_str() + begin, static_cast<gssize>(end - begin));
  std::string out(valid);
  g_free(valid);
  return out;
}

std::string child_failure_text(const std::string& program, const ChildEnd& end) {
  std::string text = "Das Programm „" + program + "“ ";
  if (end.exited)
    text += "ist mit dem Status " + std::to_string(end.status) + " beendet worden.";
  else
    text += "wurde durch das Signal " + std::to_string(end.signal) + " (" +
            g_strsignal(end.signal) + ") beendet.";
  if (end.error_tail.empty())
    text += "\n\nEs hat keine Fehlermeldung ausgegeben.";
  else
    text += "\n\nSeine letzten Meldungen:\n" + end.error_tail;
  return text;
}

namespace {

// The NULL-terminated argument vector of `cmd`, pointing into it.
struct ArgvView {
  gchar* argv[MAX_COMMAND_ARGS + 1];
  explicit ArgvView(const Command& cmd) {
    for (int i = 0; i < cmd.argc; i++) argv[i] = const_cast<gchar*>(cmd.argv[i].c_str());
    argv[cmd.argc] = nullptr;
  }
};

// An unnamed file for the standard error of a child: created in the temporary directory and
// unlinked at once, so nothing is left behind whatever happens to the front end.
int error_file(std::string* error) {
  gchar* name = nullptr;
  GError* err = nullptr;
  int fd = g_file_open_tmp("frontend-stderr-XXXXXX", &name, &err);
  if (fd < 0) {
    *error = std::string("keine temporäre Datei für die Fehlerausgabe: ") +
             (err ? err->message : "unbekannter Fehler");
    if (err) g_error_free(err);
    return -1;
  }
  g_unlink(name);
  g_free(name);
  return fd;
}

// Starts `cmd` with standard error to a new error file; standard input from /dev/null or the
// front end's own, standard output to a pipe when `stdout_fd` is given, else the front end's.
int spawn(const Command& cmd, bool stdin_null, int* pid, int* stdout_fd, int* error_fd,
          std::string* error) {
  if (cmd.argc < 1) {
    *error = "empty command";
    return -1;
  }
  int efd = error_file(error);
  if (efd < 0) return -1;
  ArgvView v(cmd);
  // No shell and no search of PATH: argv[0] is the path of the program, the words are passed
  // unchanged.
  GSpawnFlags flags = GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD |
                                  (stdin_null ? G_SPAWN_STDIN_FROM_DEV_NULL
                                              : G_SPAWN_CHILD_INHERITS_STDIN));
  GError* err = nullptr;
  GPid child = 0;
  gboolean ok = g_spawn_async_with_pipes_and_fds(nullptr, v.argv, nullptr, flags, nullptr, nullptr,
                                                 -1, -1, efd, nullptr, nullptr, 0, &child, nullptr,
                                                 stdout_fd, nullptr, &err);
  if (!ok) {
    *error = err ? err->message : "unknown error";
    if (err) g_error_free(err);
    close(efd);
    return -1;
  }
  *pid = child;
  *error_fd = efd;
  return 0;
}

}  // namespace

int run_command(const Command& cmd, ChildEnd* end, std::string* error) {
  int pid = 0, efd = -1;
  if (spawn(cmd, false, &pid, nullptr, &efd, error) != 0) return -1;
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  *end = child_end(wait_status, efd);
  return 0;
}

int start_command(const Command& cmd, int* pid, int* stdout_fd, int* error_fd,
                  std::string* error) {
  return spawn(cmd, true, pid, stdout_fd, error_fd, error);
}

ChildEnd child_end(int wait_status, int error_fd) {
  ChildEnd end{};
  end.exited = WIFEXITED(wait_status);
  end.status = end.exited ? WEXITSTATUS(wait_status) : 0;
  end.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;

  // The whole output goes on to the front end's standard error; only its end is kept, so a
  // program that writes without end costs no memory.
  const size_t keep = 16384;
  std::string tail;
  char buf[8192];
  if (lseek(error_fd, 0, SEEK_SET) == 0) {
    for (;;) {
      ssize_t n = read(error_fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      ssize_t off = 0;
      while (off < n) {
        ssize_t w = write(STDERR_FILENO, buf + off, static_cast<size_t>(n - off));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        off += w;
      }
      tail.append(buf, static_cast<size_t>(n));
      if (tail.size() > 2 * keep) tail.erase(0, tail.size() - keep);
    }
  }
  close(error_fd);
  end.error_tail = last_lines(tail, 12, 4000);
  return end;
}
