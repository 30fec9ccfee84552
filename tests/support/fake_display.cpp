/*
 * Logs each display and sound call in order as a MediaCall and reports protocol faults through
 * Problem(). BeginText and EndText set and clear the penTaken_ flag. Each call checks that flag
 * together with sizeSetInRun_ and colourSetInRun_, which BeginText resets for every run. The query
 * methods (Names, CallsNamed, Texts, Patterns, Sounds) filter and reshape calls_ after the fact,
 * and ClearLog empties it without touching the pen state. Text widths come from the widthOf hook
 * when it is set, otherwise from DefaultWidth.
 */
#include "support/fake_display.h"

#include "text/cp932.h"

namespace hk::test {

// Multiplies before dividing, so the half-em rounding happens once per text and not per byte: with
// 3 bytes and 11 pixels per em the width is 33 / 2 = 16, not 3 * 5 = 15.
int FakeMedia::DefaultWidth(std::string_view cp932, int points) {
  return static_cast<int>(cp932.size()) * PointsToPixels(points) / 2;
}

// The returned reference points into calls_ and is only valid until the next push_back, so each
// caller fills in its arguments at once.
MediaCall& FakeMedia::Record(std::string name) {
  calls_.push_back(MediaCall{std::move(name), {}, {}, {}, 0, 0});
  return calls_.back();
}

void FakeMedia::Problem(std::string what) { problems_.push_back(std::move(what)); }

// Only reports the fault; the call is still logged and still takes effect.
void FakeMedia::RequirePen(std::string_view call) {
  if (!penTaken_) Problem(std::string(call) + " outside BeginText/EndText");
}

bool FakeMedia::DisplayReady() {
  Record("DisplayReady");
  return displayReady;
}

void FakeMedia::ClearFrame() {
  Record("ClearFrame");
  if (penTaken_) Problem("ClearFrame while the pen is taken");
}

void FakeMedia::ShowFrame() {
  Record("ShowFrame");
  if (penTaken_) Problem("ShowFrame while the pen is taken");
}

void FakeMedia::DrawPattern(int image, int x, int y, int pattern) {
  Record("DrawPattern").args = {image, x, y, pattern};
  if (penTaken_) Problem("DrawPattern while the pen is taken");
}

void FakeMedia::DrawPatternRotated(int image, int x, int y, int width, int height, int pattern, double centreX,
                                   double centreY, int angle) {
  MediaCall& call = Record("DrawPatternRotated");
  call.args = {image, x, y, width, height, pattern, angle};
  call.reals = {centreX, centreY};
  if (penTaken_) Problem("DrawPatternRotated while the pen is taken");
}

// Clearing both per-run flags means every run must set its own size and colour, even though size_
// and colour_ keep their values from the last run.
void FakeMedia::BeginText() {
  Record("BeginText");
  if (penTaken_) Problem("BeginText while the pen is taken");
  penTaken_ = true;
  sizeSetInRun_ = false;
  colourSetInRun_ = false;
}

void FakeMedia::EndText() {
  Record("EndText");
  // penTaken_ is cleared even after the fault is reported, so one stray EndText does not make
  // later calls look like they are inside a run.
  if (!penTaken_) Problem("EndText without BeginText");
  penTaken_ = false;
}

void FakeMedia::SetTextSize(int points) {
  Record("SetTextSize").args = {points};
  RequirePen("SetTextSize");
  size_ = points;
  sizeSetInRun_ = true;
}

void FakeMedia::SetTextColour(Colour colour) {
  Record("SetTextColour").args = {static_cast<std::int64_t>(colour)};
  RequirePen("SetTextColour");
  colour_ = colour;
  colourSetInRun_ = true;
}

int FakeMedia::TextWidth(std::string_view text) {
  MediaCall& call = Record("TextWidth");
  call.text = std::string(text);
  call.size = size_;
  call.colour = colour_;
  RequirePen("TextWidth");
  // The penTaken_ condition keeps a call made outside a run from being reported twice, since
  // RequirePen has already reported it.
  if (penTaken_ && !sizeSetInRun_) Problem("TextWidth before the run set the text size");
  // The size and colour are logged before the checks, so a faulty call still shows the pen state
  // it saw.
  return widthOf ? widthOf(text, size_) : DefaultWidth(text, size_);
}

void FakeMedia::DrawText(int x, int y, std::string_view text) {
  MediaCall& call = Record("DrawText");
  call.args = {x, y};
  call.text = std::string(text);
  call.size = size_;
  call.colour = colour_;
  RequirePen("DrawText");
  if (penTaken_ && !(sizeSetInRun_ && colourSetInRun_)) Problem("DrawText before the run set size and colour");
}

void FakeMedia::FillRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
                              Colour colour) {
  Record("FillRoundRect").args = {
      left, top, right, bottom, cornerWidth, cornerHeight, static_cast<std::int64_t>(colour)};
  RequirePen("FillRoundRect");
}

bool FakeMedia::SoundReady() {
  Record("SoundReady");
  return soundReady;
}

void FakeMedia::PlaySound(int item) {
  Record("PlaySound").args = {item};
  // This depends only on the soundReady field, not on whether SoundReady() was called first.
  if (!soundReady) Problem("PlaySound without a sound device");
}

std::vector<std::string> FakeMedia::Names() const {
  std::vector<std::string> names;
  for (const MediaCall& call : calls_) names.push_back(call.name);
  return names;
}

std::vector<MediaCall> FakeMedia::CallsNamed(std::string_view name) const {
  std::vector<MediaCall> found;
  for (const MediaCall& call : calls_)
    if (call.name == name) found.push_back(call);
  return found;
}

std::vector<TextDraw> FakeMedia::Texts() const {
  std::vector<TextDraw> texts;
  for (const MediaCall& call : calls_) {
    if (call.name != "DrawText") continue;
    // The width is computed when Texts() is queried, using the widthOf hook as it is then, so
    // replacing the hook after drawing changes the widths reported. args[0] and args[1] are
    // DrawText's x and y.
    const int width = widthOf ? widthOf(call.text, call.size) : DefaultWidth(call.text, call.size);
    texts.push_back(TextDraw{static_cast<int>(call.args[0]), static_cast<int>(call.args[1]),
                             Cp932ToUtf8Lossy(call.text), call.text, call.size, call.colour, width});
  }
  return texts;
}

std::vector<TextDraw> FakeMedia::TextsEqual(std::string_view utf8) const {
  std::vector<TextDraw> found;
  // Compares the lossy UTF-8 form, so a text whose bytes did not convert only matches with its
  // replacement characters.
  for (const TextDraw& t : Texts())
    if (t.text == utf8) found.push_back(t);
  return found;
}

std::vector<PatternDraw> FakeMedia::Patterns() const {
  std::vector<PatternDraw> found;
  for (const MediaCall& call : calls_) {
    // Rotated draws have a different argument layout and are left out; they can be found through
    // CallsNamed.
    if (call.name != "DrawPattern") continue;
    found.push_back(PatternDraw{static_cast<int>(call.args[0]), static_cast<int>(call.args[1]),
                                static_cast<int>(call.args[2]), static_cast<int>(call.args[3])});
  }
  return found;
}

std::vector<int> FakeMedia::Sounds() const {
  std::vector<int> items;
  for (const MediaCall& call : calls_)
    if (call.name == "PlaySound") items.push_back(static_cast<int>(call.args[0]));
  return items;
}

}  // namespace hk::test
