// A recording stand-in for the display and sound services. One object plays
// both parts so that a single log shows a frame's whole order (DisplayReady,
// ClearFrame, images, the text run, the sound cue, ShowFrame).
//
// TextWidth is deterministic: bytes of the code page 932 text times
// PointsToPixels(current size) / 2 (integer division), i.e. every byte is half
// an em wide. Tests may replace it through `widthOf`.
//
// Protocol faults are collected in Problems() instead of failing at once:
// an unbalanced BeginText/EndText, an image drawn or a frame cleared/shown
// while the pen is taken, text or shapes outside a run, and a text measured
// or drawn in a run before that run set its size (and, for drawing, colour).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "media/services.h"

namespace hk::test {

struct MediaCall {
  std::string name;                // the service: "DrawPattern", "DrawText", "PlaySound", ...
  std::vector<std::int64_t> args;  // integer arguments in order (colours included)
  std::vector<double> reals;       // DrawPatternRotated: centreX, centreY
  std::string text;                // DrawText, TextWidth: the code page 932 text
  int size = 0;                    // DrawText, TextWidth: pen size at the call
  Colour colour = 0;               // DrawText: pen colour at the call
};

// One DrawText as the screen shows it.
struct TextDraw {
  int x = 0;
  int y = 0;
  std::string text;  // UTF-8 (converted for readable assertions)
  std::string raw;   // code page 932 as drawn
  int size = 0;
  Colour colour = 0;
  int width = 0;  // TextWidth of the text at its size: x + width is the right edge
};

struct PatternDraw {
  int image = 0;
  int x = 0;
  int y = 0;
  int pattern = 0;
  bool operator==(const PatternDraw&) const = default;
};

class FakeMedia : public DisplayServices, public SoundServices {
 public:
  bool displayReady = true;
  bool soundReady = true;
  // Width of `cp932` text at `points`; the default is DefaultWidth.
  std::function<int(std::string_view cp932, int points)> widthOf;

  static int DefaultWidth(std::string_view cp932, int points);

  // DisplayServices
  bool DisplayReady() override;
  void ClearFrame() override;
  void ShowFrame() override;
  void DrawPattern(int image, int x, int y, int pattern) override;
  void DrawPatternRotated(int image, int x, int y, int width, int height, int pattern, double centreX, double centreY,
                          int angle) override;
  void BeginText() override;
  void EndText() override;
  void SetTextSize(int points) override;
  void SetTextColour(Colour colour) override;
  int TextWidth(std::string_view text) override;
  void DrawText(int x, int y, std::string_view text) override;
  void FillRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
                     Colour colour) override;

  // SoundServices
  bool SoundReady() override;
  void PlaySound(int item) override;

  // The log.
  const std::vector<MediaCall>& Calls() const { return calls_; }
  std::vector<std::string> Names() const;  // call names in order
  std::vector<MediaCall> CallsNamed(std::string_view name) const;
  std::vector<TextDraw> Texts() const;                            // every DrawText in order
  std::vector<TextDraw> TextsEqual(std::string_view utf8) const;  // the DrawTexts of one text
  bool HasText(std::string_view utf8) const { return !TextsEqual(utf8).empty(); }
  std::vector<PatternDraw> Patterns() const;  // every DrawPattern
  std::vector<int> Sounds() const;            // wave items played, in order
  // Forgets the calls (not the pen state, which lives on like the real pen's).
  void ClearLog() { calls_.clear(); }

  // Protocol checks.
  const std::vector<std::string>& Problems() const { return problems_; }
  bool PenTaken() const { return penTaken_; }
  int TextSize() const { return size_; }
  Colour TextColour() const { return colour_; }

 private:
  MediaCall& Record(std::string name);
  void Problem(std::string what);
  void RequirePen(std::string_view call);

  std::vector<MediaCall> calls_;
  std::vector<std::string> problems_;
  bool penTaken_ = false;
  bool sizeSetInRun_ = false;
  bool colourSetInRun_ = false;
  int size_ = 0;
  Colour colour_ = 0;
};

}  // namespace hk::test
