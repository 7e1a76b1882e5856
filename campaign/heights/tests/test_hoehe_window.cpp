// The prompt window of the heights programs, in-process under a display: its widgets, and whole
// walks whose prompts are answered through the window as a user would (entry text + Return, or
// the button), or closed through the window manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "campaign_tree.hpp"
#include "hoehe_callbacks.hpp"
#include "hoehe_interface.hpp"
#include "messpunkt.hpp"
#include "support.hpp"
#include "window_test_support.hpp"

namespace {

namespace fs = std::filesystem;

int g_argc = 1;
char g_arg0[] = "test_hoehe_window";
char* g_argv_store[] = {g_arg0, nullptr};
char** g_argv = g_argv_store;

// How the answering timer handles each prompt it finds.
enum AnswerBy { BY_RETURN, BY_BUTTON, BY_CLOSING };

// State shared between a test and the timer callbacks during one walk. The prompt with index i
// gets answers[i] in the manner how[i % how.size()], so `how` may be shorter than `answers` but
// not empty. After the walk, prompts and titles hold one element per prompt handled, a closed one
// included.
struct Answerer {
  std::vector<std::string> answers;
  std::vector<AnswerBy> how;
  size_t next = 0;
  std::vector<std::string> prompts;  // label texts seen
  std::vector<std::string> titles;
  bool timed_out = false;
};

// Looks for a prompt still waiting among all toplevel windows. A window counts if its
// "window_Hoehe" data points to itself, it is visible and its HoehePrompt is unanswered; that last
// test keeps a tick from answering the same prompt twice. Returns nullptr if there is none.
GtkWidget* visible_prompt() {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* e = all; e; e = e->next) {
    GtkWidget* w = GTK_WIDGET(e->data);
    HoehePrompt* p = static_cast<HoehePrompt*>(g_object_get_data(G_OBJECT(w), "hoehe_prompt"));
    if (g_object_get_data(G_OBJECT(w), "window_Hoehe") == w && GTK_WIDGET_VISIBLE(w) && p &&
        !p->answered)
      found = w;
  }
  // The caller owns the list but not the windows in it, so just the list is freed.
  g_list_free(all);
  return found;
}

// Handles at most one prompt per tick and returns TRUE to stay installed for the next. Once the
// answers are used up, a further prompt is left standing until the watchdog closes it.
gboolean answer_tick(gpointer data) {
  Answerer* a = static_cast<Answerer*>(data);
  GtkWidget* w = visible_prompt();
  if (!w || a->next >= a->answers.size()) return TRUE;
  // Label and title are copied before the prompt is answered, while the widgets surely still
  // exist.
  a->prompts.push_back(gtk_label_get_text(GTK_LABEL(lookup_widget(w, "label_Hoehe"))));
  a->titles.push_back(gtk_window_get_title(GTK_WINDOW(w)));
  GtkWidget* entry = lookup_widget(w, "entry_Abstand");
  gtk_entry_set_text(GTK_ENTRY(entry), a->answers[a->next].c_str());
  // With {BY_BUTTON, BY_RETURN, BY_RETURN} the fourth prompt has index 3, and 3 % 3 = 0 gives
  // BY_BUTTON again.
  AnswerBy how = a->how[a->next % a->how.size()];
  a->next++;
  if (how == BY_RETURN)
    gtk_widget_activate(entry);
  else if (how == BY_BUTTON)
    gtk_button_clicked(GTK_BUTTON(lookup_widget(w, "button")));
  else
    close_through_window_manager(w);
  return TRUE;
}

// Turns a hanging walk into a test failure. It also returns TRUE: the source must still exist when
// walk_through_windows removes it by its id.
gboolean watchdog(gpointer data) {
  static_cast<Answerer*>(data)->timed_out = true;
  GtkWidget* w = visible_prompt();
  if (w) close_through_window_manager(w);  // ends the walk
  return TRUE;
}

// Runs a whole walk with both timers installed. They fire while a main loop runs, so the prompts
// are answered from inside walk_heights, and `a` must outlive the call.
HeightsStatus walk_through_windows(const std::string& campaign, HeightsChain chain, Answerer* a,
                                   std::string* messages_out) {
  HoeheToolkit tk{&g_argc, &g_argv, chain == HEIGHTS_SPLIT_FILES, true};
  guint tick = g_timeout_add(5, answer_tick, a);
  guint dog = g_timeout_add(20000, watchdog, a);
  char* msg = nullptr;
  size_t len = 0;
  FILE* messages = open_memstream(&msg, &len);
  HeightsWalk w;
  HeightsStatus s = walk_heights(campaign.c_str(), chain, ask_height_in_window, &tk, messages, &w);
  // The memory stream sets msg and len reliably only on a flush or close, so the text is copied
  // after fclose; the buffer then belongs to the caller and is freed.
  fclose(messages);
  *messages_out = msg;
  free(msg);
  g_source_remove(tick);
  g_source_remove(dog);
  return s;
}

