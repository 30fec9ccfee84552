/*
 * Checks the shell logic that needs no window: FrameTimer turning microsecond times into frame lag
 * counts, the mapping from SDL key codes to typed characters and virtual keys on US and Japanese
 * layouts, and the period added to the end of message box texts. Each test builds its own objects
 * and shares no state.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "app/frame_timer.h"
#include "app/keymap.h"
#include "app/message_box.h"
#include "game/game.h"
#include "text/cp932.h"

namespace hk {
namespace {

// Poll returns 0 when no frame is due. Otherwise it returns the whole milliseconds since the
// previous frame, at least 1. SetEnabled(true, now) starts counting again from now.
TEST(FrameTimer, LagCountIsAtLeastOneAndRestartsWithTheTimer) {
  FrameTimer t;
  EXPECT_EQ(t.Poll(1'000'000), 0);  // disabled
  t.SetEnabled(true, 5'000'000);
  EXPECT_EQ(t.Poll(5'000'000), 1);  // the first frame after enabling counts from then
  EXPECT_EQ(t.Poll(5'010'000), 0);  // not due yet
  // The frame comes 16,700 µs after the first one, and the fraction of a millisecond is dropped,
  // giving 16.
  EXPECT_EQ(t.Poll(5'016'700), 16);
  t.SetEnabled(false, 6'000'000);
  EXPECT_EQ(t.Poll(9'000'000), 0);
  t.SetEnabled(true, 9'000'000);  // a pause does not count
  EXPECT_EQ(t.Poll(9'000'500), 1);
}

TEST(FrameTimer, ReactivationCountsFromTheReactivation) {
  FrameTimer t;
  t.SetEnabled(true, 0);
  t.Poll(0);
  t.Poll(16'667);
  // Resetting the base acts like a fresh enable: five seconds away bring a lag of 1, not 5000.
  t.ResetTimeBase(5'000'000);  // the window was inactive for five seconds
  EXPECT_EQ(t.Poll(5'000'000), 1);
  EXPECT_EQ(t.Poll(5'016'667), 16);
}

TEST(FrameTimer, PacesSixtyFramesASecondWhateverThePollRate) {
  // Polled every millisecond (a fast screen, no vsync): 60 frames a second,
  // LagCount 16 or 17, so the logo clock falls by 1 a frame.
  FrameTimer t;
  t.SetEnabled(true, 0);
  int frames = 0;
  std::int64_t lagSum = 0;
  // This is 10,000 polls, one each millisecond. Each frame is caught up to a millisecond late, yet
  // the count stays near 600, so small lateness does not push the next due time back.
  for (std::int64_t us = 0; us < 10'000'000; us += 1000) {
    const int lag = t.Poll(us);
    if (lag == 0) continue;
    ++frames;
    lagSum += lag;
    if (frames > 1) {
      EXPECT_GE(lag, 16);
      EXPECT_LE(lag, 17);
      EXPECT_EQ(lag / 10, 1);
    }
  }
  EXPECT_NEAR(frames, 600, 1);
  // The lags add up to the time that ran, about 10,000 ms, so dropping fractions loses nothing
  // over many frames.
  EXPECT_NEAR(static_cast<double>(lagSum), 10'000.0, 20.0);
  EXPECT_GT(t.UsUntilDue(10'000'000), 0);
}

TEST(FrameTimer, AfterAStallTheLagCarriesTheWholeGap) {
  FrameTimer t;
  t.SetEnabled(true, 0);
  t.Poll(0);
  // The whole 250 ms comes back at once, and the next due time is then measured from 250,000 µs:
  // 10 ms later nothing is due, and 16,667 µs later the lag is 16.
  EXPECT_EQ(t.Poll(250'000), 250);  // a slow frame: game time keeps up
  EXPECT_EQ(t.Poll(260'000), 0);    // and the grid restarts from it
  EXPECT_EQ(t.Poll(266'667), 16);
}

struct KeyCase {
  int sym;
  bool shift, caps, ro;
  KeyboardLayout layout;
  int expected;  // -1: types nothing
};

TEST(Keymap, TypedCharactersOnUsAndJapaneseLayouts) {
  using L = KeyboardLayout;
  // Shift and Caps Lock cancel each other on letters. Shifted digits and punctuation follow the
  // layout, and Shift+0 on the Japanese layout types nothing.
  const KeyCase cases[] = {
      {'a', false, false, false, L::Us, 'a'},
      {'a', true, false, false, L::Us, 'A'},
      {'a', false, true, false, L::Us, 'A'},  // Caps Lock
      {'a', true, true, false, L::Us, 'a'},
      {'2', true, false, false, L::Us, '@'},
      {'2', true, false, false, L::Japanese, '"'},
      {'7', true, false, false, L::Japanese, '\''},
      {'0', true, false, false, L::Japanese, -1},
      {'-', false, false, false, L::Japanese, '-'},
      {'-', true, false, false, L::Us, '_'},
      {'-', true, false, false, L::Japanese, '='},
      {'^', true, false, false, L::Japanese, '~'},
      {'`', true, false, false, L::Us, '~'},
      {';', true, false, false, L::Japanese, '+'},
      {':', true, false, false, L::Japanese, '*'},
      {'\\', false, false, false, L::Japanese, 0x5C},  // the yen key
      {'\\', true, false, false, L::Japanese, '|'},
      {'\\', true, false, true, L::Japanese, '_'},  // the ro key
      {'/', true, false, false, L::Japanese, '?'},
      {'1', true, false, false, L::Us, '!'},
      {' ', false, false, false, L::Us, ' '},
      {kKeyBackspace, false, false, false, L::Us, 8},
      {kKeyEnter, false, false, false, L::Japanese, 13},
      {0x4000003A, false, false, false, L::Us, -1},  // F1 and the like
  };
  for (const auto& c : cases) {
    KeyPress k;
    k.sym = c.sym;
    k.shift = c.shift;
    k.capsLock = c.caps;
    k.roKey = c.ro;
    const auto got = TypedCharacter(k, c.layout);
    if (c.expected < 0) {
      EXPECT_FALSE(got) << c.sym;
    } else {
      ASSERT_TRUE(got) << c.sym;
      EXPECT_EQ(*got, c.expected) << c.sym << (c.layout == L::Us ? " us" : " jp");
    }
  }
}

// With NumLock off, keypad digits give arrows and the keypad point gives Delete, typing nothing.
// With NumLock on, they give their own codes and type. Keypad 5 (NumLock off) and keypad minus
// both give 0xFF, but only minus types. Keypad Enter types 13 either way; the main Return types
// nothing here.
TEST(Keymap, KeypadKeysAreArrowsDeleteAndEnterWithNumLockOff) {
  struct Case {
    SDL_Keycode sym;
    bool numLock;
    std::uint16_t key;  // virtual key at key-down
    int typed;          // character, -1: none
  };
  const Case cases[] = {
      {SDLK_KP_4, false, VK_LEFT, -1},     {SDLK_KP_6, false, VK_RIGHT, -1},
      {SDLK_KP_8, false, VK_UP, -1},       {SDLK_KP_2, false, 0x28, -1},
      {SDLK_KP_PERIOD, false, VK_DELETE, -1}, {SDLK_KP_ENTER, false, VK_RETURN, 13},
      {SDLK_KP_ENTER, true, VK_RETURN, 13},
      // NumLock on: digits and the decimal point, never the arrows.
      {SDLK_KP_4, true, 0x64, '4'},        {SDLK_KP_8, true, 0x68, '8'},
      {SDLK_KP_PERIOD, true, 0x6E, '.'},   {SDLK_KP_0, true, 0x60, '0'},
      {SDLK_KP_5, false, 0xFF, -1},        {SDLK_KP_MINUS, false, 0xFF, '-'},
      // The main keys stay as they were.
      {SDLK_LEFT, false, VK_LEFT, -1},     {SDLK_DELETE, true, VK_DELETE, -1},
      {SDLK_RETURN, false, VK_RETURN, -1}, {SDLK_a, false, 'A', -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sym) + std::string(c.numLock ? " numlock" : ""));
    EXPECT_EQ(VirtualKey(c.sym, c.numLock), c.key);
    const auto typed = KeypadCharacter(c.sym, c.numLock);
    // An empty result becomes -1 so that it compares against the table's 'none'.
    EXPECT_EQ(typed ? int{*typed} : -1, c.typed);
  }
}

// A period is added only after a last character that sorts above '.', such as 'c' or final kana.
// Text ending in ')', '-' or '.' is left unchanged, and so is the empty string.
TEST(MessageBox, PeriodFollowsALastCharacterAboveThePeriod) {
  EXPECT_EQ(WithClosingPeriod(Sjis("ファイルが見つかりません")), Sjis("ファイルが見つかりません."));
  EXPECT_EQ(WithClosingPeriod(Sjis("I/O エラー (5)")), Sjis("I/O エラー (5)"));
  EXPECT_EQ(WithClosingPeriod(Sjis("ディスプレイモードを変更できません (640x480 16bit)")),
            Sjis("ディスプレイモードを変更できません (640x480 16bit)"));
  EXPECT_EQ(WithClosingPeriod("abc"), "abc.");
  EXPECT_EQ(WithClosingPeriod("done."), "done.");
  EXPECT_EQ(WithClosingPeriod("-"), "-");
  EXPECT_EQ(WithClosingPeriod(""), "");
}

}  // namespace
}  // namespace hk
