// Shared pieces of the in-process window tests: the window manager's close request and the
// start of the test program under a display (77, skipped, without one).
#include "window_test_support.hpp"

#include <gtest/gtest.h>

#include <clocale>

void close_through_window_manager(GtkWidget* window) {
  GdkEvent* ev = gdk_event_new(GDK_DELETE);
  ev->any.window = GDK_WINDOW(g_object_ref(window->window));
  ev->any.send_event = TRUE;
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

int run_window_tests(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 77;
  setlocale(LC_ALL, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
