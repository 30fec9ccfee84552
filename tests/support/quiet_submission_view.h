// A submission dialog view with nothing behind it: it keeps the captions, the
// edit texts and the messages the submission logic gives it, so a test can
// drive the send sequence over a real HTTP client and look at what it did.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ranking/submission.h"

namespace hk::test {

class QuietSubmissionView : public SubmissionView {
 public:
  void SetCaption(Control c, const std::string& text) override { captions[c] = text; }
  void SetEnabled(Control, bool) override {}
  void SetEditText(Control c, const std::string& text) override { edits[c] = text; }
  std::string EditText(Control c) const override {
    const auto it = edits.find(c);
    return it == edits.end() ? std::string() : it->second;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void OpenInBrowser(const std::string&) override {}
  void Close() override {}

  std::map<Control, std::string> captions;
  std::map<Control, std::string> edits;
  std::vector<std::string> messages;
};

}  // namespace hk::test
