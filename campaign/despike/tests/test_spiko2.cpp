// In-process tests of the review despiker: the run is driven pass by pass through its window
// (handlers clicked from idle callbacks), gnuplot being the recorder.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "spiko2.hpp"
#include "spiko2_files.hpp"
#include "spiko2_interface.hpp"
#include "spiko_fixture.hpp"
#include "support.hpp"

namespace {

// The PointData arrays are read from index 1 to n, so slot 0 never reaches the text. first_line
// must bring its own newline. Values are cut to six decimals here, and since the input and the
// expected output both pass through this function, the tests can compare whole files byte for
// byte.
std::string probe_text(const PointData& p, const char* first_line) {
  std::string s = first_line;
  char line[256];
  for (int i = 1; i <= p.n; i++) {
    snprintf(line, sizeof line, "%lf\t%lf\t%lf\t%lf\t%lf\t%lf\n", p.vx[i], p.vy[i], p.vz[i], p.corx[i],
             p.cory[i], p.corz[i]);
    s += line;
  }
  return s;
}

// Counts newline characters, so a last line without one would not be counted.
int count_lines(const std::string& text) {
  int n = 0;
  for (char ch : text) n += ch == '\n';
  return n;
}

// Reads the widget's own flag, not the effective state that also depends on its parents.
bool sensitive(GtkWidget* window, const char* name) {
  return gtk_widget_get_sensitive(lookup_widget(window, name));
}

// Emits the clicked signal directly, and its handlers run before this returns. The signal is
// emitted for an insensitive button too, so a test that cares whether the user could press it has
// to check sensitive() as well.
void click(GtkWidget* window, const char* name) { gtk_button_clicked(GTK_BUTTON(lookup_widget(window, name))); }

// Replaces the whole entry text in one go, whatever default path stood there before.
void type(GtkWidget* window, const char* name, const std::string& text) {
  gtk_entry_set_text(GTK_ENTRY(lookup_widget(window, name)), text.c_str());
}

// Sends the delete event that a click on the window frame would cause. GTK then runs the
// delete-event handlers and destroys the window unless one of them claims the event. The window
// must be realized, as the event needs its GdkWindow.
void close_by_window_manager(GtkWidget* window) {
  GdkEvent* ev = gdk_event_new(GDK_DELETE);
  // gdk_event_free drops a reference on the event's window, so the event has to own one; without
  // the extra reference the widget would lose its own.
  ev->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  ev->any.send_event = TRUE;
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

// What the user does in each window: steps[pass - 1] for stage 0, retry for stage 1.
using Step = std::function<void(GtkWidget*)>;
// Shared by a test and hook() for one run. hook() hands out pointers to the steps stored here, so
// the script must outlive the run and passes must not grow while it is going on. windows counts
// stage 0 calls and retries stage 1 calls; tests read both afterwards.
struct Script {
  std::vector<Step> passes;
  Step retry;
  int windows = 0;
  int retries = 0;
};

// Runs one queued step. It owns the pair allocated by hook() and frees it; the step itself stays
// in the Script. Returning FALSE removes the idle source, so a step runs once per window.
gboolean run_step(gpointer data) {
  auto* call = static_cast<std::pair<Step*, GtkWidget*>*>(data);
  (*call->first)(call->second);
  delete call;
  return FALSE;
}

// Ends the whole process, because a failure recorded here could not make the waiting window
// return. _exit skips the stdio buffers, hence the flush before it, which keeps the failure
// message.
gboolean watchdog(gpointer) {
  ADD_FAILURE() << "window was not finished in time";
  fflush(nullptr);
  _exit(2);
}

// The callback spiko2_run is given: it picks the step for this window and queues it. The step is
// not called directly, so it runs only once the main loop is turning and the program is already
// waiting for the user.
void hook(GtkWidget* window, int pass, int stage, void* ctx) {
  Script* sc = static_cast<Script*>(ctx);
  Step* step = nullptr;
  if (stage == 0) {
    sc->windows++;
    // Passes must arrive as 1, 2, 3 without gaps or repeats, since pass is also used as the index
    // into passes.
    EXPECT_EQ(pass, sc->windows);
    if (pass <= static_cast<int>(sc->passes.size())) step = &sc->passes[pass - 1];
  } else {
    sc->retries++;
    if (sc->retry) step = &sc->retry;
  }
  // With no step nobody would ever press a button and the run would wait until the watchdog fires,
  // so the process stops at once.
  if (!step) {
    ADD_FAILURE() << "unexpected window, pass " << pass << " stage " << stage;
    _exit(2);
  }
  // The pair passes to run_step, which deletes it.
  g_idle_add(run_step, new std::pair<Step*, GtkWidget*>(step, window));
}

// Gives each test a fresh campaign directory, a PATH on which the recorder is found before a real
// gnuplot, and a time limit for its windows.
class Spiko2Run : public testing::Test {
 protected:
  void SetUp() override {
    // The campaign's order names point 3 and component 2, which is why the expected results below
    // change the y velocities only.
    c = make_campaign("200101_I4", 3, 2);
    probe = c.base + "_Probe_1_(A820).vel";
    old_path = getenv("PATH") ? getenv("PATH") : "";
    // The recorder's directory goes in front, as the first match on PATH wins; the rest of PATH
    // stays usable for other programs.
    setenv("PATH", (c.bin + ":" + old_path).c_str(), 1);
    setenv("GNUPLOT_RECORD_DIR", c.rec.c_str(), 1);
    // The timer is served by the main loop, so it catches a window that waits for input, not code
    // that blocks outside the loop. The ten seconds cover the whole test, not a single window.
    dog = g_timeout_add(10000, watchdog, nullptr);
  }
  void TearDown() override {
    // A timer left behind would fire in the main loop of a later test and end the process there.
    g_source_remove(dog);
    setenv("PATH", old_path.c_str(), 1);
    unsetenv("GNUPLOT_RECORD_DIR");
    remove_tree(c.root);
  }
  // Calls the program's run function in this process with hook() attached. The argument strings
  // are writable and the vector ends in a null pointer, as for a real main; both live until the
  // call returns.
  int run(Script* sc) {
    int argc = 2;
    std::string a0 = "spiko2", a1 = c.dir;
    char* args[] = {a0.data(), a1.data(), nullptr};
    char** argv = args;
    return spiko2_run(&argc, &argv, c.dir.c_str(), hook, sc);
  }
  // The series as the program holds it after reading, with statistics of an unflagged pass.
  void statistics_of(const std::string& text, SpikeSeries* s, SpikePass* p) {
    FILE* f = tmpfile();
    fputs(text.c_str(), f);
    rewind(f);
    // Component 2 matches the fixture's order. A failed ASSERT leaves only this helper, so the
    // calling test continues after it.
    ASSERT_EQ(spike_read_probe(f, 2, s), SPIKE_READ_OK);
    fclose(f);
    spike_differences(s);
    spike_pass_statistics(s, p, nullptr, nullptr);
  }
  Campaign c;
  std::string probe, old_path;
  guint dog = 0;
};

// The four scripts and four data files one pass leaves in the campaign directory, in byte order:
// capitals come before small letters, and '2' before 'u'.
std::vector<std::string> plot_files() {
  return {"SPIKO_1.plt", "SPIKO_2.plt", "SPIKO_3.plt", "SPIKO_4.plt",
          "du_d2u.plt",  "u_d2u.plt",   "u_du.plt",    "ut_datei.plt"};
}

// No detection pass is confirmed, so the saved samples must be identical; only the header line
// gives way to an empty one, and the raw file including its header is kept as .orig.
TEST_F(Spiko2Run, FinishAtTheFirstWindowWritesTheUnchangedSeries) {
  PointData p = smooth_point(300);
  std::string raw = probe_text(p, "vx vy vz cx cy cz\n");
  write_file(probe, raw);
  // Filled inside the step, because the plot files are gone by the time run() returns.
  std::vector<std::string> at_window;
  Script sc;
  sc.passes.push_back([&](GtkWidget* w) {
    // A new window: both path entries show their defaults and are insensitive.
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "spiko2");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(lookup_widget(w, "entry_Bildpfad"))), c.dir.c_str());
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(lookup_widget(w, "entry_Speicherpfad"))), probe.c_str());
    for (const char* name : {"entry_Bildpfad", "button_Bild_Speichern", "entry_Speicherpfad",
                             "button_Speichern_Spike"})
      EXPECT_FALSE(sensitive(w, name)) << name;
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(lookup_widget(w, "label_Bilder_loeschen"))), "Bilder löschen?");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(lookup_widget(w, "label_Spikes_loeschen"))), "Spikes löschen?");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(lookup_widget(w, "label_Speicherpfad"))), "Speichern unter:");
    at_window = list_dir(c.dir);
    EXPECT_EQ(count_lines(file_text(c.dir + "/u_du.plt")), 296);  // samples 3..298
    // Finishing does not save by itself: it unlocks the path entry and the save button, and the
    // second click writes the file and ends the run.
    click(w, "button_SPIKO_Ende");
    EXPECT_TRUE(sensitive(w, "entry_Speicherpfad"));
    EXPECT_TRUE(sensitive(w, "button_Speichern_Spike"));
    click(w, "button_Speichern_Spike");
  });
  ASSERT_EQ(run(&sc), 0);
  EXPECT_EQ(sc.windows, 1);

  std::vector<std::string> expected_at_window = plot_files();
  expected_at_window.insert(expected_at_window.begin() + 4, "0_00");
  expected_at_window.push_back("SPIKOdaten.txt");
  // Sorting makes the position of the inserted name irrelevant; "0_00" ends up first because
  // digits precede letters.
  std::sort(expected_at_window.begin(), expected_at_window.end());
  EXPECT_EQ(at_window, expected_at_window);
  EXPECT_EQ(list_dir(c.dir), (std::vector<std::string>{"0_00", "SPIKOdaten.txt"}));  // deleted
  EXPECT_EQ(file_text(probe), probe_text(p, "\n"));
  EXPECT_EQ(file_text(probe + ".orig"), raw);

  // The four scripts with the statistics of the pass.
  auto s = std::make_unique<SpikeSeries>();
  // The numbers come from the same functions the program uses, so the comparisons below check how
  // they are placed and formatted in the scripts, not whether the statistics are right.
  SpikePass st;
  statistics_of(raw, s.get(), &st);
  char buf[2048];
  // The first ellipse has angle 0: sin(0) removes the slope term and cos(0) is 1, leaving the
  // upper and lower halves of an ellipse with half axes T_u and T_du. Each axis range reaches 1
  // beyond the largest value U or DU.
  snprintf(buf, sizeof buf,
           "reset\nset terminal x11 persist\nset samples 500\n"
           "set title 'Phase Space Plot von dv vs. v'\nset xlabel 'vi [cm/s]'\nset ylabel 'dvi [cm/s]'\n"
           "set xrange [%f:%f]\nset yrange [%f:%f]\na=%f\nb=%f\n"
           "f(x)=sin(0.000000)*x+cos(0.000000)*((1-(x*x)/(a*a))*b*b)**0.5\n"
           "g(x)=sin(0.000000)*x+cos(0.000000)*-((1-(x*x)/(a*a))*b*b)**0.5\n"
           "plot f(x) with lines lt 1,g(x) with lines lt 1,'%s/u_du.plt' using 1:2 with points\n",
           -1 - st.U, st.U + 1, -1 - st.DU, st.DU + 1, st.T_u, st.T_du, c.dir.c_str());
  // Read from the recorder's copies, numbered by call order, since the scripts in the campaign
  // directory have been deleted.
  EXPECT_EQ(file_text(c.rec + "/001-SPIKO_1.plt"), buf);
  std::string s2 = file_text(c.rec + "/002-SPIKO_2.plt");
  EXPECT_NE(s2.find("'" + c.dir + "/du_d2u.plt'"), std::string::npos) << s2;
  // Only the third plot is turned by theta, so its fragment is checked with the real angle and the
  // half axes a and b.
  snprintf(buf, sizeof buf, "a=%f\nb=%f\nf(x)=sin(%f)*x+cos(%f)*", st.a, st.b, st.theta, st.theta);
  std::string s3 = file_text(c.rec + "/003-SPIKO_3.plt");
  EXPECT_NE(s3.find(buf), std::string::npos) << s3;
  EXPECT_NE(s3.find("set title 'Phase Space Plot von d2v vs. v'"), std::string::npos);
  snprintf(buf, sizeof buf,
           "reset\nset terminal x11 persist\nset title 'Datenreihe von v vs. samples'\n"
           "set xlabel 'samplesi [-]'\nset ylabel 'vi [cm/s]'\nset xrange [0:300.040000]\n"
           "set yrange [%f:%f]\nplot '%s/ut_datei.plt' using 1:2 with line\n",
           -2 - st.U, st.U + 2, c.dir.c_str());
  EXPECT_EQ(file_text(c.rec + "/004-SPIKO_4.plt"), buf);
  // One window means four gnuplot calls; more would point to a second pass.
  EXPECT_EQ(recorded_calls(c).size(), 4u);
}