std::set<std::string> mp_files(const std::string& campaign) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(campaign))
    if (e.is_regular_file() && e.path().extension() == ".mp")
      out.insert(fs::relative(e.path(), campaign));
  return out;
}

// Compares contents and then the set of names. The second check finds surplus ".mp" files and also
// proves that files expected to be empty, such as 3_17/1.mp, exist.
void expect_written(const std::string& campaign, const CampaignCase& cc) {
  std::set<std::string> names;
  for (const ExpectedMp& mp : cc.mp) {
    names.insert(mp.relative);
    EXPECT_EQ(file_text(campaign + "/" + mp.relative), mp.content) << mp.relative;
  }
  EXPECT_EQ(mp_files(campaign), names);
}

// Both catalogue settings must give the same widgets and texts.
TEST(WindowHoehe, WidgetsAndTexts) {
  for (bool catalogue : {true, false}) {
    GtkWidget* w = create_window_Hoehe(catalogue);
    EXPECT_EQ(lookup_widget(w, "window_Hoehe"), w);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "Höhe");
    GtkWindowPosition pos;
    g_object_get(G_OBJECT(w), "window-position", &pos, nullptr);
    EXPECT_EQ(pos, GTK_WIN_POS_CENTER);

    GtkWidget* hbox1 = lookup_widget(w, "hbox1");
    ASSERT_TRUE(GTK_IS_HBOX(hbox1));
    EXPECT_EQ(gtk_widget_get_parent(hbox1), w);
    EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(hbox1)), 5);

    GtkWidget* entry = lookup_widget(w, "entry_Abstand");
    ASSERT_TRUE(GTK_IS_ENTRY(entry));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "15");
    gint width = 0, height = 0;
    gtk_widget_get_size_request(entry, &width, &height);
    EXPECT_EQ(width, 30);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(lookup_widget(w, "label_Einheit"))), "cm");

    GtkWidget* label = lookup_widget(w, "label_Hoehe");
    gboolean expand = FALSE, fill = FALSE;
    guint padding = 0;
    GtkPackType pack;
    gtk_box_query_child_packing(GTK_BOX(hbox1), label, &expand, &fill, &padding, &pack);
    EXPECT_TRUE(expand && fill);
    EXPECT_EQ(padding, 5u);
    gtk_box_query_child_packing(GTK_BOX(hbox1), entry, &expand, &fill, &padding, &pack);
    EXPECT_EQ(padding, 5u);

    // Children in order: prompt, entry, unit, button.
    GList* kids = gtk_container_get_children(GTK_CONTAINER(hbox1));
    ASSERT_EQ(g_list_length(kids), 4u);
    EXPECT_EQ(g_list_nth_data(kids, 0), label);
    EXPECT_EQ(g_list_nth_data(kids, 1), entry);
    EXPECT_EQ(g_list_nth_data(kids, 3), lookup_widget(w, "button"));
    g_list_free(kids);

    GtkWidget* button = lookup_widget(w, "button");
    EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(button)), 3u);
    GtkWidget* image = gtk_bin_get_child(GTK_BIN(button));
    ASSERT_TRUE(GTK_IS_IMAGE(image));
    // The stock name belongs to the image: it is not freed, and it is read before the window is
    // destroyed.
    gchar* stock = nullptr;
    gtk_image_get_stock(GTK_IMAGE(image), &stock, nullptr);
    EXPECT_STREQ(stock, "gtk-apply");
    // GTK keeps a toplevel listed until it is destroyed, and visible_prompt scans that list.
    gtk_widget_destroy(w);
  }
}

