/*
 * Presents the ranking submission as a modal GTK 3 window built from the fixed-position layout in
 * kControls. Build applies a screen-wide CSS provider and wires the button, insert-text, delete
 * and destroy signals, and Run shows the window and spins the GTK main loop until closed_ is set
 * or quitting reports true. presenter_ is built over *this and receives the button clicks through
 * Guarded. The view methods convert between code page 932 and UTF-8 at this boundary. A send runs
 * inside a click while CurlHttpClient pumps events, so a Close during it is held in close_pending_
 * and completed by Guarded.
 */
#include "ranking/platform/submission_window.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "ranking/platform/submission_dialog.h"
#include "text/cp932.h"

namespace hk {
namespace {

constexpr const char* kTitle = "ハイスコア自動送信";
constexpr const char* kMessageCaption = "ヘビ鍵";  // the game's title, as on its other message boxes
// The client area size given to the GtkFixed; kLeft and kTop are where Build moves the window.
constexpr int kClientWidth = 310;
constexpr int kClientHeight = 245;
constexpr int kLeft = 547;
constexpr int kTop = 174;

enum class Kind { kLabel, kEdit, kButton };

struct ControlSpec {
  const char* name;
  Kind kind;
  // Position inside the GtkFixed, and the size request, which GTK treats as a minimum.
  int x, y, width, height;
  const char* text;   // UTF-8; "\r" is a line break
  // Zero for labels and buttons; OnInsertText looks it up by widget, and only edit boxes are
  // hooked to it.
  int max_length = 0;  // edit boxes: characters
};

// The dialog's controls, in creation order.
constexpr std::array kControls = {
    ControlSpec{"Label1", Kind::kLabel, 64, 0, 175, 24, "   ハイスコアの送信準備OKです。\rインターネットの接続をして下さい。"},
    ControlSpec{"Label2", Kind::kLabel, 128, 32, 60, 12, "ハイスコア"},
    ControlSpec{"Label4", Kind::kLabel, 88, 48, 24, 12, "初級"},
    ControlSpec{"Label6", Kind::kLabel, 88, 64, 24, 12, "中級"},
    ControlSpec{"Label7", Kind::kLabel, 88, 80, 24, 12, "上級"},
    ControlSpec{"Label8", Kind::kLabel, 72, 96, 45, 12, "ｻﾊﾞｲﾊﾞﾙ"},
    ControlSpec{"Hi1", Kind::kLabel, 136, 48, 17, 12, "Hi1"},
    ControlSpec{"Hi2", Kind::kLabel, 136, 64, 17, 12, "Hi2"},
    ControlSpec{"Hi3", Kind::kLabel, 136, 80, 17, 12, "Hi3"},
    ControlSpec{"Hi4", Kind::kLabel, 136, 96, 17, 12, "Hi4"},
    ControlSpec{"Mes1", Kind::kLabel, 200, 48, 36, 12, "送信可"},
    ControlSpec{"Mes2", Kind::kLabel, 200, 64, 36, 12, "送信可"},
    ControlSpec{"Mes3", Kind::kLabel, 200, 80, 36, 12, "送信可"},
    ControlSpec{"Mes4", Kind::kLabel, 200, 96, 36, 12, "送信可"},
    ControlSpec{"Label3", Kind::kLabel, 8, 112, 60, 24, "名前\r（10字以内）"},
    ControlSpec{"Edit1", Kind::kEdit, 72, 112, 89, 20, "", kNameMaxLength},
    ControlSpec{"Label5", Kind::kLabel, 8, 136, 56, 24, "コメント\r(40字以内)"},
    ControlSpec{"Edit2", Kind::kEdit, 72, 144, 233, 20, "", kCommentMaxLength},
    ControlSpec{"Button1", Kind::kButton, 48, 176, 129, 33, "ハイスコア送信"},
    ControlSpec{"Button2", Kind::kButton, 184, 176, 89, 33, "閉じる"},
    ControlSpec{"Button3", Kind::kButton, 48, 216, 225, 25, "ｲﾝﾀﾈｰｯﾄﾗﾝｷﾝｸﾞ見る (ﾌﾞﾗｳｻﾞ起動)"},
};

// Keyboard focus order.
constexpr std::array kTabOrder = {"Button1", "Button2", "Edit1", "Edit2", "Button3"};

// Maps the presenter's Control values to widget names; controls missing from kControlNames, such
// as Label2, resolve to null in widget().
struct ControlName {
  Control control;
  const char* name;
};
constexpr std::array kControlNames = {
    ControlName{Control::kLabel1, "Label1"}, ControlName{Control::kHi1, "Hi1"},
    ControlName{Control::kHi2, "Hi2"},       ControlName{Control::kHi3, "Hi3"},
    ControlName{Control::kHi4, "Hi4"},       ControlName{Control::kMes1, "Mes1"},
    ControlName{Control::kMes2, "Mes2"},     ControlName{Control::kMes3, "Mes3"},
    ControlName{Control::kMes4, "Mes4"},     ControlName{Control::kEdit1, "Edit1"},
    ControlName{Control::kEdit2, "Edit2"},   ControlName{Control::kButton1, "Button1"},
    ControlName{Control::kButton2, "Button2"}, ControlName{Control::kButton3, "Button3"},
};

// 12-pixel Japanese gothic throughout, controls as compact as their fixed sizes, Label2 red and bold.
constexpr const char* kCss =
    "#hk-submission, #hk-submission * {"
    "  font-family: \"IPAPGothic\", \"IPA Pゴシック\", \"VL PGothic\", \"Noto Sans CJK JP\", sans-serif;"
    "  font-size: 12px; }"
    "#hk-submission button { padding: 0 4px; min-height: 0; min-width: 0; }"
    "#hk-submission entry { padding: 0 3px; min-height: 0; }"
    "#Label2 { color: #ff0000; font-weight: bold; }";

// "\r" marks a line break in the game's texts.
std::string WithLineBreaks(std::string text) {
  // A byte-wise swap is enough, since a carriage return byte never occurs inside a multi-byte
  // UTF-8 sequence.
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

std::string ToUtf8(const std::string& cp932) { return WithLineBreaks(Cp932ToUtf8Lossy(cp932)); }

std::string ToCp932(const char* utf8) {
  // A null pointer reads as empty text, and a failed conversion to UTF-16 gives an empty string
  // rather than a partial one.
  const auto utf16 = Utf8ToUtf16(utf8 ? utf8 : "");
  return utf16 ? Utf16ToCp932Lossy(*utf16) : std::string();
}

// Lets the window repaint and take its events while a request waits.
void PumpEvents() {
  // Handles at most 16 pending events per call and never blocks, so the request loop that calls
  // this about every 2 ms keeps going.
  for (int i = 0; i < 16 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

// Keeps `window` above the game window and blocks the game window meanwhile.
void MakeTransient(GtkWindow* window, GdkWindow* owner) {
  // The GdkWindow exists only once the widget is realised, so realising comes first.
  gtk_widget_realize(GTK_WIDGET(window));
  gdk_window_set_transient_for(gtk_widget_get_window(GTK_WIDGET(window)), owner);
}

GtkWidget* MakeControl(const ControlSpec& spec) {
  const std::string text = WithLineBreaks(spec.text);
  GtkWidget* w = nullptr;
  switch (spec.kind) {
    case Kind::kLabel:
      w = gtk_label_new(text.c_str());
      gtk_label_set_xalign(GTK_LABEL(w), 0.0f);
      gtk_label_set_yalign(GTK_LABEL(w), 0.0f);
      gtk_label_set_justify(GTK_LABEL(w), GTK_JUSTIFY_LEFT);
      break;
    case Kind::kEdit:
      // The length limit (spec.max_length characters) binds typing only and is
      // kept by SubmissionWindow::OnInsertText: a longer saved name is shown whole.
      w = gtk_entry_new();
      // One character keeps the entry's natural width below the size request that is set after the
      // switch.
      gtk_entry_set_width_chars(GTK_ENTRY(w), 1);  // the fixed width decides
      break;
    case Kind::kButton:
      w = gtk_button_new_with_label(text.c_str());
      break;
  }
  gtk_widget_set_name(w, spec.name);
  gtk_widget_set_size_request(w, spec.width, spec.height);
  return w;
}

}  // namespace

// http_ reads options_.limits and options_.quitting, and presenter_ takes http_ and *this, so each
// relies on the members before it being set up already.
SubmissionWindow::SubmissionWindow(Records& records, SubmissionWindowOptions options)
    : options_(std::move(options)),
      http_(PumpEvents, options_.limits, options_.quitting),
      presenter_(records, *this, http_, options_.settings) {
  // Build comes first so that every control exists when the presenter's FormCreate runs.
  Build();
  presenter_.FormCreate();
}

SubmissionWindow::~SubmissionWindow() {
  if (window_) {
    // Disconnected first so that destroy and the other signals no longer call into this object
    // while it is torn down.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
  if (css_) {
    // The provider was added for the whole screen, so it is taken off again here.
    gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_));
    g_object_unref(css_);
  }
  // Lets GTK handle the events that the teardown produced before control goes back to the game.
  PumpEvents();
}

void SubmissionWindow::Build() {
  css_ = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css_, kCss, -1, nullptr);
  // Application priority puts these rules above the theme; the #hk-submission selectors limit most
  // of them to this window's widgets.
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, "hk-submission");
  gtk_window_set_title(GTK_WINDOW(window_), kTitle);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);  // a close box only
  gtk_window_move(GTK_WINDOW(window_), kLeft, kTop);

  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, kClientWidth, kClientHeight);
  gtk_container_add(GTK_CONTAINER(window_), fixed);
  // widgets_ keeps the order of kControls, and named() returns the first widget with a given name.
  for (const ControlSpec& spec : kControls) {
    GtkWidget* w = MakeControl(spec);
    gtk_fixed_put(GTK_FIXED(fixed), w, spec.x, spec.y);
    widgets_.emplace_back(spec.name, w);
  }

  GList* chain = nullptr;
  for (const char* name : kTabOrder) chain = g_list_append(chain, named(name));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed), chain);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(chain);

  // Each click goes through Guarded, so exceptions stay out of GTK's signal emission.
  g_signal_connect(named("Button1"), "clicked", G_CALLBACK(OnButton1), this);
  g_signal_connect(named("Button2"), "clicked", G_CALLBACK(OnButton2), this);
  g_signal_connect(named("Button3"), "clicked", G_CALLBACK(OnButton3), this);
  for (const ControlSpec& spec : kControls) {
    if (spec.kind == Kind::kEdit) g_signal_connect(named(spec.name), "insert-text", G_CALLBACK(OnInsertText), this);
  }
  // OnDelete returns TRUE, so the close box only asks for Close, and GTK does not destroy the
  // window.
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);
  if (options_.owner) MakeTransient(GTK_WINDOW(window_), options_.owner);
}