TEST_F(Spiko2Run, PassesKeepAndDeleteImagesAndSaveElsewhere) {
  PointData p = smooth_point(200);
  // Indices 10, 27, up to 163 (10 + 17 * 9): single samples well inside the series, so each gap
  // has good neighbours on both sides. The z correlations are lowered although y is despiked, so a
  // bad beam in one component must flag the sample for the others.
  for (int k = 0; k < 10; k++) p.corz[10 + 17 * k] = 69.0;  // z correlations flag 10 samples
  std::string raw = probe_text(p, "header\n");
  write_file(probe, raw);
  // Outside the campaign directory, so listings of the two stay separate, but under the root that
  // TearDown removes.
  std::string target = c.root + "/bilder";
  mkdir(target.c_str(), 0755);
  std::string other = c.root + "/bereinigt.vel";
  Script sc;
  sc.passes.push_back([&](GtkWidget* w) {
    // Two samples at each end are not plotted: 200 - 4 = 196.
    EXPECT_EQ(count_lines(file_text(c.dir + "/ut_datei.plt")), 196);  // nothing flagged yet
    // Keeping images takes two clicks: the first unlocks the path entry, the second accepts the
    // typed target. The pass's files reach the target only after the window is finished, which is
    // why the next step checks them.
    click(w, "button_Bild_behalten");
    EXPECT_TRUE(sensitive(w, "entry_Bildpfad"));
    EXPECT_TRUE(sensitive(w, "button_Bild_Speichern"));
    type(w, "entry_Bildpfad", target);
    click(w, "button_Bild_Speichern");
    click(w, "button_Spike_loeschen");
  });
  sc.passes.push_back([&](GtkWidget* w) {
    // Pass 1's files were moved under their kept names; this pass has its own, without the
    // ten samples flagged in pass 1.
    EXPECT_EQ(list_dir(target), (std::vector<std::string>{"dud2u.plt", "spiko1.plt", "spiko2.plt",
                                                          "spiko3.plt", "spiko4.plt", "ud2u.plt",
                                                          "udu.plt", "ut.plt"}));
    EXPECT_EQ(count_lines(file_text(target + "/ut.plt")), 196);
    // 196 plotted samples less the 10 flagged: 186. The kept copy still has 196, as it was drawn
    // before anything was flagged.
    EXPECT_EQ(count_lines(file_text(c.dir + "/ut_datei.plt")), 186);
    EXPECT_FALSE(sensitive(w, "entry_Bildpfad"));  // a new window starts insensitive
    // The choice to keep and the target carry over from the previous window even though the entry
    // is locked again, so nothing has to be typed a second time.
    click(w, "button_Spike_loeschen");             // keep images again, same target
  });
  sc.passes.push_back([&](GtkWidget* w) {
    EXPECT_EQ(count_lines(file_text(target + "/ut.plt")), 186);  // replaced by pass 2's copy
    // Revokes the keeping, so the files of this third pass are deleted from the campaign directory
    // instead of moved.
    click(w, "button_Bild_loeschen");
    click(w, "button_SPIKO_Ende");
    type(w, "entry_Speicherpfad", other);
    click(w, "button_Speichern_Spike");
  });
  ASSERT_EQ(run(&sc), 0);
  EXPECT_EQ(sc.windows, 3);
  EXPECT_EQ(count_lines(file_text(target + "/ut.plt")), 186);
  // The kept script still plots the data file by its place in the campaign directory.
  EXPECT_NE(file_text(target + "/spiko4.plt").find("'" + c.dir + "/ut_datei.plt'"), std::string::npos);
  EXPECT_EQ(list_dir(c.dir), (std::vector<std::string>{"0_00", "SPIKOdaten.txt"}));
  EXPECT_EQ(file_text(probe), raw);  // saved elsewhere: probe file untouched
  EXPECT_FALSE(file_exists(probe + ".orig"));

  // Expected output: the ten samples filled by the spline, 10 flag events in the last pass (5 %).
  auto s = std::make_unique<SpikeSeries>();
  SpikePass st;
  statistics_of(raw, s.get(), &st);
  // The flags are set by hand at the known places, so the expected result does not depend on the
  // detection, only on the filling.
  for (int k = 0; k < 10; k++) s->flag[10 + 17 * k] = true;
  spike_fill_all(s.get());
  // Starts from the original point and replaces y alone; the other velocities and all correlations
  // must be written back as read.
  PointData after = p;
  for (int i = 1; i <= 200; i++) after.vy[i] = s->v[i];
  // Guards the comparison below: if the fill gave back the old values, an output that was never
  // despiked would also match.
  for (int k = 0; k < 10; k++) ASSERT_NE(after.vy[10 + 17 * k], p.vy[10 + 17 * k]);
  EXPECT_EQ(file_text(other), probe_text(after, "\n"));
  // Three windows with four plots each.
  EXPECT_EQ(recorded_calls(c).size(), 12u);
}

