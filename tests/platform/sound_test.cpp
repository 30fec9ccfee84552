#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "media/items.h"
#include "media/sdl/sdl_media.h"

namespace hk {
namespace {

// Run with SDL's dummy audio driver: the sounds play into nothing, but the
// mixer still counts the copies sounding.
TEST(SdlSound, CopiesOverlapWithoutLimit) {
  SdlSound sound;
  sound.Open(HK_SOURCE_DIR "/assets/sounds");
  if (!sound.SoundReady()) GTEST_SKIP() << "no audio driver";
  sound.PlaySound(0);
  sound.PlaySound(0);
  EXPECT_EQ(Mix_Playing(-1), 2);  // the same sound twice: both copies sound
  for (int i = 0; i < 40; ++i) sound.PlaySound(4);  // "さぁ…" lasts two seconds
  EXPECT_GE(Mix_Playing(-1), 40);
  sound.PlaySound(-1);  // items that do not exist play nothing
  sound.PlaySound(static_cast<int>(kWaveItems.size()));
  sound.Close();
  EXPECT_FALSE(sound.SoundReady());
}

TEST(SdlSound, EveryItemLoads) {
  SdlSound sound;
  sound.Open(HK_SOURCE_DIR "/assets/sounds");
  if (!sound.SoundReady()) GTEST_SKIP() << "no audio driver";
  for (int i = 0; i < static_cast<int>(kWaveItems.size()); ++i) {
    const int before = Mix_Playing(-1);
    sound.PlaySound(i);
    EXPECT_EQ(Mix_Playing(-1), before + 1) << kWaveItems[i].file;
  }
}

}  // namespace
}  // namespace hk