void SubmissionWindow::Run() {
  gtk_widget_show_all(window_);
  // FormCreate, run in the constructor, may already have disabled Button1; focus then goes to
  // Button2.
  GtkWidget* first = gtk_widget_get_sensitive(named("Button1")) ? named("Button1") : named("Button2");
  gtk_widget_grab_focus(first);
  while (!closed_ && !Quitting()) gtk_main_iteration_do(TRUE);
  // A failure caught in a click handler is thrown here, once the loop is out of GTK's way.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

GtkWidget* SubmissionWindow::named(const std::string& name) const {
  for (const auto& [n, w] : widgets_) {
    if (n == name) return w;
  }
  return nullptr;
}

GtkWidget* SubmissionWindow::widget(Control control) const {
  for (const ControlName& c : kControlNames) {
    if (c.control == control) return named(c.name);
  }
  return nullptr;
}

void SubmissionWindow::SetCaption(Control control, const std::string& text) {
  GtkWidget* w = widget(control);
  const std::string utf8 = ToUtf8(text);
  // Only labels and buttons take a caption; an edit box is left unchanged.
  if (GTK_IS_LABEL(w)) gtk_label_set_text(GTK_LABEL(w), utf8.c_str());
  if (GTK_IS_BUTTON(w)) gtk_button_set_label(GTK_BUTTON(w), utf8.c_str());
}

void SubmissionWindow::SetEnabled(Control control, bool enabled) {
  gtk_widget_set_sensitive(widget(control), enabled);
}

void SubmissionWindow::SetEditText(Control control, const std::string& text) {
  // setting_text_ lets OnInsertText pass program-set text uncut, so a saved name longer than the
  // box's limit is shown whole.
  setting_text_ = true;
  gtk_entry_set_text(GTK_ENTRY(widget(control)), Cp932ToUtf8Lossy(text).c_str());
  setting_text_ = false;
}

std::string SubmissionWindow::EditText(Control control) const {
  // Characters that code page 932 cannot hold are converted lossily on the way back.
  return ToCp932(gtk_entry_get_text(GTK_ENTRY(widget(control))));
}

void SubmissionWindow::ShowMessage(const std::string& text) {
  if (Quitting()) return;  // the game is ending: nothing may wait for a click
  const std::string utf8 = ToUtf8(text);
  // When a show_message callback is given, it gets the UTF-8 text instead of a GTK message box.
  if (options_.show_message) {
    options_.show_message(utf8);
    return;
  }
  GtkWidget* box = gtk_message_dialog_new(window_ ? GTK_WINDOW(window_) : nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                          GTK_BUTTONS_OK, "%s", utf8.c_str());
  gtk_window_set_title(GTK_WINDOW(box), kMessageCaption);
  // gtk_dialog_run spins a nested main loop until the box is answered, so the calling click
  // handler waits here.
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

void SubmissionWindow::OpenInBrowser(const std::string& address) {
  if (options_.open_page) {
    options_.open_page(address);
    return;
  }
  // The desktop's handler for the address is started; nothing waits for it, no shell is involved.
  GError* error = nullptr;
  g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
  if (error) g_error_free(error);  // the result is not examined
}

void SubmissionWindow::Close() {
  // A close request during a send arrives through pumped events while the sending click is still
  // running, so it is deferred, and Guarded finishes it once the phase has moved on.
  if (presenter_.phase() == SubmissionPresenter::Phase::kSending) {
    close_pending_ = true;
  } else {
    closed_ = true;
    if (window_) gtk_widget_hide(window_);
  }
}

// An exception from a presenter click is stored and the loop ended, since it must not unwind
// through GTK's C signal code.
void SubmissionWindow::Guarded(void (SubmissionPresenter::*click)()) {
  try {
    (presenter_.*click)();
  } catch (...) {
    failure_ = std::current_exception();  // rethrown by Run once the loop has ended
    closed_ = true;
    return;
  }
  if (close_pending_ && presenter_.phase() != SubmissionPresenter::Phase::kSending) {
    close_pending_ = false;
    // Close now sees a phase other than sending, so it sets closed_ and hides the window.
    Close();
  }
}

void SubmissionWindow::OnButton1(GtkButton*, gpointer self) {
  static_cast<SubmissionWindow*>(self)->Guarded(&SubmissionPresenter::Button1Click);
}

void SubmissionWindow::OnButton2(GtkButton*, gpointer self) {
  static_cast<SubmissionWindow*>(self)->Guarded(&SubmissionPresenter::Button2Click);
}

void SubmissionWindow::OnButton3(GtkButton*, gpointer self) {
  static_cast<SubmissionWindow*>(self)->Guarded(&SubmissionPresenter::Button3Click);
}

gboolean SubmissionWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<SubmissionWindow*>(self)->Close();  // after the send sequence when one is running
  return TRUE;                                    // the window is destroyed by its owner
}

// Typing (and pasting) stops at the box's character limit; what the program
// puts there (the saved name) is not cut.
void SubmissionWindow::OnInsertText(GtkEditable* editable, const gchar* text, gint length, gint* position,
                                    gpointer self) {
  auto* me = static_cast<SubmissionWindow*>(self);
  if (me->setting_text_) return;
  int max_chars = 0;
  for (const ControlSpec& spec : kControls) {
    if (me->named(spec.name) == GTK_WIDGET(editable)) max_chars = spec.max_length;
  }
  if (length < 0) length = static_cast<gint>(std::strlen(text));
  const glong have = g_utf8_strlen(gtk_entry_get_text(GTK_ENTRY(editable)), -1);
  // With a limit of 10, 8 characters present and 5 pasted, room is 2: the default insert is
  // stopped, and only the first 2 characters' bytes go in.
  const glong room = std::max<glong>(0, max_chars - have);
  const glong adding = g_utf8_strlen(text, length);
  if (adding <= room) return;
  g_signal_stop_emission_by_name(editable, "insert-text");
  if (room == 0) return;
  // The room is counted in characters and turned into a byte length, because insert_text takes
  // bytes.
  const gint bytes = static_cast<gint>(g_utf8_offset_to_pointer(text, room) - text);
  // Blocked so that the insert-text this call emits is not cut again by this handler.
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(&OnInsertText), self);
  gtk_editable_insert_text(editable, text, bytes, position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(&OnInsertText), self);
}

void SubmissionWindow::OnDestroy(GtkWidget*, gpointer self) {
  auto* me = static_cast<SubmissionWindow*>(self);
  // Nulled so that the destructor and ShowMessage no longer touch the destroyed widget.
  me->window_ = nullptr;
  me->closed_ = true;
}

void RunSubmissionDialog(Records& records, std::function<bool()> quitting, GdkWindow* owner) {
  if (!gdk_display_get_default()) return;  // GTK could not open the display: there is nothing to show on
  // A quit has already been requested, so nothing is built.
  if (quitting && quitting()) return;
  SubmissionWindowOptions options;
  options.quitting = std::move(quitting);
  options.owner = owner;
  SubmissionWindow dialog(records, std::move(options));
  dialog.Run();
}

}  // namespace hk