// The marker depends on the share of samples flagged in the last detection pass, with 10 % already
// counting as too many: 20 of 200 is marked, 10 of 200 is not.
TEST_F(Spiko2Run, MarkerLineCountsTheLastPassOnly) {
  struct Case {
    int flagged, detections;
    bool marker;
    const char* why;
  } cases[] = {
      {10, 2, false, "5 % twice: the sum would be 10 %, but count restarts each pass"},
      {20, 1, true, "exactly 10 %"},
      {24, 2, true, "12 % in the last pass"},
      {24, 0, false, "finished at the first window: nothing detected"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    PointData p = smooth_point(200);
    // Every eighth sample from 5 on; with 24 flagged the last is 5 + 8 * 23 = 189, still within
    // the 200, and no two are neighbours.
    for (int j = 0; j < k.flagged; j++) p.corx[5 + 8 * j] = 10.0;
    write_file(probe, probe_text(p, "h\n"));
    Script sc;
    // Each confirmed detection opens another window, so a case shows detections + 1 windows and
    // the last one needs the finishing step added below.
    for (int d = 0; d < k.detections; d++)
      sc.passes.push_back([](GtkWidget* w) { click(w, "button_Spike_loeschen"); });
    sc.passes.push_back([](GtkWidget* w) {
      click(w, "button_SPIKO_Ende");
      click(w, "button_Speichern_Spike");
    });
    ASSERT_EQ(run(&sc), 0);
    std::string out = file_text(probe);
    // Takes the first line with its newline, so an unmarked file must begin with an entirely empty
    // line.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), k.marker ? "Mehr als 10 % Fehler\n" : "\n");
    if (k.marker) {
      // A marked probe file ends the next run at once: no plot, no window, nothing changed.
      size_t calls = recorded_calls(c).size();
      auto files = list_dir(c.lamella_dir);
      // An empty script: if a window did open, hook() would find no step and stop the process.
      Script none;
      EXPECT_EQ(run(&none), 0);
      EXPECT_EQ(none.windows, 0);
      EXPECT_EQ(recorded_calls(c).size(), calls);
      EXPECT_EQ(file_text(probe), out);
      EXPECT_EQ(list_dir(c.lamella_dir), files);
    }
    // The next case writes other data to the same probe path, to which this raw copy would not
    // belong.
    unlink((probe + ".orig").c_str());
  }
}

TEST_F(Spiko2Run, OutputThatCannotBeCreatedIsAskedForAgain) {
  PointData p = smooth_point(100);
  write_file(probe, probe_text(p, "h\n"));
  // The parent directories do not exist, so opening the output fails while the path itself is an
  // ordinary one.
  std::string bad = c.root + "/no/such/dir/out.vel";
  std::string good = c.root + "/out.vel";
  Script sc;
  sc.passes.push_back([&](GtkWidget* w) {
    click(w, "button_SPIKO_Ende");
    type(w, "entry_Speicherpfad", bad);
    click(w, "button_Speichern_Spike");
  });
  std::string dialog_text;
  // Stage 1 reuses the same review window, now with an error dialog on top. The dialog is reached
  // only through the list of toplevels, as it has no name in the window.
  sc.retry = [&](GtkWidget* w) {
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
      if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
        gchar* text = nullptr;
        g_object_get(l->data, "text", &text, NULL);
        // g_object_get returns a copy of the text, which has to be copied once more and then
        // freed.
        dialog_text = text ? text : "";
        g_free(text);
        // Answers the dialog as the user would, before going on in the review window.
        gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CLOSE);
      }
    }
    // Frees the list only; the windows in it belong to GTK.
    g_list_free(tops);
    EXPECT_TRUE(sensitive(w, "entry_Speicherpfad"));
    EXPECT_TRUE(sensitive(w, "button_Speichern_Spike"));
    // The decision to finish stands: another pass can no longer be started, only another path
    // given.
    EXPECT_FALSE(sensitive(w, "button_Spike_loeschen"));
    type(w, "entry_Speicherpfad", good);
    click(w, "button_Speichern_Spike");
  };
  ASSERT_EQ(run(&sc), 0);
  EXPECT_EQ(sc.retries, 1);
  EXPECT_EQ(dialog_text, "Die Datei kann nicht angelegt werden:\n" + bad);
  EXPECT_EQ(file_text(good), probe_text(p, "\n"));
  // The failed attempt must leave the probe file alone, its old header included.
  EXPECT_EQ(file_text(probe), probe_text(p, "h\n"));
}

