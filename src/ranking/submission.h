// The submission dialog's behaviour, free of any window toolkit: which best
// scores may be sent, the checks on name and comment, and the send sequence
// that offers each sendable mode's score to the ranking service in turn.
// The toolkit side implements SubmissionView and forwards the button clicks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ranking/entry_request.h"
#include "records/records.h"

namespace hk {

// The controls whose state the dialog's logic changes or reads.
enum class Control {
  kLabel1,
  kHi1, kHi2, kHi3, kHi4,
  kMes1, kMes2, kMes3, kMes4,
  kEdit1, kEdit2,
  kButton1, kButton2, kButton3,
};

inline constexpr int kNameMaxLength = 10;     // characters
inline constexpr int kCommentMaxLength = 40;  // characters

// The controls as the logic sees them. Every text is code page 932; "\r" in a
// caption or message is a line break.
class SubmissionView {
 public:
  virtual ~SubmissionView() = default;
  virtual void SetCaption(Control control, const std::string& text) = 0;
  virtual void SetEnabled(Control control, bool enabled) = 0;
  virtual void SetEditText(Control control, const std::string& text) = 0;
  virtual std::string EditText(Control control) const = 0;
  // A modal message box over the dialog; returns when the player has closed it.
  virtual void ShowMessage(const std::string& text) = 0;
  // Hands `address` (UTF-8) to the user's web browser without waiting for it.
  virtual void OpenInBrowser(const std::string& address) = 0;
  // Ends the dialog's modal run.
  virtual void Close() = 0;
};

// The dialog's texts (code page 932).
struct SubmissionTexts {
  static std::string NotSendable();     // "送信不可"
  static std::string Refusal();         // the two-line text of Label1 when nothing can be sent
  static std::string NameMissing();     // "名前が記入されてません。"
  static std::string CommentMissing();  // "コメントが記入されてません。"
  static std::string Sending();         // "送信中！！"
  static std::string Sent();            // "送信成功！！"
  static std::string SendFailed();      // the two-line failure message
  // The confirmation of a successful send of `mode`.
  static std::string SendSucceeded(std::int32_t mode, const std::string& page_address_utf8);
};

struct SubmissionSettings {
  std::string entry_prefix;  // UTF-8 (ASCII) address up to the mode number
  std::string page_address;  // UTF-8 address of the ranking page
};
// The settings built into the game, unless the program's start-up chose
// others with UseSubmissionSettings (command line or settings file).
SubmissionSettings DefaultSubmissionSettings();
SubmissionSettings BuiltInSubmissionSettings();
void UseSubmissionSettings(SubmissionSettings settings);

// Cuts a code page 932 text after `max_chars` characters.
std::string LimitCharacters(const std::string& cp932, int max_chars);

class SubmissionPresenter {
 public:
  enum class Phase { kIdle, kSending, kSent, kFailed };

  SubmissionPresenter(Records& records, SubmissionView& view, HttpClient& http,
                      SubmissionSettings settings = DefaultSubmissionSettings());

  void FormCreate();
  void Button1Click();  // send
  void Button2Click();  // close
  void Button3Click();  // open the ranking page

  Phase phase() const { return phase_; }
  bool sendable(int mode) const { return sendable_[mode]; }

 private:
  // Runs the requests of every sendable mode; false when an error ended it.
  bool RunSendSequence();
  std::string NameText() const;
  std::string CommentText() const;
  void OnEntrySucceeded(std::int32_t mode, const std::string& name);
  void SetButtons(bool send, bool close, bool page);

  Records& records_;
  SubmissionView& view_;
  HttpClient& http_;
  SubmissionSettings settings_;
  std::array<bool, kModeCount> sendable_{};
  bool any_sendable_ = false;
  Phase phase_ = Phase::kIdle;
};

// The state label of `mode` (Mes1 for mode 0 ... Mes4 for mode 3) and its score label.
Control StateLabel(std::int32_t mode);
Control ScoreLabel(std::int32_t mode);

}  // namespace hk
