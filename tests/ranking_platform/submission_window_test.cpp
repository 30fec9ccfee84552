/*
 * Tests SubmissionWindow, the GTK dialog around the submission flow, on a real X display, skipping
 * every test when none can be opened. Each test points the window at a LoopbackServer and, through
 * SubmissionWindowOptions, records message texts and opened page addresses instead of showing
 * boxes or starting a browser, except one test that answers the real message boxes from a timer.
 * Clicks are delivered by emitting "clicked", which runs the send sequence before Click returns,
 * so assertions follow at once. The tests cover the first texts, a two-mode send with one success
 * and one 404, closing during a send, exact placement, style and tab order, the order of
 * confirmation boxes and requests, and edit-box length limits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "ranking/platform/submission_window.h"
#include "records/records.h"
#include "text/cp932.h"

namespace hk {
namespace {

using testing_support::LoopbackServer;

constexpr const char* kPage = "http://127.0.0.1/hebikagi/index.htm";

bool DisplayAvailable() {
  const char* display = std::getenv("DISPLAY");
  // The static makes gtk_init_check run at most once per process, its result shared by every test;
  // an unset or empty DISPLAY skips it entirely.
  static const bool ready = display && *display && gtk_init_check(nullptr, nullptr);
  return ready;
}

// Widgets that are neither labels nor entries are read as buttons.
std::string Text(GtkWidget* w) {
  if (GTK_IS_LABEL(w)) return gtk_label_get_text(GTK_LABEL(w));
  if (GTK_IS_ENTRY(w)) return gtk_entry_get_text(GTK_ENTRY(w));
  return gtk_button_get_label(GTK_BUTTON(w));
}

// Drops a timeout that has not fired, so that it cannot reach a released window.
void RemoveIfPending(guint source) {
  // A timeout that fired and returned G_SOURCE_REMOVE is already gone from the default context, so
  // it is removed only if still found.
  if (g_main_context_find_source_by_id(nullptr, source)) g_source_remove(source);
}

// Emitting the signal runs the handlers directly, without a main-loop iteration.
void Click(GtkWidget* button) { g_signal_emit_by_name(button, "clicked"); }

// Modes 0 and 1 sendable, 2 and 3 not.
Records TwoSendable() {
  Records r;
  const std::int32_t scores[kModeCount] = {12345, 23456, 34567, 45678};
  for (int m = 0; m < kModeCount; ++m) {
    r.SubmitScores[m] = scores[m];
    // Modes 2 and 3 get their pass code plus one, which makes them not sendable.
    r.PassValues[m] = PassCode(scores[m], m) + (m >= 2 ? 1 : 0);
  }
  r.PlayerName = Sjis("たろう");
  return r;
}

class SubmissionWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp skips the test body as well.
    if (!DisplayAvailable()) GTEST_SKIP() << "no X display (DISPLAY unset or unusable); run under xvfb-run";
  }

  SubmissionWindowOptions Options(const LoopbackServer& server) {
    SubmissionWindowOptions options;
    options.settings = {server.base() + "/hebikagi/mode", kPage};
    options.limits.connect_timeout_ms = 1000;
    options.limits.total_timeout_ms = 1000;
    // The lambdas write into the fixture's vectors, which outlive the dialog in each test.
    options.show_message = [this](const std::string& text) { messages.push_back(text); };
    options.open_page = [this](const std::string& address) { opened.push_back(address); };
    return options;
  }

  std::vector<std::string> messages;
  std::vector<std::string> opened;
};

TEST_F(SubmissionWindowTest, ClickingThroughASend) {
  // The first connection (mode 0) succeeds and the second (mode 1) gets 404; any later connection
  // would also get 404.
  LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nok", "HTTP/1.0 404 Not Found\r\n\r\n"});
  Records records = TwoSendable();
  SubmissionWindow dialog(records, Options(server));
  gtk_widget_show_all(dialog.window());

  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog.window())), "ハイスコア自動送信");
  EXPECT_EQ(Text(dialog.named("Label1")), "   ハイスコアの送信準備OKです。\nインターネットの接続をして下さい。");
  EXPECT_EQ(Text(dialog.widget(Control::kHi1)), "12345");
  EXPECT_EQ(Text(dialog.widget(Control::kMes1)), "送信可");
  EXPECT_EQ(Text(dialog.widget(Control::kMes3)), "送信不可");
  EXPECT_EQ(Text(dialog.widget(Control::kEdit1)), "たろう");
  EXPECT_EQ(Text(dialog.named("Button3")), "ｲﾝﾀﾈｰｯﾄﾗﾝｷﾝｸﾞ見る (ﾌﾞﾗｳｻﾞ起動)");

  // The ranking-page button goes only through open_page and never reaches the server.
  Click(dialog.widget(Control::kButton3));
  EXPECT_EQ(opened, std::vector<std::string>{kPage});
  EXPECT_TRUE(server.requests().empty());

  gtk_entry_set_text(GTK_ENTRY(dialog.widget(Control::kEdit1)), "あいう");
  gtk_entry_set_text(GTK_ENTRY(dialog.widget(Control::kEdit2)), "hi there");
  Click(dialog.widget(Control::kButton1));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The name is sent as percent-encoded code page 932 bytes, and the space in the comment as '+'.
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")),
            "GET /hebikagi/mode1/ranking.cgi?command=entry&name=%82%A0%82%A2%82%A4&score=12345&pass_s=" +
                std::to_string(PassCode(12345, 0)) + "&comment=hi+there[*] HTTP/1.0");
  // Mode index 1 is sent to the "mode2" path.
  EXPECT_EQ(requests[1].rfind("GET /hebikagi/mode2/", 0), 0u);
  // Only the success of mode 0 shows a message; the 404 for mode 1 shows none.
  EXPECT_EQ(messages, std::vector<std::string>{"初級 送信成功です！\nハイスコア申請ありがとうございました。\n"
                                               "ランキングの確認は\n" + std::string(kPage) + "\nにアクセスして下さい。"});
  EXPECT_EQ(Text(dialog.widget(Control::kMes1)), "送信成功！！");
  EXPECT_EQ(Text(dialog.widget(Control::kMes2)), "送信中！！");  // 404: nothing changes
  // Success clears mode 0's pass value, while the 404 leaves mode 1's value as it was, so it can
  // be sent again.
  EXPECT_EQ(records.PassValues[0], 0);
  EXPECT_EQ(records.PassValues[1], PassCode(23456, 1));
  // The typed name is stored back into Records in code page 932.
  EXPECT_EQ(records.PlayerName, Sjis("あいう"));
  // After the sequence the send button stays disabled, while close and the ranking-page button are
  // enabled again.
  EXPECT_FALSE(gtk_widget_get_sensitive(dialog.widget(Control::kButton1)));
  EXPECT_TRUE(gtk_widget_get_sensitive(dialog.widget(Control::kButton2)));
  EXPECT_TRUE(gtk_widget_get_sensitive(dialog.widget(Control::kButton3)));

  // The modal run ends with the close button.
  g_idle_add(
      [](gpointer button) -> gboolean {
        Click(static_cast<GtkWidget*>(button));
        return G_SOURCE_REMOVE;
      },
      dialog.widget(Control::kButton2));
  // The guard closes the window after ten seconds if the idle click never ends the run.
  const guint guard = g_timeout_add_seconds(
      10,
      [](gpointer window) -> gboolean {
        gtk_window_close(GTK_WINDOW(window));  // a test that would otherwise hang
        return G_SOURCE_REMOVE;
      },
      dialog.window());
  // Run blocks in its own loop until the window closes; the idle callback clicks the close button
  // first.
  dialog.Run();
  EXPECT_TRUE(dialog.closed());
  RemoveIfPending(guard);
}

TEST_F(SubmissionWindowTest, CloseBoxDuringSendingTakesEffectAfterTheSequence) {
  LoopbackServer server({LoopbackServer::kSilent});
  Records records = TwoSendable();
  SubmissionWindowOptions options = Options(server);
  // Starts true, so the check below also fails if show_message is never called.
  bool closed_at_message = true;
  SubmissionWindow* dialog_ptr = nullptr;
  options.show_message = [&](const std::string& text) {
    messages.push_back(text);
    // dialog_ptr is set right after construction, and the callback is only called during the click
    // below.
    closed_at_message = dialog_ptr->closed();
  };
  SubmissionWindow dialog(records, options);
  dialog_ptr = &dialog;
  gtk_widget_show_all(dialog.window());
  gtk_entry_set_text(GTK_ENTRY(dialog.widget(Control::kEdit2)), "hi");

  // The close is asked for 100 ms into the send, while the client waits up to 1000 ms for the
  // silent server; the window must not be closed yet when the failure box is shown.
  const guint closer = g_timeout_add(
      100,
      [](gpointer window) -> gboolean {
        gtk_window_close(GTK_WINDOW(window));
        return G_SOURCE_REMOVE;
      },
      dialog.window());
  Click(dialog.widget(Control::kButton1));  // the silent server runs into the time limit

  EXPECT_EQ(messages, std::vector<std::string>{"送信できません。\nインターネット接続を確認して下さい。"});
  EXPECT_FALSE(closed_at_message);
  EXPECT_TRUE(dialog.closed());
  EXPECT_EQ(server.requests().size(), 1u);  // no request after the failure
  // After the failure Mes1 keeps its sending text, Mes2 is left as it was, and every button stays
  // disabled.
  EXPECT_EQ(Text(dialog.widget(Control::kMes1)), "送信中！！");
  EXPECT_EQ(Text(dialog.widget(Control::kMes2)), "送信可");
  for (const Control b : {Control::kButton1, Control::kButton2, Control::kButton3}) {
    EXPECT_FALSE(gtk_widget_get_sensitive(dialog.widget(b)));
  }
  // The closer has normally fired by now; RemoveIfPending makes both cases harmless.
  RemoveIfPending(closer);
}


// Where each control sits in the client area. Labels grow with their text,
// so only their top-left corner is fixed; edit boxes and buttons keep their size.
struct Placement {
  const char* name;
  int x, y, width, height;  // width 0: sized by its text
};

TEST_F(SubmissionWindowTest, ControlsSitAtTheirPlacesInAFixedClientArea) {
  // Client-area pixel positions; rows with width 0 check only the top-left corner.
  const Placement placements[] = {
      {"Label1", 64, 0, 0, 0},    {"Label2", 128, 32, 0, 0},   {"Label4", 88, 48, 0, 0},
      {"Label6", 88, 64, 0, 0},   {"Label7", 88, 80, 0, 0},    {"Label8", 72, 96, 0, 0},
      {"Hi1", 136, 48, 0, 0},     {"Hi2", 136, 64, 0, 0},      {"Hi3", 136, 80, 0, 0},
      {"Hi4", 136, 96, 0, 0},     {"Mes1", 200, 48, 0, 0},     {"Mes2", 200, 64, 0, 0},
      {"Mes3", 200, 80, 0, 0},    {"Mes4", 200, 96, 0, 0},     {"Label3", 8, 112, 0, 0},
      {"Label5", 8, 136, 0, 0},   {"Edit1", 72, 112, 89, 20},  {"Edit2", 72, 144, 233, 20},
      {"Button1", 48, 176, 129, 33}, {"Button2", 184, 176, 89, 33}, {"Button3", 48, 216, 225, 25},
  };
  LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nok"});
  Records records = TwoSendable();
  // INT32_MIN gives the longest decimal text, eleven characters, to show that a wide score label
  // moves nothing else and does not grow the window.
  records.SubmitScores[3] = INT32_MIN;  // the widest score text
  SubmissionWindow dialog(records, Options(server));
  // After show_all, pending events are processed so that the allocations read below are final.
  gtk_widget_show_all(dialog.window());
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);

  for (const Placement& p : placements) {
    SCOPED_TRACE(p.name);
    GtkAllocation a;
    gtk_widget_get_allocation(dialog.named(p.name), &a);
    EXPECT_EQ(a.x, p.x);
    EXPECT_EQ(a.y, p.y);
    if (p.width != 0) {
      EXPECT_EQ(a.width, p.width);
      EXPECT_EQ(a.height, p.height);
    }
  }
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(dialog.window()), &width, &height);
  // The client area is fixed at 310 by 245 and the window is not resizable.
  EXPECT_EQ(width, 310);
  EXPECT_EQ(height, 245);
  EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(dialog.window())));

  // Red bold "ハイスコア".
  GtkStyleContext* style = gtk_widget_get_style_context(dialog.named("Label2"));
  GdkRGBA colour;
  gtk_style_context_get_color(style, GTK_STATE_FLAG_NORMAL, &colour);
  gchar* colour_text = gdk_rgba_to_string(&colour);
  // gdk_rgba_to_string writes an opaque colour as "rgb(r,g,b)".
  EXPECT_STREQ(colour_text, "rgb(255,0,0)");
  g_free(colour_text);
  PangoFontDescription* font = nullptr;
  // The font description is returned as a copy, freed below.
  gtk_style_context_get(style, GTK_STATE_FLAG_NORMAL, GTK_STYLE_PROPERTY_FONT, &font, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_GE(pango_font_description_get_weight(font), PANGO_WEIGHT_BOLD);
  pango_font_description_free(font);

  // Tab order: send, close, name, comment, ranking page.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GList* chain = nullptr;
  // The call is deprecated in GTK 3, hence the surrounding macros; it returns false when no
  // explicit chain was set, so the ASSERT also proves that one was.
  ASSERT_TRUE(gtk_container_get_focus_chain(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(dialog.window()))), &chain));
  G_GNUC_END_IGNORE_DEPRECATIONS
  std::vector<std::string> order;
  for (GList* l = chain; l; l = l->next) order.push_back(gtk_widget_get_name(GTK_WIDGET(l->data)));
  g_list_free(chain);
  EXPECT_EQ(order, (std::vector<std::string>{"Button1", "Button2", "Edit1", "Edit2", "Button3"}));
}

// Answers every message box over the dialog, noting what it showed and how
// many requests the server had seen by then.
struct MessageBoxAnswerer {
  // server is read for its request count; seen gathers one entry per box answered.
  const LoopbackServer* server = nullptr;
  std::vector<std::string> seen;  // "<caption>|<text>|<requests so far>"

  // Every 50 ms, each visible message dialog among the toplevels is recorded and answered OK,
  // which ends that box's own run; G_SOURCE_CONTINUE keeps the timer until the test removes it.
  static gboolean Tick(gpointer self) {
    auto* me = static_cast<MessageBoxAnswerer*>(self);
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
      if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
      gchar* text = nullptr;
      g_object_get(l->data, "text", &text, nullptr);
      // The request count taken while the box is up shows which requests came before it.
      me->seen.push_back(std::string(gtk_window_get_title(GTK_WINDOW(l->data))) + "|" + text + "|" +
                         std::to_string(me->server->requests().size()));
      g_free(text);
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
    }
    g_list_free(toplevels);
    return G_SOURCE_CONTINUE;
  }
};

TEST_F(SubmissionWindowTest, EachConfirmationBoxIsClosedBeforeTheNextRequest) {
  LoopbackServer server({"HTTP/1.0 200 OK\r\n\r\nok"});
  Records records = TwoSendable();
  SubmissionWindowOptions options = Options(server);
  // With no show_message the window shows its own modal message boxes.
  options.show_message = nullptr;  // the real modal message boxes
  SubmissionWindow dialog(records, options);
  gtk_widget_show_all(dialog.window());
  gtk_entry_set_text(GTK_ENTRY(dialog.widget(Control::kEdit2)), "hi");

  MessageBoxAnswerer answerer{&server, {}};
  // The timer fires only while some main loop runs, that is while a box is up or the client pumps
  // during a request.
  const guint ticker = g_timeout_add(50, &MessageBoxAnswerer::Tick, &answerer);
  Click(dialog.widget(Control::kButton1));
  // The timer is removed before answerer, which lives on the stack, goes out of scope.
  g_source_remove(ticker);

  const std::string tail = std::string(" 送信成功です！\nハイスコア申請ありがとうございました。\nランキングの確認は\n") +
                           kPage + "\nにアクセスして下さい。|";
  // Counts 1 then 2 show that each mode's box appeared after its own request and before the next
  // one.
  EXPECT_EQ(answerer.seen, (std::vector<std::string>{"ヘビ鍵|初級" + tail + "1", "ヘビ鍵|中級" + tail + "2"}));
  EXPECT_EQ(records.PassValues[0], 0);
  EXPECT_EQ(records.PassValues[1], 0);
}

// Types `text` at the end of an edit box, as the keyboard or a paste would.
void TypeAtEnd(GtkWidget* edit, const char* text) {
  // Inserting through GtkEditable goes through the entry's insert handlers, where the length
  // limits apply, unlike gtk_entry_set_text; position -1 moves the cursor to the end, and the real
  // index is read back.
  gint position = -1;
  gtk_editable_set_position(GTK_EDITABLE(edit), -1);
  position = gtk_editable_get_position(GTK_EDITABLE(edit));
  gtk_editable_insert_text(GTK_EDITABLE(edit), text, -1, &position);
}

TEST_F(SubmissionWindowTest, ALongerSavedNameIsShownAndSentWholeWhileTypingStopsAtTheLimit) {
  LoopbackServer server({"HTTP/1.0 404 Not Found\r\n\r\n"});
  Records records = TwoSendable();
  // Sixteen characters, more than typing allows, yet set directly and shown whole.
  records.PlayerName = Sjis("あいうえおかきくけこさしすせそた");  // 16 characters
  SubmissionWindow dialog(records, Options(server));
  GtkWidget* name = dialog.widget(Control::kEdit1);
  GtkWidget* comment = dialog.widget(Control::kEdit2);
  EXPECT_EQ(Text(name), "あいうえおかきくけこさしすせそた");

  TypeAtEnd(name, "x");  // no room left
  EXPECT_EQ(Text(name), "あいうえおかきくけこさしすせそた");
  TypeAtEnd(comment, std::string(38, 'c').c_str());
  // 38 + 2 = 40 characters fill the comment's limit, so the third character is dropped.
  TypeAtEnd(comment, "あいう");  // two of three fit
  EXPECT_EQ(Text(comment), std::string(38, 'c') + "あい");
  TypeAtEnd(comment, "d");
  EXPECT_EQ(Text(comment), std::string(38, 'c') + "あい");

  gtk_widget_show_all(dialog.window());
  Click(dialog.widget(Control::kButton1));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  std::string encoded;
  // Every byte of the saved name is written as an upper-case %XX escape, so the check proves all
  // sixteen characters are sent.
  for (unsigned char c : records.PlayerName) {
    char hex[4];
    // A buffer of 4 holds "%XX" and its terminating NUL.
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    encoded += hex;
  }
  EXPECT_NE(requests[0].find("name=" + encoded + "&"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find("comment=" + std::string(38, 'c') + "%82%A0%82%A2[*]"), std::string::npos);

  // Fourteen letters are typed and only the first ten remain.
  gtk_entry_set_text(GTK_ENTRY(name), "");  // a name typed afresh stops at ten characters
  TypeAtEnd(name, "abcdefghijklmn");
  EXPECT_EQ(Text(name), "abcdefghij");
}

}  // namespace
}  // namespace hk
