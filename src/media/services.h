// The display and sound services every scene draws and plays through.
// Scenes see only these interfaces; the real ones sit on a software back
// surface presented with SDL, and the tests use a recording fake.
#pragma once

#include <cstdint>
#include <string_view>

#include "media/colour.h"

namespace hk {

class DisplayServices {
 public:
  virtual ~DisplayServices() = default;

  // True when the display is open and its surfaces exist (restoring lost
  // ones first). When false the frame does nothing else.
  virtual bool DisplayReady() = 0;
  virtual void ClearFrame() = 0;
  virtual void ShowFrame() = 0;

  virtual void DrawPattern(int image, int x, int y, int pattern) = 0;
  virtual void DrawPatternRotated(int image, int x, int y, int width, int height, int pattern,
                                  double centreX, double centreY, int angle) = 0;

  // Text and shapes; texts are code page 932 byte strings.
  virtual void BeginText() = 0;
  virtual void EndText() = 0;
  virtual void SetTextSize(int points) = 0;
  virtual void SetTextColour(Colour colour) = 0;
  virtual int TextWidth(std::string_view text) = 0;
  virtual void DrawText(int x, int y, std::string_view text) = 0;
  virtual void FillRoundRect(int left, int top, int right, int bottom, int cornerWidth,
                             int cornerHeight, Colour colour) = 0;

  void SetTextStyle(int points, Colour colour) {
    SetTextSize(points);
    SetTextColour(colour);
  }
  void DrawTextCentred(int x, int y, std::string_view text) { DrawText(x - TextWidth(text) / 2, y, text); }
  void DrawTextRight(int x, int y, std::string_view text) { DrawText(x - TextWidth(text), y, text); }
};

// Takes the text pen for a scope and always gives it back, also when
// drawing throws.
class TextRun {
 public:
  explicit TextRun(DisplayServices& display) : display_(display) { display_.BeginText(); }
  ~TextRun() { display_.EndText(); }
  TextRun(const TextRun&) = delete;
  TextRun& operator=(const TextRun&) = delete;

 private:
  DisplayServices& display_;
};

class SoundServices {
 public:
  virtual ~SoundServices() = default;
  virtual bool SoundReady() = 0;
  // Starts wave item `item` from its beginning; copies overlap.
  virtual void PlaySound(int item) = 0;
};

// Angles are in 1/256 of a turn; the low 8 bits select the table entry.
double TurnCos(int angle);
double TurnSin(int angle);

// Pixel height of the em square for a size in points at 96 dots per inch,
// halves away from zero (18 -> 24, 20 -> 27, 64 -> 85).
int PointsToPixels(int points);

}  // namespace hk
