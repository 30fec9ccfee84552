// The error message box: caption "ヘビ鍵", an error icon, one OK button and
// the message, followed by "." when its last character's code is higher
// than the period's. Shown with GTK; on standard error when no display can
// be opened.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace hk {

// The text as shown: the code page 932 message with the period rule applied.
std::string WithClosingPeriod(std::string_view message);

// Shows a code page 932 message and waits for OK.
using MessageBoxFunction = std::function<void(const std::string& cp932Message)>;
void ShowErrorBox(const std::string& cp932Message);

}  // namespace hk
