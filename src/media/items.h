// The seven pictures and nine sounds the main window carries, addressed by
// index: their files under assets/, pattern layouts and colour keys.
#pragma once

#include <array>

#include "media/colour.h"

namespace hk {

struct ImageItem {
  const char* Name;  // UTF-8 label; the game addresses images by index
  const char* file;  // under assets/images/
  int PatternWidth;
  int PatternHeight;
  bool Transparent;
  Colour TransparentColor;
  bool SystemMemory;
};

inline constexpr std::array<ImageItem, 7> kImageItems{{
    {"ロゴ", "logo.bmp", 150, 32, true, clBlack, true},
    {"タイトル", "title.bmp", 400, 200, true, clBlack, true},
    {"セミ", "semi.bmp", 50, 60, true, clLime, false},
    {"タンポポ", "tanpopo.bmp", 50, 60, true, clLime, false},
    {"和尚", "osho.bmp", 50, 60, true, clLime, false},
    {"サバイバル", "survival.bmp", 50, 60, true, clBlack, false},
    {"オタマ", "otama.bmp", 50, 60, true, clLime, false},
}};

struct WaveItem {
  const char* Name;  // UTF-8 label; the game plays by index
  const char* file;  // under assets/sounds/
  bool Looped;
  int MaxPlayingCount;  // 0: no limit on copies sounding at once
};

inline constexpr std::array<WaveItem, 9> kWaveItems{{
    {"ヘ", "he.wav", false, 0},
    {"ヘビ", "hebi.wav", false, 0},
    {"ウワ", "uwa.wav", false, 0},
    {"over", "over.wav", false, 0},
    {"さぁ…", "saa.wav", false, 0},
    {"piko", "piko.wav", false, 0},
    {"ken", "ken.wav", false, 0},
    {"ビ", "bi.wav", false, 0},
    {"木魚", "mokugyo.wav", false, 0},
}};

}  // namespace hk
