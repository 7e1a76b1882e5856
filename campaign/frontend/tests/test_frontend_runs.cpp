// Program runs of the front end without windows: how a program ended and what it said, the
// background run that reads a program's output, the progress and quality table of the
// despiking of all points, and the folders of the analysis targets.
#include <gtest/gtest.h>
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "basedata.hpp"
#include "child_run.hpp"
#include "despike_all.hpp"
#include "launch.hpp"
#include "recorder.hpp"
#include "target_folders.hpp"

namespace {

using Argv = std::vector<std::string>;

// Lies in the unnamed namespace, so a helper of the same name in another test source does not
// collide with it when both are linked together.
Argv argv_of(const Command& c) { return Argv(c.argv, c.argv + c.argc); }

// A shell script `dir`/`name` with `body`.
std::string script(const std::string& dir, const char* name, const std::string& body) {
  // The execute bit is needed because the path is started directly as a program, and the "#!" line
  // then hands the body to the shell.
  std::string path = dir + "/" + name;
  testsupport::write_file(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
  return path;
}

// A command of one word, the program path alone. Starting from an empty Command and setting argc
// to 1 keeps the remaining slots out of the argument list.
Command command_of(const std::string& path) {
  Command c{};
  c.argc = 1;
  c.argv[0] = path;
  return c;
}

TEST(LastLines, KeepsTheEndByLinesAndBytes) {
  struct Case { std::string text; int lines; size_t bytes; std::string expected; const char* why; };
  // In the sixth case the text is 13 bytes long without its final line end. Its last 10 bytes
  // begin with the line end after "one", so the cut moves to "two" and 9 bytes remain. The single
  // long line has no line start within the limit, so there the limit cuts in mid-line. Each
  // invalid byte is replaced on its own, by the three bytes of U+FFFD.
  const Case cases[] = {
      {"", 3, 100, "", "nothing written"},
      {"\n", 3, 100, "", "one empty line"},
      {"a\nb\nc\nd\n", 2, 100, "c\nd", "last two lines, final line end dropped"},
      {"a\nb\nc\nd", 2, 100, "c\nd", "last line without line end"},
      {"a\nb\n", 5, 100, "a\nb", "fewer lines than asked"},
      {"one\ntwo\nthree\n", 3, 10, "two\nthree", "byte limit stops at a line start"},
      {"x\n" + std::string(50, 'z') + "\n", 3, 10, std::string(10, 'z'), "one long line: its end"},
      {"a\n\n\nb\n", 3, 100, "\n\nb", "empty lines count as lines"},
      {"ok\n\xff\xfe bad\n", 2, 100, "ok\n\xef\xbf\xbd\xef\xbf\xbd bad", "invalid UTF-8 replaced"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(last_lines(c.text, c.lines, c.bytes), c.expected) << c.why;
}

TEST(ChildFailure, MessageNamesStatusOrSignalAndTheLastMessages) {
  struct Case { ChildEnd end; bool failed; std::vector<std::string> parts; };
  // The fields of ChildEnd are: ended by itself, exit status, signal, end of standard error. The
  // first case has no parts to look for, so only child_failed is tested for success. An empty
  // error text must be said outright, so that the user does not wait for a message that never
  // came.
  const Case cases[] = {
      {{true, 0, 0, ""}, false, {}},
      {{true, 1, 0, "turbint: cannot create /e/x.std: No such file"},
       true,
       {"„/a/turbint“", "mit dem Status 1 beendet", "Seine letzten Meldungen:\nturbint: cannot create"}},
      {{true, 2, 0, ""}, true, {"Status 2", "keine Fehlermeldung"}},
      {{false, 0, SIGKILL, "half"}, true, {"durch das Signal 9", "half"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(child_failed(c.end), c.failed);
    std::string text = child_failure_text("/a/turbint", c.end);
    // Searching for parts leaves the wording between them free to change; the quoted pieces are
    // what the message must contain.
    for (const std::string& p : c.parts) EXPECT_NE(text.find(p), std::string::npos) << text;
  }
}

TEST(RunCommand, ReportsStatusSignalAndTheEndOfStandardError) {
  std::string root = rec::temp_dir("frontend_status");
  struct Case { const char* body; bool exited; int status; int signal; std::string tail; };
  const Case cases[] = {
      {"exit 0\n", true, 0, 0, ""},
      {"i=1; while [ $i -le 30 ]; do echo \"Zeile $i\" >&2; i=$((i+1)); done; exit 4\n", true, 4,
       0, "Zeile 19\nZeile 20\nZeile 21\nZeile 22\nZeile 23\nZeile 24\nZeile 25\nZeile 26\n"
          "Zeile 27\nZeile 28\nZeile 29\nZeile 30"},
      {"echo before >&2; kill -9 $$\n", false, 0, SIGKILL, "before"},
      {"echo out; printf 'no line end' >&2; exit 1\n", true, 1, 0, "no line end"},
  };
  int i = 0;
  for (const Case& c : cases) {
    // The running number gives each body a file of its own, so no script is rewritten between
    // runs.
    std::string path = script(root, ("p" + std::to_string(i++)).c_str(), c.body);
    ChildEnd end{};
    std::string error;
    // Also 0 for the bodies that fail or are killed, since all of them could be started.
    ASSERT_EQ(run_command(command_of(path), &end, &error), 0) << error;
    EXPECT_EQ(end.exited, c.exited) << c.body;
    EXPECT_EQ(end.status, c.status) << c.body;
    EXPECT_EQ(end.signal, c.signal) << c.body;
    EXPECT_EQ(end.error_tail, c.tail) << c.body;
  }
}

// Collects what a background run reports, running the main loop until its end.
struct Collected {
  std::vector<std::string> lines;
  // Doubles as the stop condition of run_until_end, so it must be set by the end callback and by
  // nothing else.
  bool ended = false;
  ChildEnd end{};
};

// The data pointer is the one handed to child_run_start, so the Collected object has to live until
// the run has been freed. The line arrives without its line end.
void collect_line(const std::string& line, void* data) {
  static_cast<Collected*>(data)->lines.push_back(line);
}
// The end is copied, so the test can look at it after the callback has returned.
void collect_end(const ChildEnd& end, void* data) {
  Collected* c = static_cast<Collected*>(data);
  c->ended = true;
  c->end = end;
}

// Runs the default main context until `c` has ended or `seconds` have passed.
bool run_until_end(Collected* c, double seconds) {
  // The monotonic clock counts microseconds, hence the factor 1e6; a change of the system time
  // during a test does not move the deadline.
  gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * 1e6);
  while (!c->ended && g_get_monotonic_time() < deadline) {
    // The iteration must not block: with no event pending it would otherwise wait past the
    // deadline. The pause of one millisecond keeps the loop from using a whole processor while
    // nothing happens.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return c->ended;
}

TEST(ChildRun, PassesEveryLineAndTheEnd) {
  std::string root = rec::temp_dir("frontend_childrun");
  struct Case { const char* body; std::vector<std::string> lines; int status; const char* why; };
  // The second case leaves its list of lines empty as a mark; the loop then checks the count and
  // the last line in place of 2000 expected strings. In the third case the sleep inherits standard
  // output, so the pipe does not reach its end for 4 seconds although the shell is gone.
  const Case cases[] = {
      {"echo a; sleep 0.1; echo 'b c'; printf 'd'; exit 3\n", {"a", "b c", "d"}, 3,
       "lines across pauses, a last line without line end"},
      {"i=0; while [ $i -lt 2000 ]; do echo \"line $i\"; i=$((i+1)); done\n", {}, 0,
       "more output than a pipe holds"},
      // A process left behind keeps the pipe open; the end of the child still ends the run.
      {"echo first; sleep 4 & echo last\n", {"first", "last"}, 0, "pipe held open by a grandchild"},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string path = script(root, ("r" + std::to_string(i++)).c_str(), c.body);
    Collected got;
    std::string error;
    gint64 start = g_get_monotonic_time();
    ChildRun* run = child_run_start(command_of(path), collect_line, collect_end, &got, &error);
    // Must hold before the main loop runs, because without a run no callback would ever set
    // `ended`.
    ASSERT_NE(run, nullptr) << error;
    ASSERT_TRUE(run_until_end(&got, 10)) << c.why;
    // The bound of 3 seconds lies below the 4 seconds of the sleeping grandchild. A run that
    // waited for the end of the pipe would deliver the right lines but fail here.
    EXPECT_LT(g_get_monotonic_time() - start, 3 * G_USEC_PER_SEC) << c.why;
    EXPECT_TRUE(child_run_ended(run));
    EXPECT_EQ(got.end.status, c.status) << c.why;
    if (c.lines.empty()) {
      ASSERT_EQ(got.lines.size(), 2000u) << c.why;
      EXPECT_EQ(got.lines[1999], "line 1999");
    } else {
      EXPECT_EQ(got.lines, c.lines) << c.why;
    }
    // Freed only after the end was reported, and before `got`, which the callbacks write to, goes
    // out of scope.
    child_run_free(run);
  }
}

TEST(ChildRun, CancelEndsTheChildByItsProcessId) {
  std::string root = rec::temp_dir("frontend_cancel");
  // exec replaces the shell by sleep under the same process number, so the signal reaches the
  // sleeping program itself and no second process is left behind.
  std::string path = script(root, "long", "echo started; exec sleep 30\n");
  Collected got;
  std::string error;
  ChildRun* run = child_run_start(command_of(path), collect_line, collect_end, &got, &error);
  ASSERT_NE(run, nullptr) << error;
  // Fetched while the child is running, to be tested after it has ended.
  int pid = child_run_pid(run);
  gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  // Waits for the first line, which proves that the script has really begun before it is
  // cancelled.
  while (got.lines.empty() && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  ASSERT_EQ(got.lines, (std::vector<std::string>{"started"}));
  child_run_cancel(run, 5000);
  // The limit of 4 seconds is shorter than the grace time of 5000 ms, so an end within it can only
  // come from the first request and not from the later kill.
  ASSERT_TRUE(run_until_end(&got, 4));  // well before the grace time
  EXPECT_FALSE(got.end.exited);
  EXPECT_EQ(got.end.signal, SIGTERM);
  // Signal 0 sends nothing and only asks whether the process exists. A child that had ended
  // without being waited for would still be found, so the error shows that its status was
  // collected.
  EXPECT_EQ(kill(pid, 0), -1);  // ended and reaped
  EXPECT_EQ(errno, ESRCH);
  child_run_cancel(run, 0);  // after the end: nothing
  child_run_free(run);
}

TEST(ChildRun, ChildThatIgnoresTheRequestIsKilledAfterTheGraceTime) {
  std::string root = rec::temp_dir("frontend_stubborn");
  // An ignored signal stays ignored across exec, so the sleep does not react to SIGTERM either.
  std::string path = script(root, "stubborn", "trap '' TERM; echo started; exec sleep 30\n");
  Collected got;
  std::string error;
  ChildRun* run = child_run_start(command_of(path), collect_line, collect_end, &got, &error);
  ASSERT_NE(run, nullptr) << error;
  gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  // Necessary here for another reason than speed: before the trap is set, SIGTERM would end the
  // shell and the test would see signal 15. "started" is printed after the trap.
  while (got.lines.empty() && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  child_run_cancel(run, 300);
  // If this call replaced the 300 ms by 0, the child would be killed within the next 0.2 seconds
  // and the following expectation would fail.
  child_run_cancel(run, 0);  // a second request changes nothing
  // 0.2 seconds is less than the grace time of 300 ms, so the child must still be running; the
  // assertion after it then waits for the kill.
  EXPECT_FALSE(run_until_end(&got, 0.2));  // SIGTERM is ignored
  ASSERT_TRUE(run_until_end(&got, 5));
  EXPECT_EQ(got.end.signal, SIGKILL);
  child_run_free(run);
}

TEST(ChildRun, ProgramThatCannotBeStartedCallsNothing) {
  Collected got;
  std::string error;
  // The failure is reported by the return value and the text alone. There is no run to free, and
  // the end callback is not used for it.
  EXPECT_EQ(child_run_start(command_of("/nonexistent/spikoall"), collect_line, collect_end, &got,
                            &error),
            nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(got.ended);
}

TEST(DespikeAll, CommandAndTablePath) {
  // The directory with its blank and quotes stays one word without any added quoting, and the
  // option comes after it.
  EXPECT_EQ(argv_of(despike_all_command("/opt/k it", "/m/adv/0 1_'x'")),
            (Argv{"/opt/k it/spikoall", "/m/adv/0 1_'x'", "--quiet"}));
  EXPECT_EQ(despike_table_path("/m/adv/0_1"), "/m/adv/0_1/spikoall.csv");
}

TEST(DespikeAll, ProgressLines) {
  struct Case { const char* line; bool taken; int total, done; const char* lamella; const char* point; };
  // A line that is not taken leaves the progress as it was, which is why the refused cases expect
  // the starting values -1 and 0. "points 56" sets only the total; a "done" line sets total, count
  // and the last point together, and needs all of its words.
  const Case cases[] = {
      {"points 56", true, 56, 0, "", ""},
      {"done 1/56 0_00 3", true, 56, 1, "0_00", "3"},
      {"done 56/56 12_05 25", true, 56, 56, "12_05", "25"},
      {"points 0", true, 0, 0, "", ""},
      {"done 57/56 0_00 3", false, -1, 0, "", ""},   // more done than there are
      {"done 1/56 0_00", false, -1, 0, "", ""},      // point missing
      {"done 1-56 0_00 3", false, -1, 0, "", ""},
      {"done -1/56 0_00 3", false, -1, 0, "", ""},
      {"points", false, -1, 0, "", ""},
      {"points 5x", false, -1, 0, "", ""},
      {"points  5", false, -1, 0, "", ""},           // words are single-blank separated
      {"warning: something", false, -1, 0, "", ""},
      {"", false, -1, 0, "", ""},
  };
  for (const Case& c : cases) {
    // A total of -1 means that the points have not been counted yet; it differs from 0, which is a
    // campaign without points.
    DespikeProgress p{-1, 0, "", ""};
    EXPECT_EQ(despike_progress_line(c.line, &p), c.taken) << c.line;
    EXPECT_EQ(p.total, c.total) << c.line;
    EXPECT_EQ(p.done, c.done) << c.line;
    EXPECT_EQ(p.lamella, c.lamella) << c.line;
    EXPECT_EQ(p.point, c.point) << c.line;
  }
}

TEST(DespikeAll, ProgressFractionAndText) {
  struct Case { DespikeProgress p; double elapsed; double fraction; const char* text; };
  // The remaining time is the elapsed time per finished point times the points left. In the last
  // case 10 s a point and 999 points give 9990 s, which is 2 h 46 min 30 s; from an hour on the
  // seconds are left out. There is no estimate while nothing is finished or when nothing is left,
  // and a total of 0 gives the fraction 0 without a division.
  const Case cases[] = {
      {{-1, 0, "", ""}, 0, 0.0, "Die Punkte der Kampagne werden gesucht …"},
      {{0, 0, "", ""}, 1, 0.0, "0 von 0 Punkten fertig"},
      {{40, 0, "", ""}, 1, 0.0, "0 von 40 Punkten fertig"},
      // 10 points in 20 s: 2 s a point, 30 left
      {{40, 10, "1_20", "7"}, 20, 0.25,
       "10 von 40 Punkten fertig (zuletzt Lamelle 1_20, Punkt 7), noch etwa 1 min 0 s"},
      {{4, 3, "0_00", "2"}, 3, 0.75, "3 von 4 Punkten fertig (zuletzt Lamelle 0_00, Punkt 2), noch etwa 1 s"},
      {{4, 4, "0_00", "3"}, 5, 1.0, "4 von 4 Punkten fertig (zuletzt Lamelle 0_00, Punkt 3)"},
      {{1000, 1, "0_00", "1"}, 10, 0.001,
       "1 von 1000 Punkten fertig (zuletzt Lamelle 0_00, Punkt 1), noch etwa 2 h 46 min"},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(despike_progress_fraction(c.p), c.fraction);
    EXPECT_EQ(despike_progress_text(c.p, c.elapsed), c.text);
  }
}

// The eleven column names that a table must begin with; the test of damaged tables builds on the
// same line and the same number of fields.
const char* const header =
    "lamella,point,component,samples,flagged_percent,spline_fills,line_fills,large_gaps,first,"
    "last,result\n";

TEST(DespikeAll, TableCountsEachPointOnceByItsMostSeriousResult) {
  std::string root = rec::temp_dir("frontend_table");
  std::string path = root + "/spikoall.csv";
  // One point per line of results (components x, y, z), with what it must count as.
  struct Point { const char* results[3]; const char* counted_as; };
  // Deleted outweighs skipped and cleaned, marked outweighs cleaned, and error outweighs marked,
  // wherever in the point it stands. A gap is no result of its own: such a component counts as
  // cleaned and the point is noted in with_gap besides.
  const Point points[] = {
      {{"cleaned", "cleaned", "cleaned"}, "cleaned"},
      {{"cleaned", "marked", "cleaned"}, "marked"},            // one component is enough
      {{"marked", "cleaned-with-gap", "cleaned"}, "marked"},   // and also with gap
      {{"cleaned-with-gap", "cleaned", "cleaned"}, "cleaned"}, // with gap
      {{"skipped", "skipped", "skipped"}, "skipped"},
      {{"deleted", "skipped", "skipped"}, "deleted"},
      {{"cleaned", "deleted", nullptr}, "deleted"},           // deleted ends the point
      {{"error", nullptr, nullptr}, "error"},
      {{"marked", "error", "cleaned"}, "error"},
  };
  std::string table = header;
  int n = 0;
  for (const Point& p : points) {
    n++;
    // Stops at the first null, so a point may have fewer than three rows. Odd points go to lamella
    // 0_00 and even ones to 1_20, so the lamella changes from each point to the next.
    for (int k = 0; k < 3 && p.results[k]; k++)
      table += std::string(n % 2 ? "0_00," : "1_20,") + std::to_string(n) + "," + "xyz"[k] +
               ",6000,2.35,3,1,0,0,5999," + p.results[k] + "\n";
  }
  ASSERT_TRUE(testsupport::write_file(path, table));
  DespikeSummary s{};
  std::string error;
  ASSERT_EQ(read_despike_table(path, &s, &error), 0) << error;
  // The five results add up to the points: 2 + 2 + 2 + 1 + 2 = 9. with_gap is not part of this
  // sum; it counts the third point, which is marked, and the fourth, which is cleaned.
  EXPECT_EQ(s.points, 9);
  EXPECT_EQ(s.cleaned, 2);
  EXPECT_EQ(s.marked, 2);
  EXPECT_EQ(s.deleted, 2);
  EXPECT_EQ(s.skipped, 1);
  EXPECT_EQ(s.errors, 2);
  EXPECT_EQ(s.with_gap, 2);

  // The same point number in two lamellae is two points; CR LF line ends are read too.
  ASSERT_TRUE(testsupport::write_file(path, std::string(header).replace(std::string(header).size() - 1, 1, "\r\n") +
                                        "0_00,1,x,10,0.00,0,0,0,0,9,cleaned\r\n"
                                        "0_10,1,x,10,0.00,0,0,0,0,9,cleaned\r\n"));
  // The same summary is passed again while it still holds the 9 points of the first table, so a
  // result of 2 also shows that reading starts from zero.
  ASSERT_EQ(read_despike_table(path, &s, &error), 0) << error;
  EXPECT_EQ(s.points, 2);
  EXPECT_EQ(s.cleaned, 2);

  std::string text = despike_summary_text(s, "/m/spikoall.csv");
  // Only parts of the text are looked for, so the layout between them may change. Counts and
  // labels are searched together where the number matters.
  for (const char* part : {"Punkte in der Qualitätstabelle: 2", "Bearbeitet: 2", "bereinigt: 2",
                           "markiert", "gelöscht", "Mit verbliebener Lücke: 0", "Übersprungen",
                           "Fehler: 0", "Qualitätstabelle: /m/spikoall.csv"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST(DespikeAll, DamagedTableIsRefusedNamingTheLine) {
  std::string root = rec::temp_dir("frontend_badtable");
  std::string path = root + "/spikoall.csv";
  struct Case { std::string content; const char* reason; };
  // A correct row, placed before the damaged one in two cases so that the reader has to get past
  // it and count on.
  const std::string row = "0_00,1,x,10,0.00,0,0,0,0,9,cleaned\n";
  const Case cases[] = {
      {"", "leer"},
      {"lamella,point\n" + row, "Zeile 1"},
      {header + row + "0_00,2,x,10,0.00,0,0,0,0,cleaned\n", "Zeile 3 hat 10 statt 11"},
      {header + row + "0_00,2,x,10,0.00,0,0,0,0,9,cleaned,x\n", "Zeile 3 hat 12 statt 11"},
      {std::string(header) + "0_00,1,x,10,0.00,0,0,0,0,9,despiked\n", "Zeile 2: unbekanntes Ergebnis „despiked“"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testsupport::write_file(path, c.content));
    DespikeSummary s{};
    std::string error;
    EXPECT_EQ(read_despike_table(path, &s, &error), -1) << c.content;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  DespikeSummary s{};
  std::string error;
  // A missing file is an error with a text too, not an empty summary.
  EXPECT_EQ(read_despike_table(root + "/none.csv", &s, &error), -1);
  EXPECT_FALSE(error.empty());
}

TEST(DespikeAll, FileStampTellsATableWrittenAnew) {
  std::string root = rec::temp_dir("frontend_stamp");
  std::string path = root + "/spikoall.csv";
  // The stamp of a missing file is a value like any other: two of them are equal, and it differs
  // from the stamp of an existing file. A first run can thus be judged in the same way as a later
  // one.
  FileStamp none = file_stamp(path);
  EXPECT_FALSE(none.exists);
  EXPECT_TRUE(same_file_stamp(none, file_stamp(path)));
  ASSERT_TRUE(testsupport::write_file(path, "old\n"));
  FileStamp old = file_stamp(path);
  EXPECT_FALSE(same_file_stamp(none, old));
  EXPECT_TRUE(same_file_stamp(old, file_stamp(path)));
  // Replaced through a rename with content of the same size: a new inode.
  ASSERT_TRUE(testsupport::write_file(path + ".tmp", "new\n"));
  // Both files exist side by side until the rename, so they cannot share an inode. "old\n" and
  // "new\n" have four bytes each, which means that the size would not give the change away.
  ASSERT_EQ(rename((path + ".tmp").c_str(), path.c_str()), 0);
  EXPECT_FALSE(same_file_stamp(old, file_stamp(path)));
}

TEST(DespikeAll, OutcomeOfARun) {
  const FileStamp none{};
  // Differs from `fresh` in one field only, so the cases below depend on that single difference
  // being noticed.
  const FileStamp old{true, 1, 100, 50, 1000, 0};
  const FileStamp fresh{true, 1, 101, 50, 1000, 0};  // renamed into place: a new inode
  const ChildEnd ok{true, 0, 0, ""}, failed{true, 1, 0, "x"}, killed{false, 0, SIGTERM, ""};
  struct Case { bool cancelled; ChildEnd end; FileStamp before, after; DespikeAllOutcome outcome; const char* why; };
  // Without a cancellation a changed stamp wins over the exit status: status 1 with a new table is
  // still DESPIKE_TABLE. With an unchanged stamp the end decides between DESPIKE_NO_TABLE and
  // DESPIKE_FAILED. A cancellation counts only if the signal ended the program; then even a new
  // table does not alter the outcome.
  const Case cases[] = {
      {false, ok, none, fresh, DESPIKE_TABLE, "first run"},
      {false, ok, old, fresh, DESPIKE_TABLE, "table replaced"},
      {false, ok, old, old, DESPIKE_NO_TABLE, "earlier table left as it was"},
      {false, ok, none, none, DESPIKE_NO_TABLE, "no table at all"},
      {false, failed, old, fresh, DESPIKE_TABLE, "some points failed, the others done"},
      {false, failed, old, old, DESPIKE_FAILED, "failed before writing"},
      {true, killed, old, old, DESPIKE_CANCELLED, "cancelled"},
      {true, killed, none, fresh, DESPIKE_CANCELLED, "cancelled while renaming the table"},
      {true, ok, none, fresh, DESPIKE_TABLE, "cancelled too late: the run had ended"},
      {false, killed, none, none, DESPIKE_FAILED, "killed by someone else"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(despike_all_outcome(c.cancelled, c.end, c.before, c.after), c.outcome) << c.why;

  // With a total of -1 there is no "x von y" to give, so the text has to take another form.
  EXPECT_EQ(despike_cancel_text({-1, 0, "", ""}),
            "Das Despiking aller Punkte wurde abgebrochen, bevor die Punkte gezählt waren.");
  EXPECT_EQ(despike_cancel_text({56, 12, "1_20", "3"}),
            "Das Despiking aller Punkte wurde nach 12 von 56 Punkten abgebrochen.");
}

TEST(TargetFolders, PathsReducedAndComparedWithTheRoot) {
  struct R { const char* path; const char* reduced; };
  // In "/a/b/../c" the ".." takes away "b" and leaves "/a/c". In "/../a" there is nothing above
  // the root to take away, so the ".." simply disappears.
  const R reduced[] = {
      {"/a/b/c", "/a/b/c"}, {"/a//b/./c/", "/a/b/c"}, {"/a/b/../c", "/a/c"},
      {"/../a", "/a"},      {"/", "/"},               {"/a/..", "/"},
  };
  for (const R& r : reduced) EXPECT_EQ(reduced_path(r.path), r.reduced) << r.path;
  // GLib returns a newly allocated string, which has to be freed after the comparison.
  gchar* cwd = g_get_current_dir();
  EXPECT_EQ(reduced_path("x/y"), std::string(cwd) + "/x/y");
  g_free(cwd);

  struct U { const char* path; const char* root; bool under; const char* why; };
  // A comparison of beginnings alone would accept "/h/Projekte2/x"; the match has to end at a "/"
  // or at the end of the path. Reduction comes first, so "/h/Projekte/../etc" is compared as
  // "/h/etc".
  const U under[] = {
      {"/h/Projekte/Hellbach/Auswertung/Zeitskale", "/h/Projekte/", true, "below, root with /"},
      {"/h/Projekte/Hellbach", "/h/Projekte", true, "below, root without /"},
      {"/h/Projekte", "/h/Projekte/", true, "the root itself"},
      {"/h/Projekte2/x", "/h/Projekte/", false, "a name that only begins like the root"},
      {"/h/Projekte/../etc", "/h/Projekte/", false, ".. leaves the root"},
      {"/h/Projekte/Messungen/Hellbach/adv/0_I4", "/h/Projekte/", true, "everything below counts"},
      {"/e/std", "/h/Projekte/", false, "elsewhere"},
      {"/anything", "/", true, "root directory as root"},
      {"/h/x", "", false, "no root"},
  };
  for (const U& u : under) EXPECT_EQ(path_lies_under(u.path, u.root), u.under) << u.why;

  struct T { const char* target; const char* folder; };
  // For "/e/dir/" the text after the last slash is empty, so the folder is "/e/dir" itself. "name"
  // gives an empty folder, a value that make_folders_under also has to accept.
  const T folders[] = {{"/e/Zeitskale/230101_I1", "/e/Zeitskale"}, {"/x", "/"}, {"name", ""},
                       {"/e/dir/", "/e/dir"}, {"a/b", "a"}};
  for (const T& t : folders) EXPECT_EQ(target_folder(t.target), t.folder) << t.target;
}

TEST(TargetFolders, MissingFoldersUnderTheRootAreMadeOthersLeft) {
  std::string root = rec::temp_dir("frontend_folders");
  std::string eval = root + "/Aus wertung 'x'/";
  // Lies in the temporary directory but beside the evaluation root, so it must be passed over.
  std::string outside = root + "/Messungen/Hellbach/adv/0_I4/sub";
  ASSERT_EQ(g_mkdir(eval.c_str(), 0755), 0);
  const std::vector<std::string> folders = {
      eval + "Hellbach/Auswertung/Zeitskale",
      eval + "Hellbach/Auswertung/Zeitskale",   // twice: made once, then present
      eval + "Hellbach/Auswertung/x/../Laengenskale",
      outside,
      "",
  };
  std::string failed;
  int err_no = 0;
  // 0 although two entries were not made: a folder outside the root and an empty one are skipped
  // and are no failures.
  ASSERT_EQ(make_folders_under(eval, folders, &failed, &err_no), 0) << failed;
  EXPECT_TRUE(g_file_test((eval + "Hellbach/Auswertung/Zeitskale").c_str(), G_FILE_TEST_IS_DIR));
  EXPECT_TRUE(g_file_test((eval + "Hellbach/Auswertung/Laengenskale").c_str(), G_FILE_TEST_IS_DIR));
  // "x/.." is reduced before anything is created, so no folder "x" is left over from the way to
  // Laengenskale.
  EXPECT_FALSE(rec::target_exists(eval + "Hellbach/Auswertung/x"));
  // The topmost level of the outside path is tested, since it would be the first to be created.
  EXPECT_FALSE(rec::target_exists(root + "/Messungen"));

  // A file where a folder should be.
  ASSERT_TRUE(testsupport::write_file(eval + "Nebel", "file"));
  EXPECT_EQ(make_folders_under(eval, {eval + "Nebel/Auswertung/Zeitskale"}, &failed, &err_no), -1);
  // Names the folder that was asked for, not the component "Nebel" at which the creation got
  // stuck.
  EXPECT_EQ(failed, eval + "Nebel/Auswertung/Zeitskale");
  EXPECT_EQ(err_no, ENOTDIR);
}

TEST(Report, FolderBesideTheAnalysesAndCommand) {
  // The six texts all differ, so the expected words below show which directory each path was built
  // from.
  CampaignSettings s{"/h/Messungen/", "/h/Projekte/", "/opt/k", "/opt/a n", "/tmp", "/opt/p"};
  // The survey texts stay empty, which is allowed: they would count as 0, and neither the report
  // folder nor the command depends on them.
  BaseEntryTexts t{};
  t.water = WATER_NEBEL;
  t.base_path = s.measurement_root;
  t.date = "230517";
  t.station = "I 2";
  FrontendState st{};
  enter_base_data(&st, t, s);
  EXPECT_EQ(st.report_dir, "/h/Projekte/Nebel/Auswertung/Bericht/230517_I 2");
  // The program receives the campaign directory to read and then the report folder; the blank in
  // the station stays inside each word.
  EXPECT_EQ(argv_of(report_command(s, st)),
            (Argv{"/opt/a n/campaign-report", "/h/Messungen/Nebel/adv/230517_I 2",
                  "/h/Projekte/Nebel/Auswertung/Bericht/230517_I 2"}));
}

}  // namespace
