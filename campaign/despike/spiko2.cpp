// The run of the review despiker on one measuring point: checks of the request and the probe
// file, repeated passes of statistics, plots and review window, then filling the flagged samples
// and saving the cleaned probe file.
#include "spiko2.hpp"

#include <cstdio>
#include <string>

#include "spiko2_files.hpp"
#include "spiko2_interface.hpp"
#include "support.hpp"
#include "window_toolkit.hpp"

static SpikeSeries series;  // 3 MB: kept out of the stack

static void set_sensitive(GtkWidget* window, const char* name, gboolean on) {
  gtk_widget_set_sensitive(lookup_widget(window, name), on);
}

// Reports an output file that cannot be created and offers the save entry again. The series is
// already filled, so another detection pass is no longer offered.
static void offer_save_again(GtkWidget* window, const std::string& path) {
  fprintf(stderr, "spiko2: Datei kann nicht angelegt werden: %s\n", path.c_str());
  std::string text = "Die Datei kann nicht angelegt werden:\n" + path;
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window), GTK_DIALOG_DESTROY_WITH_PARENT,
                                             GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "spiko2");
  g_signal_connect_swapped(dialog, "response", G_CALLBACK(gtk_widget_destroy), dialog);
  gtk_widget_show(dialog);
  set_sensitive(window, "entry_Speicherpfad", TRUE);
  set_sensitive(window, "button_Speichern_Spike", TRUE);
  set_sensitive(window, "button_Spike_loeschen", FALSE);
}

// Tells the user in the review window that plots of this pass are missing (the details are on
// the standard error stream); the review itself can go on.
static void show_plot_failure(GtkWidget* window, int failed) {
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(window), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING, GTK_BUTTONS_CLOSE,
      "%d von 4 Plots dieses Durchgangs konnten nicht gezeichnet werden (gnuplot).\n"
      "Die Meldungen stehen in der Fehlerausgabe; das Programm endet mit Status 1.", failed);
  gtk_window_set_title(GTK_WINDOW(dialog), "spiko2");
  g_signal_connect_swapped(dialog, "response", G_CALLBACK(gtk_widget_destroy), dialog);
  gtk_widget_show(dialog);
}

// A plot that gnuplot could not draw is a failure of the run, reported when the run ends (after
// the output, if any, was written). Returns the exit status 1.
static int plot_failure(const char* written) {
  if (written)
    fprintf(stderr, "spiko2: ein Plot ist fehlgeschlagen, die Ausgabe ist geschrieben: %s\n", written);
  else
    fprintf(stderr, "spiko2: ein Plot ist fehlgeschlagen, nichts gespeichert\n");
  return 1;
}

int spiko2_run(int* argc, char*** argv, const char* dir_text, Spiko2WindowHook hook, void* ctx) {
  SpikeSeries* s = &series;
  if (spike_check_campaign("spiko2", dir_text) != 0) return 1;
  std::string dir(dir_text);
  SpikeRequest req;
  if (spike_load_request("spiko2", dir, &req) != 0) return 1;
  if (spike_check_component("spiko2", req, dir + "/SPIKOdaten.txt") != 0) return 1;
  std::string probe = spiko2_probe_path(dir, req);
  FILE* pf = spike_open_input("spiko2", probe);
  if (!pf) return 1;
  if (spike_check_text("spiko2", pf, probe) != 0) {
    fclose(pf);
    return 1;
  }
  int rc = spike_read_probe(pf, req.component, s);
  fclose(pf);
  if (rc == SPIKE_READ_MARKED) return 0;
  if (rc == SPIKE_READ_TOO_LONG) {
    fprintf(stderr, "spiko2: mehr als %d Messwerte, nichts geaendert: %s\n", SPIKE_CAPACITY,
            probe.c_str());
    return 1;
  }
  if (spike_check_finite("spiko2", s, probe, probe) != 0) return 1;
  // The probe file is the default output: refuse it before the review, not after.
  if (spike_check_rewritable("spiko2", probe) != 0) return 1;
  spike_differences(s);
  bool plot_failed = false;

  Spiko2State st{};
  GtkWidget* window = nullptr;
  int passes = 0;
  bool toolkit = false;
  SpikePass pass{};
  while (st.finish == 0) {
    if (passes > 0) gtk_widget_destroy(window);
    passes++;
    spiko2_pass_files(dir, s, &pass);
    int failed_plots = spiko2_plots(dir, s, &pass);
    if (failed_plots != 0) plot_failed = true;
    if (!toolkit) {
      if (!start_window_toolkit(*argc, *argv)) {
        fprintf(stderr, "spiko2: keine Anzeige verfuegbar\n");
        spiko2_dispose_plots(dir, 0, "");
        return 1;
      }
      toolkit = true;
    }
    window = create_window_SPIKO(&st, dir.c_str(), probe.c_str());
    gtk_widget_show(window);
    if (failed_plots != 0) show_plot_failure(window, failed_plots);
    if (hook) hook(window, passes, 0, ctx);
    gtk_main();
    spiko2_dispose_plots(dir, st.keep_images, st.image_target);
    if (st.closed) {
      gtk_widget_destroy(window);
      return plot_failed ? plot_failure(nullptr) : 0;
    }
    if (st.finish == 1) break;
    s->count = 0;
    spike_detect(s, &pass, SPIKE_COR_XYZ, nullptr);
  }

  spike_fill_all(s);
  while (spiko2_write_output(st.output_path, probe, s, req.component) != 0) {
    offer_save_again(window, st.output_path);
    if (hook) hook(window, passes, 1, ctx);
    gtk_main();
    if (st.closed) {
      gtk_widget_destroy(window);
      return plot_failed ? plot_failure(nullptr) : 0;
    }
  }
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
  return plot_failed ? plot_failure(st.output_path.c_str()) : 0;
}