TEST_F(Spiko2Run, ClosingTheWindowEndsWithoutSaving) {
  PointData p = smooth_point(100);
  // A sample that will be flagged, so the series in memory differs from the file when the window
  // is closed and a stray save would show.
  p.corx[50] = 0.0;
  std::string raw = probe_text(p, "h\n");
  write_file(probe, raw);
  Script sc;
  sc.passes.push_back([](GtkWidget* w) { click(w, "button_Spike_loeschen"); });
  sc.passes.push_back([](GtkWidget* w) {
    click(w, "button_SPIKO_Ende");
    close_by_window_manager(w);
  });
  // Closing the window counts as a normal end, not as an error.
  ASSERT_EQ(run(&sc), 0);
  EXPECT_EQ(sc.windows, 2);
  EXPECT_EQ(file_text(probe), raw);
  // Neither a raw copy nor a leftover temporary file may appear beside the probe file.
  EXPECT_EQ(list_dir(c.lamella_dir), (std::vector<std::string>{"3_Probe_1_(A820).vel"}));
  EXPECT_EQ(list_dir(c.dir), (std::vector<std::string>{"0_00", "SPIKOdaten.txt"}));
}

TEST_F(Spiko2Run, KeptImagesWithoutTargetStayInTheCampaign) {
  PointData p = smooth_point(100);
  write_file(probe, probe_text(p, "h\n"));
  Script sc;
  sc.passes.push_back([](GtkWidget* w) {
    // Keeps the images, but the image save button is never pressed, so no target is set and the
    // files stay where gnuplot read them.
    click(w, "button_Bild_behalten");
    click(w, "button_SPIKO_Ende");
    click(w, "button_Speichern_Spike");
    EXPECT_FALSE(sensitive(w, "entry_Bildpfad"));
  });
  ASSERT_EQ(run(&sc), 0);
  std::vector<std::string> expected = plot_files();
  expected.push_back("0_00");
  expected.push_back("SPIKOdaten.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(list_dir(c.dir), expected);
}

// A 400-sample probe file with spikes in x, a low z correlation and a run of 14 low y
// correlations, reviewed in three windows (two detection passes). The expected files were made by
// tests/golden/despike_model.py, an independent model of the despiker in Python that emulates the
// single-precision spline by rounding every operation to a float.
TEST_F(Spiko2Run, GoldenProbeMatchesTheIndependentModel) {
  const std::string golden = SPIKO_GOLDEN_DIR;
  // Replaces the fixture's order: point 5, component 1.
  write_file(c.dir + "/SPIKOdaten.txt", "0_00\t5\t1\n");
  std::string probe5 = c.lamella_dir + "/5_Probe_1_(A820).vel";
  write_file(probe5, file_text(golden + "/probe_5.vel"));
  std::string third_window;
  Script sc;
  sc.passes.push_back([](GtkWidget* w) { click(w, "button_Spike_loeschen"); });
  sc.passes.push_back([](GtkWidget* w) { click(w, "button_Spike_loeschen"); });
  sc.passes.push_back([&](GtkWidget* w) {
    // Read while the window is open; the next pass or the end of the run would remove it.
    third_window = file_text(c.dir + "/u_du.plt");
    click(w, "button_SPIKO_Ende");
    click(w, "button_Speichern_Spike");
  });
  ASSERT_EQ(run(&sc), 0);
  EXPECT_EQ(sc.windows, 3);
  std::string want = file_text(golden + "/probe_5.pass3.expected");
  // Stops here if the golden file has no content, so that an empty expectation cannot match an
  // empty result.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(golden_difference(want, third_window), "");
  // The rotated ellipse of the third window (the twelfth gnuplot call: four per window).
  want = file_text(golden + "/probe_5.spiko3.expected");
  // The golden file carries a placeholder of six characters because the campaign directory differs
  // from run to run; the real path is put in before comparing.
  size_t at = want.find("@DATA@");
  ASSERT_NE(at, std::string::npos);
  want.replace(at, 6, "'" + c.dir + "/u_d2u.plt'");
  // The first two windows make 8 calls, so the third script of the third window is recorded as
  // number 011.
  EXPECT_EQ(golden_difference(want, file_text(c.rec + "/011-SPIKO_3.plt")), "");
  want = file_text(golden + "/probe_5.vel.expected");
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(golden_difference(want, file_text(probe5)), "");
}

// Every widget of the review window under its name, of its kind, at its place in its table, with
// the stock images, texts and spacings of the window layout.
TEST(Spiko2Window, WidgetsNamesAndLayout) {
  Spiko2State st{};
  // The paths need not exist: the window only shows them. The state is local and outlives the
  // window, which is destroyed at the end of the test.
  GtkWidget* w = create_window_SPIKO(&st, "/camp", "/camp/0_00/1_Probe_1_(A820).vel");
  ASSERT_EQ(lookup_widget(w, "window_SPIKO"), w);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "spiko2");
  GtkWidget* vbox = lookup_widget(w, "vbox1");
  EXPECT_TRUE(GTK_IS_VBOX(vbox));
  EXPECT_EQ(gtk_widget_get_parent(vbox), w);
  EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(vbox)), 5);
  EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(vbox)), 10u);

  // In vbox1, in this order; the tables expand and fill.
  const struct {
    const char* name;
    gboolean expand;
  } boxed[] = {{"label_Bilder_loeschen", FALSE}, {"table1", TRUE}, {"label_Spikes_loeschen", FALSE},
               {"table2", TRUE}};
  GList* children = gtk_container_get_children(GTK_CONTAINER(vbox));
  // Must hold before the loop, which takes four children by index.
  ASSERT_EQ(g_list_length(children), 4u);
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE(boxed[k].name);
    GtkWidget* child = GTK_WIDGET(g_list_nth_data(children, k));
    EXPECT_EQ(child, lookup_widget(w, boxed[k].name));
    gboolean expand = FALSE, fill = FALSE;
    gtk_box_query_child_packing(GTK_BOX(vbox), child, &expand, &fill, nullptr, nullptr);
    // Only the tables are required to take up extra space; the packing of the labels is left open.
    if (boxed[k].expand) {
      EXPECT_TRUE(expand);
      EXPECT_TRUE(fill);
    }
  }
  g_list_free(children);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(lookup_widget(w, "label_Bilder_loeschen"))), "Bilder löschen?");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(lookup_widget(w, "label_Spikes_loeschen"))), "Spikes löschen?");
  for (const char* t : {"table1", "table2"}) {
    GtkTable* table = GTK_TABLE(lookup_widget(w, t));
    guint rows = 0, cols = 0;
    g_object_get(table, "n-rows", &rows, "n-columns", &cols, NULL);
    EXPECT_EQ(rows, 2u) << t;
    EXPECT_EQ(cols, 4u) << t;
    EXPECT_EQ(gtk_table_get_default_row_spacing(table), 5u) << t;
    EXPECT_EQ(gtk_table_get_default_col_spacing(table), 5u) << t;
  }

  enum Kind { IMAGE_BUTTON, STOCK_BUTTON, LABEL, ENTRY };
  const struct {
    const char* name;
    const char* table;
    guint col, row;
    Kind kind;
    const char* text;  // stock id, label text or entry text
    gboolean sensitive;
  } cells[] = {
      {"button_Bild_loeschen", "table1", 0, 0, IMAGE_BUTTON, "gtk-apply", TRUE},
      {"button_Bild_behalten", "table1", 0, 1, IMAGE_BUTTON, "gtk-cancel", TRUE},
      {"label_Bild_speichern", "table1", 1, 1, LABEL, "Speichern unter:", TRUE},
      {"entry_Bildpfad", "table1", 2, 1, ENTRY, "/camp", FALSE},
      {"button_Bild_Speichern", "table1", 3, 1, STOCK_BUTTON, "gtk-save", FALSE},
      {"button_Spike_loeschen", "table2", 0, 0, IMAGE_BUTTON, "gtk-apply", TRUE},
      {"button_SPIKO_Ende", "table2", 0, 1, IMAGE_BUTTON, "gtk-cancel", TRUE},
      {"label_Speicherpfad", "table2", 1, 1, LABEL, "Speichern unter:", TRUE},
      {"entry_Speicherpfad", "table2", 2, 1, ENTRY, "/camp/0_00/1_Probe_1_(A820).vel", FALSE},
      {"button_Speichern_Spike", "table2", 3, 1, STOCK_BUTTON, "gtk-save", FALSE},
  };
  for (const auto& k : cells) {
    SCOPED_TRACE(k.name);
    GtkWidget* widget = lookup_widget(w, k.name);
    ASSERT_NE(widget, nullptr);
    GtkWidget* table = lookup_widget(w, k.table);
    ASSERT_EQ(gtk_widget_get_parent(widget), table);
    // Start values outside the 2 by 4 table, so a property that was not filled in cannot pass as a
    // valid cell.
    guint left = 99, top = 99;
    GtkAttachOptions xopt;
    gtk_container_child_get(GTK_CONTAINER(table), widget, "left-attach", &left, "top-attach", &top,
                            "x-options", &xopt, NULL);
    EXPECT_EQ(left, k.col);
    EXPECT_EQ(top, k.row);
    EXPECT_EQ((xopt & GTK_EXPAND) != 0, k.kind == ENTRY);  // only the path entries expand
    EXPECT_EQ(gtk_widget_get_sensitive(widget), k.sensitive);
    // The meaning of text depends on the kind: a stock id on the image inside the button, the
    // button's own label, or the text shown.
    switch (k.kind) {
      case IMAGE_BUTTON: {
        GtkWidget* image = gtk_bin_get_child(GTK_BIN(widget));
        ASSERT_TRUE(GTK_IS_IMAGE(image));
        gchar* stock = nullptr;
        g_object_get(image, "stock", &stock, NULL);
        EXPECT_STREQ(stock, k.text);
        g_free(stock);
        break;
      }
      case STOCK_BUTTON:
        EXPECT_TRUE(gtk_button_get_use_stock(GTK_BUTTON(widget)));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widget)), k.text);
        break;
      case LABEL: {
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget)), k.text);
        // Starts at the opposite edge, so the check fails if the call does not set it.
        gfloat xalign = 1.0f;
        gtk_misc_get_alignment(GTK_MISC(widget), &xalign, nullptr);
        EXPECT_EQ(xalign, 0.0f);  // left-aligned
        break;
      }
      case ENTRY:
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(widget)), k.text);
        break;
    }
  }
  gtk_widget_destroy(w);
}