TEST(WindowHoehe, SplitFilesCampaignAnsweredThroughTheWindow) {
  std::string c = make_campaign_dir("hoehe-win");
  CampaignCase cc = build_split_campaign(c);
  Answerer a;
  for (const ExpectedAsk& e : cc.asks) a.answers.push_back(e.answer);
  a.how = {BY_RETURN, BY_BUTTON};
  std::string messages;
  EXPECT_EQ(walk_through_windows(c, HEIGHTS_SPLIT_FILES, &a, &messages), HEIGHTS_OK);
  EXPECT_FALSE(a.timed_out);
  EXPECT_EQ(messages, "");
  // A fatal check, because the loop indexes prompts and titles by the expected count.
  ASSERT_EQ(a.prompts.size(), cc.asks.size());
  for (size_t i = 0; i < cc.asks.size(); i++) {
    EXPECT_EQ(a.prompts[i], cc.asks[i].prompt);
    EXPECT_EQ(a.titles[i], "Höhe");
  }
  expect_written(c, cc);
  remove_tree(c);
}

TEST(WindowHoehe, ProbeFileCampaignAnsweredThroughTheWindow) {
  std::string c = make_campaign_dir("hoehe2-win");
  CampaignCase cc = build_probe_campaign(c);
  Answerer a;
  for (const ExpectedAsk& e : cc.asks) a.answers.push_back(e.answer);
  a.how = {BY_BUTTON, BY_RETURN, BY_RETURN};
  std::string messages;
  EXPECT_EQ(walk_through_windows(c, HEIGHTS_PROBE_FILE, &a, &messages), HEIGHTS_OK);
  EXPECT_FALSE(a.timed_out);
  ASSERT_EQ(a.prompts.size(), cc.asks.size());
  for (size_t i = 0; i < cc.asks.size(); i++) EXPECT_EQ(a.prompts[i], cc.asks[i].prompt);
  expect_written(c, cc);
  remove_tree(c);
}

// As the first point of its lamella, 15 is taken as the absolute height. The probe chain turns
// 7_30 into 7.300000 and starts its counted time at 0.02; the three trailing 90s are not written.
TEST(WindowHoehe, DefaultEntryGivesFifteen) {
  std::string c = make_campaign_dir("hoehe-default");
  put_file(c, "7_30/1_Probe_1_(A820).vel", "1\t2\t3\t90\t90\t90\n");
  Answerer a;
  a.answers = {"15"};  // the entry's default text, sent as it stands
  a.how = {BY_BUTTON};
  std::string messages;
  EXPECT_EQ(walk_through_windows(c, HEIGHTS_PROBE_FILE, &a, &messages), HEIGHTS_OK);
  EXPECT_EQ(file_text(c + "/7_30/1.mp"),
            "0.020000\t7.300000\t15.000000\t1.000000\t2.000000\t3.000000\n");
  remove_tree(c);
}

TEST(WindowHoehe, ClosingThePromptEndsTheWalkKeepingWrittenFiles) {
  std::string c = make_campaign_dir("hoehe-close");
  CampaignCase cc = build_split_campaign(c);
  // An older result at the point whose prompt will be closed, to show that the abort leaves it
  // alone.
  put_file(c, "3_17/2.mp", "earlier run\n");
  Answerer a;
  for (const ExpectedAsk& e : cc.asks) a.answers.push_back(e.answer);
  // answer_tick types "-4.5" into the fourth prompt before closing it, so the test also shows that
  // text already entered does not count as an answer.
  a.how = {BY_RETURN, BY_RETURN, BY_RETURN, BY_CLOSING};  // the fourth (3_17 point 2) is closed
  std::string messages;
  EXPECT_EQ(walk_through_windows(c, HEIGHTS_SPLIT_FILES, &a, &messages), HEIGHTS_ABORTED);
  EXPECT_FALSE(a.timed_out);
  EXPECT_EQ(messages, "Keine Hoehe fuer Messpunkt 3_17  2.Pkt. angegeben, Abbruch; " + c +
                          "/3_17/2.mp bleibt unveraendert\n");
  for (size_t i = 0; i < 4; i++)
    EXPECT_EQ(file_text(c + "/" + cc.mp[i].relative), cc.mp[i].content) << cc.mp[i].relative;
  EXPECT_EQ(file_text(c + "/3_17/2.mp"), "earlier run\n");
  // 25_00/1.mp is absent although its control file gives a height: the walk ends before reaching
  // 12_05 and 25_00.
  EXPECT_EQ(mp_files(c), (std::set<std::string>{"0_00/1.mp", "0_00/2.mp", "0_00/4.mp",
                                                "3_17/1.mp", "3_17/2.mp"}));
  EXPECT_EQ(visible_prompt(), nullptr);
  remove_tree(c);
}

}  // namespace

int main(int argc, char** argv) { return run_window_tests(argc, argv); }
