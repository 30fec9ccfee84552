/*
 * Holds the toolkit-free logic and code page 932 texts of the score submission dialog. FormCreate
 * marks a mode sendable when PassCode of its submitted score equals the stored pass value, then
 * fills labels and edit boxes. Button1Click checks name and comment and runs RunSendSequence,
 * which requests one entry address per sendable mode through the HttpClient and records each
 * success in Records. The presenter touches controls only through SubmissionView.
 */
#include "ranking/submission.h"

#include <optional>
#include <string_view>
#include <utility>

#include "data/phrases.h"
#include "settings.h"
#include "text/cp932.h"

namespace hk {
namespace {

constexpr std::array<Control, kModeCount> kStateLabels = {Control::kMes1, Control::kMes2, Control::kMes3,
                                                         Control::kMes4};
constexpr std::array<Control, kModeCount> kScoreLabels = {Control::kHi1, Control::kHi2, Control::kHi3,
                                                         Control::kHi4};

}  // namespace

// mode must lie in 0 to kModeCount − 1, because std::array's [] does not check it.
Control StateLabel(std::int32_t mode) { return kStateLabels[mode]; }
Control ScoreLabel(std::int32_t mode) { return kScoreLabels[mode]; }

std::string SubmissionTexts::NotSendable() { return Sjis("送信不可"); }
std::string SubmissionTexts::Refusal() {
  return Sjis("このデータを送信する事はできません。\r送信済データか送信不可なデータです。");
}
std::string SubmissionTexts::NameMissing() { return Sjis("名前が記入されてません。"); }
std::string SubmissionTexts::CommentMissing() { return Sjis("コメントが記入されてません。"); }
std::string SubmissionTexts::Sending() { return Sjis("送信中！！"); }
std::string SubmissionTexts::Sent() { return Sjis("送信成功！！"); }
std::string SubmissionTexts::SendFailed() { return Sjis("送信できません。\rインターネット接続を確認して下さい。"); }

// Lines are joined with "\r", the view's line break. The page address is converted from UTF-8 to
// code page 932 and is kept byte for byte if it cannot be converted.
std::string SubmissionTexts::SendSucceeded(std::int32_t mode, const std::string& page_address_utf8) {
  std::string text(ModeNames[mode]);
  text += Sjis(" 送信成功です！");
  text += "\r";
  text += Sjis("ハイスコア申請ありがとうございました。");
  text += "\r";
  text += Sjis("ランキングの確認は");
  text += "\r";
  text += Utf8ToCp932(page_address_utf8).value_or(page_address_utf8);
  text += "\r";
  text += Sjis("にアクセスして下さい。");
  return text;
}

namespace {
std::optional<SubmissionSettings>& ChosenSettings() {
  // Stays empty until UseSubmissionSettings is called, and DefaultSubmissionSettings falls back to
  // the built-in settings meanwhile.
  static std::optional<SubmissionSettings> chosen;
  return chosen;
}
}  // namespace

SubmissionSettings BuiltInSubmissionSettings() {
  return {settings::kRankingEntryPrefix, settings::kRankingPageAddress};
}

// This is read when a presenter is constructed, through its default argument, so settings chosen
// afterwards do not reach an existing presenter.
SubmissionSettings DefaultSubmissionSettings() {
  return ChosenSettings() ? *ChosenSettings() : BuiltInSubmissionSettings();
}

void UseSubmissionSettings(SubmissionSettings settings) { ChosenSettings() = std::move(settings); }

std::string LimitCharacters(const std::string& cp932, int max_chars) {
  const std::u16string chars = Cp932ToUtf16Lossy(cp932);
  // Within the limit the original bytes come back untouched. Otherwise, for example 45 characters
  // with max_chars 40, only the first 40 UTF-16 units are encoded again, lossily.
  if (chars.size() <= static_cast<std::size_t>(max_chars)) return cp932;
  return Utf16ToCp932Lossy(std::u16string_view(chars).substr(0, max_chars));
}

SubmissionPresenter::SubmissionPresenter(Records& records, SubmissionView& view, HttpClient& http,
                                         SubmissionSettings settings)
    : records_(records), view_(view), http_(http), settings_(std::move(settings)) {}

void SubmissionPresenter::FormCreate() {
  any_sendable_ = false;
  for (std::int32_t m = 0; m < kModeCount; ++m) {
    sendable_[m] = PassCode(records_.SubmitScores[m], m) == records_.PassValues[m];
    if (sendable_[m]) any_sendable_ = true;
  }
  for (std::int32_t m = 0; m < kModeCount; ++m) {
    if (!sendable_[m]) view_.SetCaption(StateLabel(m), SubmissionTexts::NotSendable());
  }
  if (!any_sendable_) {
    view_.SetCaption(Control::kLabel1, SubmissionTexts::Refusal());
    view_.SetEnabled(Control::kButton1, false);
  }
  for (std::int32_t m = 0; m < kModeCount; ++m) {
    view_.SetCaption(ScoreLabel(m), std::to_string(records_.SubmitScores[m]));
  }
  view_.SetEditText(Control::kEdit1, records_.PlayerName);
  view_.SetEditText(Control::kEdit2, std::string());
}

void SubmissionPresenter::Button1Click() {
  // Only the idle phase sends, so a dialog sends at most once: afterwards the phase stays kSent or
  // kFailed.
  if (phase_ != Phase::kIdle || !any_sendable_) return;  // the button is disabled then
  std::string message;
  if (NameText().empty()) message = SubmissionTexts::NameMissing();
  // This is checked second, so with both boxes empty the player sees the comment message.
  if (CommentText().empty()) message = SubmissionTexts::CommentMissing();
  if (!message.empty()) {
    view_.ShowMessage(message);
    return;
  }
  // All three buttons stay disabled while sending. After a success only Close and the page button
  // return.
  SetButtons(false, false, false);
  phase_ = Phase::kSending;
  if (RunSendSequence()) {
    phase_ = Phase::kSent;
    SetButtons(false, true, true);
  } else {
    phase_ = Phase::kFailed;
  }
}

void SubmissionPresenter::Button2Click() { view_.Close(); }

void SubmissionPresenter::Button3Click() { view_.OpenInBrowser(settings_.page_address); }

// The name box limits typing only: a longer saved name is shown and sent whole.
std::string SubmissionPresenter::NameText() const { return view_.EditText(Control::kEdit1); }

std::string SubmissionPresenter::CommentText() const {
  return LimitCharacters(view_.EditText(Control::kEdit2), kCommentMaxLength);
}

bool SubmissionPresenter::RunSendSequence() {
  for (std::int32_t m = 0; m < kModeCount; ++m) {
    if (!sendable_[m]) continue;
    // The texts as they stand now; the player may still edit them while an earlier mode is sent.
    const std::string address =
        BuildEntryAddress(settings_.entry_prefix, m, NameText(), records_.SubmitScores[m], records_.PassValues[m],
                          CommentText());
    view_.SetCaption(StateLabel(m), SubmissionTexts::Sending());
    const HttpReply reply = http_.Get(address);
    // Only a transport error ends the sequence and skips the remaining modes. A reply that arrives
    // but is not a success leaves that mode's label on the sending caption, and the loop moves on.
    if (reply.outcome == HttpReply::Outcome::kError) {
      view_.ShowMessage(SubmissionTexts::SendFailed());
      return false;
    }
    if (IsSuccessReply(reply)) OnEntrySucceeded(m, NameText());
  }
  return true;
}

void SubmissionPresenter::OnEntrySucceeded(std::int32_t mode, const std::string& name) {
  // Zeroing the stored pass value changes what FormCreate compares against PassCode the next time.
  // The saved name is the edit box's text at the time of the reply.
  records_.PassValues[mode] = 0;
  records_.PlayerName = name;
  view_.SetCaption(StateLabel(mode), SubmissionTexts::Sent());
  view_.ShowMessage(SubmissionTexts::SendSucceeded(mode, settings_.page_address));
}

void SubmissionPresenter::SetButtons(bool send, bool close, bool page) {
  view_.SetEnabled(Control::kButton1, send);
  view_.SetEnabled(Control::kButton2, close);
  view_.SetEnabled(Control::kButton3, page);
}

}  // namespace hk