// Refused before any plot or window, through the real program: message naming the file,
// status 1, every file of the campaign as before.
TEST_F(Spiko2Run, HostileOrBrokenInputIsRefusedAndNothingChanges) {
  struct Case {
    const char* why;
    std::function<void(const Campaign&, const std::string& probe)> prepare;
    std::string message;  // after "spiko2: "; the file named follows
    std::string file;     // relative to the campaign directory
  } cases[] = {
      {"component 5", []([[maybe_unused]] const Campaign& c, [[maybe_unused]] const std::string& probe) { write_file(c.dir + "/SPIKOdaten.txt", "0_00 3 5\n"); },
       "Komponente 5 ist nicht 1, 2 oder 3, nichts geaendert: ", "/SPIKOdaten.txt"},
      {"probe file read-only", []([[maybe_unused]] const Campaign& c, [[maybe_unused]] const std::string& probe) { chmod(probe.c_str(), 0444); },
       "Datei ist schreibgeschuetzt, nichts geaendert: ", "/0_00/3_Probe_1_(A820).vel"},
      {"raw copy empty", []([[maybe_unused]] const Campaign& c, [[maybe_unused]] const std::string& probe) { write_file(probe + ".orig", ""); },
       "Rohdatenkopie ist keine regulaere, nicht leere Datei, nichts geaendert: ",
       "/0_00/3_Probe_1_(A820).vel.orig"},
      {"raw copy a dangling link", []([[maybe_unused]] const Campaign& c, [[maybe_unused]] const std::string& probe) { symlink("nowhere", (probe + ".orig").c_str()); },
       "Rohdatenkopie ist keine regulaere, nicht leere Datei, nichts geaendert: ",
       "/0_00/3_Probe_1_(A820).vel.orig"},
      {"binary garbage", []([[maybe_unused]] const Campaign& c, [[maybe_unused]] const std::string& probe) { write_file(probe, std::string("\x7f" "ELF\x02\x01\x01\0\0", 9)); },
       "Binaerdaten an Byte 1, keine Messwerte, nichts geaendert: ", "/0_00/3_Probe_1_(A820).vel"},
      {"an infinite sample", []([[maybe_unused]] const Campaign& c, [[maybe_unused]] const std::string& probe) {
         std::string v = file_text(probe);
         // Skips three newlines, those of the header and of samples 1 and 2, to reach the start of
         // sample 3. The replaced field is x while the order asks for component 2, so columns that
         // are not being despiked are checked as well.
         size_t line3 = v.find('\n', v.find('\n', v.find('\n') + 1) + 1) + 1;
         v.replace(line3, v.find('\t', line3) - line3, "-inf");
         write_file(probe, v);
       },
       "Messwert 3 ist nan oder unendlich, nichts geaendert: ", "/0_00/3_Probe_1_(A820).vel"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    PointData p = smooth_point(100);
    // Gives the despiker something to flag, so a run that was not refused would change the file.
    p.corx[40] = 0.0;
    write_file(probe, probe_text(p, "h\n"));
    k.prepare(c, probe);
    // Taken after prepare, so the spoiled state itself is what must survive.
    std::string before = campaign_snapshot(c);
    std::string err;
    // Under a time limit: a program that does not refuse opens its window and waits (124).
    EXPECT_EQ(run_argv({"/usr/bin/timeout", "20", SPIKO2_BIN, c.dir}, c, nullptr, &err), 1);
    EXPECT_EQ(err, "spiko2: " + k.message + c.dir + k.file + "\n");
    EXPECT_EQ(campaign_snapshot(c), before);
    EXPECT_TRUE(recorded_calls(c).empty());
    // Clears links, raw copies and the read-only file, so that the next case can write its probe
    // file anew.
    for (const auto& name : list_dir(c.lamella_dir)) remove_tree(c.lamella_dir + "/" + name);
    // Restores the order that the first case overwrote.
    write_file(c.dir + "/SPIKOdaten.txt", "0_00\t3\t2\n");
  }
  std::string err;
  EXPECT_EQ(run_program(SPIKO2_BIN, c.root + "/none", c, &err), 1);
  EXPECT_EQ(err, "spiko2: Kampagnenverzeichnis nicht gefunden: " + c.root + "/none\n");
  EXPECT_EQ(run_program(SPIKO2_BIN, c.dir + "/SPIKOdaten.txt", c, &err), 1);
  EXPECT_EQ(err, "spiko2: Kampagnenverzeichnis ist kein Verzeichnis: " + c.dir + "/SPIKOdaten.txt\n");
}

// Links placed under the names of the plot files are removed, never written through.
TEST_F(Spiko2Run, LinksUnderThePlotFileNamesAreNeverWrittenThrough) {
  PointData p = smooth_point(100);
  write_file(probe, probe_text(p, "h\n"));
  write_file(c.lamella_dir + "/7_Probe_1_(A820).vel.orig", "raw of point 7\n");
  // The link text is relative to the campaign directory, where the links lie, and leads to another
  // point's raw copy. Writing through any of them would destroy that file.
  for (const char* name : {"u_du.plt", "ut_datei.plt", "SPIKO_1.plt", "SPIKO_4.plt"})
    ASSERT_EQ(symlink("0_00/7_Probe_1_(A820).vel.orig", (c.dir + "/" + name).c_str()), 0);
  Script sc;
  sc.passes.push_back([](GtkWidget* w) {
    click(w, "button_SPIKO_Ende");
    click(w, "button_Speichern_Spike");
  });
  ASSERT_EQ(run(&sc), 0);
  EXPECT_EQ(file_text(c.lamella_dir + "/7_Probe_1_(A820).vel.orig"), "raw of point 7\n");
  EXPECT_EQ(list_dir(c.dir), (std::vector<std::string>{"0_00", "SPIKOdaten.txt"}));
  // A complete first script has 13 lines, from reset to plot; the victim's single line would show
  // that gnuplot was given the link.
  EXPECT_EQ(count_lines(file_text(c.rec + "/001-SPIKO_1.plt")), 13);
  EXPECT_EQ(file_text(probe), probe_text(p, "\n"));
}

TEST_F(Spiko2Run, FailedPlotIsStatusOneAfterTheProbeFileWasWritten) {
  PointData p = smooth_point(100);
  write_file(probe, probe_text(p, "h\n"));
  // Makes the recorder report failure for every plot. TearDown does not reset this variable, so
  // the test does so itself right after the run.
  setenv("GNUPLOT_RECORD_STATUS", "1", 1);
  Script sc;
  std::string dialog_text;
  // The step reads the dialog but does not answer it: the review window stays usable while it is
  // open.
  sc.passes.push_back([&](GtkWidget* w) {
    // The review window says so in a dialog of its own.
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t; t = t->next)
      if (GTK_IS_MESSAGE_DIALOG(t->data) && gtk_widget_get_visible(GTK_WIDGET(t->data))) {
        gchar* text = nullptr;
        g_object_get(t->data, "text", &text, nullptr);
        if (text) dialog_text = text;
        g_free(text);
      }
    g_list_free(tops);
    click(w, "button_SPIKO_Ende");
    click(w, "button_Speichern_Spike");
  });
  testing::internal::CaptureStderr();
  int status = run(&sc);
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("GNUPLOT_RECORD_STATUS");
  // The failed plots are remembered until the end: the output is still written, and only the exit
  // status tells.
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("spiko2: gnuplot endete mit Status 1: " + c.dir + "/SPIKO_1.plt\n"),
            std::string::npos) << err;
  EXPECT_NE(err.find("spiko2: ein Plot ist fehlgeschlagen, die Ausgabe ist geschrieben: " + probe + "\n"),
            std::string::npos) << err;
  EXPECT_EQ(file_text(probe), probe_text(p, "\n"));
  EXPECT_EQ(dialog_text,
            "4 von 4 Plots dieses Durchgangs konnten nicht gezeichnet werden (gnuplot).\n"
            "Die Meldungen stehen in der Fehlerausgabe; das Programm endet mit Status 1.");
}

