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

int spiko2_run(int* argc, char*** argv, const char* dir_text, Spiko2WindowHook hook, void* ctx) {
  SpikeSeries* s = &series;
  std::string dir(dir_text);
  SpikeRequest req;
  if (spike_load_request("spiko2", dir, &req) != 0) return 1;
  std::string probe = spiko2_probe_path(dir, req);
  FILE* pf = spike_open_input("spiko2", probe);
  if (!pf) return 1;
  int rc = spike_read_probe(pf, req.component, s);
  fclose(pf);
  if (rc == SPIKE_READ_MARKED) return 0;
  if (rc == SPIKE_READ_TOO_LONG) {
    fprintf(stderr, "spiko2: mehr als %d Messwerte, nichts geaendert: %s\n", SPIKE_CAPACITY,
            probe.c_str());
    return 1;
  }
  spike_differences(s);

  Spiko2State st{};
  GtkWidget* window = nullptr;
  int passes = 0;
  bool toolkit = false;
  SpikePass pass{};
  while (st.finish == 0) {
    if (passes > 0) gtk_widget_destroy(window);
    passes++;
    spiko2_pass_files(dir, s, &pass);
    spiko2_plots(dir, s, &pass);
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
    if (hook) hook(window, passes, 0, ctx);
    gtk_main();
    spiko2_dispose_plots(dir, st.keep_images, st.image_target);
    if (st.closed) {
      gtk_widget_destroy(window);
      return 0;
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
      return 0;
    }
  }
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
  return 0;
}
