// A game wired to the recording media fake and the fake main window, with
// fixed texts, a fixed seed and a fixed clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "game/game.h"
#include "records/records.h"
#include "support/fake_display.h"
#include "support/fake_host.h"
#include "text/cp932.h"

namespace hk::test {

class GameTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSeed = 20261217;

  GameTest() {
    game.SetTexts(GameTexts{Sjis("クレジット行"), Sjis("タイトル行"), "http://example.org/hk/"});
    game.Rng().Seed(kSeed);
  }

  void TearDown() override {
    for (const std::string& problem : media.Problems()) ADD_FAILURE() << "media protocol: " << problem;
    EXPECT_FALSE(media.PenTaken());
  }

  // One frame with a fresh log.
  void Frame(std::int32_t lag = 16) {
    media.ClearLog();
    game.DXTimer1Timer(lag);
  }
  // Key-down; returns the key as the handler left it.
  std::uint16_t KeyDown(std::uint16_t key, bool alt = false) {
    game.FormKeyDown(key, alt);
    return key;
  }
  void Type(std::string_view keys) {
    for (char c : keys) game.FormKeyPress(static_cast<std::uint8_t>(c));
  }
  // Puts the game on the title with `mode` selected, as the logo leaves it.
  void OnTitle(int mode) {
    s.Scene = sceneTitle;
    s.Mode = mode;
    s.Clock = 0;
    s.TitleSpeed = 1;
    s.BounceCounter = 0;
    s.BounceStep = 1;
  }

  FakeMedia media;
  FakeHost host;
  Records records;
  Game game{media, media, host, records};
  GameState& s = game.State();
};

}  // namespace hk::test