// A probe-file campaign despiked by spikoall with K passes equals this program run on each
// component in turn, the user confirming K detection passes and saving to the probe path; the
// marker line "Mehr als 10 % Fehler" is decided once per point, after all components.
TEST_F(Spiko2Run, CampaignDespikerEqualsTheReviewedRunPerComponent) {
  const char* const marker = "Mehr als 10 % Fehler\n";
  std::string ref = c.root + "/ref", all = c.root + "/all";
  // Builds the same two points in both directories: one with velocity spikes, including a
  // neighbouring pair at 40 and 41, and one with enough bad correlations to be marked.
  auto make = [&](const std::string& d) {
    mkdir(d.c_str(), 0755);
    for (const char* lam : {"0_00", "2_17"}) mkdir((d + "/" + lam).c_str(), 0755);
    PointData a = smooth_point(400, 0.3);
    for (int i : {40, 41, 200, 333}) a.vy[i] += 12.0;
    for (int i : {100, 250}) a.vz[i] -= 9.0;
    write_file(d + "/0_00/1_Probe_1_(A820).vel", probe_text(a, "vx vy vz cx cy cz\n"));
    PointData b = smooth_point(300, 0.3);
    // The last index is 5 + 9 * 31 = 284. 32 of 300 samples are 10.67 %, just above the limit.
    for (int k = 0; k < 32; k++) b.corz[5 + 9 * k] = 50.0;  // 32 of 300: every component marks
    write_file(d + "/2_17/4_Probe_1_(A820).vel", probe_text(b, "\n"));
  };
  make(ref);
  make(all);
  const int passes = 2;
  for (const auto& [lamella, point] : std::vector<std::pair<std::string, int>>{{"0_00", 1}, {"2_17", 4}}) {
    std::string path = ref + "/" + lamella + "/" + std::to_string(point) + "_Probe_1_(A820).vel";
    bool marked = false;
    // Each component's run reads the file the previous one saved, so the results build up in a
    // single probe file.
    for (int comp : {1, 2, 3}) {
      write_file(ref + "/SPIKOdaten.txt", lamella + " " + std::to_string(point) + " " + std::to_string(comp) + "\n");
      Script sc;
      for (int k = 0; k < passes; k++)
        sc.passes.push_back([](GtkWidget* w) { click(w, "button_Spike_loeschen"); });
      sc.passes.push_back([](GtkWidget* w) {
        click(w, "button_SPIKO_Ende");
        click(w, "button_Speichern_Spike");
      });
      // No directory among the arguments here; it reaches the run through the third parameter.
      int argc = 1;
      std::string a0 = "spiko2";
      char* args[] = {a0.data(), nullptr};
      char** argv = args;
      ASSERT_EQ(spiko2_run(&argc, &argv, ref.c_str(), hook, &sc), 0);
      ASSERT_EQ(sc.windows, passes + 1);
      std::string text = file_text(path);
      // True only if the text begins with the marker.
      if (text.rfind(marker, 0) == 0) {
        marked = true;
        // A marked file would end the next component's run at once, without a window. The marker
        // is therefore taken off and remembered.
        write_file(path, "\n" + text.substr(strlen(marker)));
      }
    }
    // Puts the marker back once after all three components. It brings its own newline, so the
    // file's empty first line is dropped with substr(1).
    if (marked) write_file(path, marker + file_text(path).substr(1));
  }
  unlink((ref + "/SPIKOdaten.txt").c_str());
  for (const auto& name : list_dir(ref)) ASSERT_EQ(name.find(".plt"), std::string::npos) << name;

  std::string out, err;
  ASSERT_EQ(run_argv({SPIKOALL_BIN, all, "--passes", "2", "-j", "2"}, c, &out, &err), 0) << err;
  std::string table = file_text(all + "/spikoall.csv");
  // Deleted after reading, as the reference directory has no such table and the listings are
  // compared below.
  unlink((all + "/spikoall.csv").c_str());
  // The raw copies are compared too: after three runs the reference copy must still hold the
  // original data, not the output of the first component.
  for (const char* f : {"/0_00/1_Probe_1_(A820).vel", "/0_00/1_Probe_1_(A820).vel.orig",
                        "/2_17/4_Probe_1_(A820).vel", "/2_17/4_Probe_1_(A820).vel.orig"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(golden_difference(file_text(ref + f), file_text(all + f)), "");
  }
  EXPECT_EQ(list_dir(all), list_dir(ref));
  // Makes sure the marker case really occurred, as two unmarked files would agree as well.
  EXPECT_EQ(file_text(ref + "/2_17/4_Probe_1_(A820).vel").rfind(marker, 0), 0u);
  // Rows: point 4 has 32 flagged samples in every component, single ones (32 spline fills).
  EXPECT_NE(table.find("2_17,4,x,300,10.67,32,0,0,1,300,marked\n2_17,4,y,300,10.67,32,0,0,1,300,marked\n"
                       "2_17,4,z,300,10.67,32,0,0,1,300,marked\n"),
            std::string::npos) << table;
  EXPECT_EQ(table.rfind("lamella,point,component,samples,flagged_percent,spline_fills,line_fills,"
                        "large_gaps,first,last,result\n0_00,1,x,400,", 0), 0u) << table;
}

// Without a probe file the run must end with status 1 and name the path before any plot or window.
TEST_F(Spiko2Run, MissingProbeFileIsReported) {
  Script sc;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(&sc), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(probe), std::string::npos) << err;
  EXPECT_EQ(sc.windows, 0);
  EXPECT_TRUE(recorded_calls(c).empty());
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 77;  // no display: skip
  // Has to follow the GTK start, which takes over the locale of the environment. Under a decimal
  // comma the samples and the expected scripts would be printed as 0,5 instead of 0.5.
  setlocale(LC_ALL, "C");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
