// The GTK 3 side of the submission dialog: builds the window and its controls,
// shows what the presenter sets, and forwards the clicks. Tests create it
// directly to reach the widgets and to replace the message boxes, the browser
// and the built-in addresses.
#pragma once

#include <gtk/gtk.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ranking/platform/http_client.h"
#include "ranking/submission.h"
#include "records/records.h"

namespace hk {

struct SubmissionWindowOptions {
  SubmissionSettings settings = DefaultSubmissionSettings();
  HttpLimits limits;
  // Replace the modal message box (text in UTF-8, line breaks as "\n").
  std::function<void(const std::string&)> show_message;
  // Replace handing the address to the desktop's browser.
  std::function<void(const std::string&)> open_page;
  // True once the game is quitting: the send in progress is cut off, no
  // message box opens (nor its replacement above), and Run returns.
  std::function<bool()> quitting;
  // The game window the dialog is transient for and modal to (may be null).
  GdkWindow* owner = nullptr;
};

class SubmissionWindow : public SubmissionView {
 public:
  explicit SubmissionWindow(Records& records, SubmissionWindowOptions options = {});
  ~SubmissionWindow() override;
  SubmissionWindow(const SubmissionWindow&) = delete;
  SubmissionWindow& operator=(const SubmissionWindow&) = delete;

  // Shows the window and processes events until it is closed.
  void Run();

  GtkWidget* window() const { return window_; }
  GtkWidget* widget(Control control) const;
  // Any control by its name ("Label2", "Edit1", ...); null when unknown.
  GtkWidget* named(const std::string& name) const;
  bool closed() const { return closed_; }

  // SubmissionView
  void SetCaption(Control control, const std::string& text) override;
  void SetEnabled(Control control, bool enabled) override;
  void SetEditText(Control control, const std::string& text) override;
  std::string EditText(Control control) const override;
  void ShowMessage(const std::string& text) override;
  void OpenInBrowser(const std::string& address) override;
  void Close() override;

 private:
  void Build();
  void Guarded(void (SubmissionPresenter::*click)());
  static void OnButton1(GtkButton*, gpointer self);
  static void OnButton2(GtkButton*, gpointer self);
  static void OnButton3(GtkButton*, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static void OnInsertText(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer self);
  bool Quitting() const { return options_.quitting && options_.quitting(); }
  static void OnDestroy(GtkWidget*, gpointer self);

  SubmissionWindowOptions options_;
  CurlHttpClient http_;
  SubmissionPresenter presenter_;
  GtkWidget* window_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  std::vector<std::pair<std::string, GtkWidget*>> widgets_;
  bool closed_ = false;
  bool close_pending_ = false;  // a close asked for while sending
  bool setting_text_ = false;   // the program, not the player, is filling an edit box
  std::exception_ptr failure_;
};

}  // namespace hk
