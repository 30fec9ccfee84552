// The frame order, the sound cue slot and the key-down controls.
#include <stdexcept>

#include "game_fixture.h"

namespace hk::test {
namespace {

using Names = std::vector<std::string>;

TEST_F(GameTest, FrameNotReadyChangesNothingAndKeepsTheCue) {
  s.Scene = sceneLogo;
  s.Clock = 100;
  s.LogoSoundPending = true;
  s.SoundCue = 5;
  const GameState before = s;
  media.displayReady = false;
  Frame(500);
  EXPECT_EQ(media.Names(), Names{"DisplayReady"});
  // While the display is not ready, even a lag of 500 changes nothing, and the pending cue
  // survives.
  EXPECT_TRUE(s == before);

  media.displayReady = true;
  Frame(10);
  EXPECT_EQ(s.Clock, 99);
  // Throughout these tests the item played is one less than the cue: cue 5 plays 4, cue 7 plays 6,
  // and cue 8 plays 7.
  EXPECT_EQ(media.Sounds(), std::vector<int>{4});
  EXPECT_EQ(s.SoundCue, 0);
}

TEST_F(GameTest, FrameOrderWithCuePlayedLast) {
  OnTitle(1);
  s.SoundCue = 7;
  Frame();
  const Names names = media.Names();
  ASSERT_GE(names.size(), 8u);
  EXPECT_EQ(Names(names.begin(), names.begin() + 4),
            (Names{"DisplayReady", "ClearFrame", "DrawPatternRotated", "DrawPattern"}));
  EXPECT_EQ(names[4], "BeginText");
  // The sound device is checked only after the texts are done, and showing the frame comes last.
  EXPECT_EQ(Names(names.end() - 4, names.end()), (Names{"EndText", "SoundReady", "PlaySound", "ShowFrame"}));
  EXPECT_EQ(media.Sounds(), std::vector<int>{6});
  EXPECT_EQ(s.SoundCue, 0);
}

TEST_F(GameTest, CueWaitsWithoutSoundDevice) {
  OnTitle(0);
  s.SoundCue = 8;
  media.soundReady = false;
  Frame();
  Frame();
  EXPECT_TRUE(media.Sounds().empty());
  EXPECT_EQ(s.SoundCue, 8);
  // The frame is still shown while the cue waits for the sound device.
  EXPECT_EQ(media.Names().back(), "ShowFrame");

  media.soundReady = true;
  Frame();
  EXPECT_EQ(media.Sounds(), std::vector<int>{7});
  EXPECT_EQ(s.SoundCue, 0);
  Frame();  // an empty slot asks nothing of the sound device
  EXPECT_TRUE(media.CallsNamed("SoundReady").empty());
}

TEST_F(GameTest, OnlyTheLastKeysCuePlays) {
  // A miss followed by a correct kana between two frames plays the kana's cue only.
  s.Scene = scenePlay;
  s.PlayPhase = phaseTyping;
  s.Mode = 0;
  s.Round = 1;
  s.Clock = 60000;
  s.RemainingReading = u"かさ";
  // The tab is a miss and "ka" completes か. The slot holds a single cue, so the kana's cue
  // replaces the miss's.
  Type("\tka");
  Frame(1);
  EXPECT_EQ(media.Sounds(), std::vector<int>{7});
  EXPECT_EQ(s.MissCount, 1);
}

struct KeyCase {
  const char* name;
  std::uint8_t scene;
  std::int32_t mode;
  std::uint16_t key;
  bool alt;
  std::uint8_t wantScene;
  std::int32_t wantMode;
  std::int32_t wantCue;
  // The key as the handler leaves it; 0 where the handler clears it.
  std::uint16_t wantKey;
};

class KeyDownTable : public GameTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyDownTable, ChangesSceneModeCueAndKey) {
  const KeyCase& c = GetParam();
  s.Scene = c.scene;
  s.Mode = c.mode;
  // The game-over phase lets Enter in play leave for the logo. TitleSpeed 9 and Clock 123 act as
  // markers: only an arrow key on the title resets the speed to 1, and no key moves the clock.
  s.PlayPhase = phaseGameOver;
  s.TitleSpeed = 9;
  s.Clock = 123;
  EXPECT_EQ(KeyDown(c.key, c.alt), c.wantKey);
  EXPECT_EQ(s.Scene, c.wantScene);
  EXPECT_EQ(s.Mode, c.wantMode);
  EXPECT_EQ(s.SoundCue, c.wantCue);
  const bool menuKeyOnTitle = c.scene == sceneTitle && (c.key == VK_LEFT || c.key == VK_RIGHT);
  EXPECT_EQ(s.TitleSpeed, menuKeyOnTitle ? 1 : 9);
  EXPECT_EQ(s.Clock, 123);  // arrow keys on the title never touch the animation's position
  EXPECT_TRUE(host.log.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDownTable,
    ::testing::Values(KeyCase{"TitleLeftFrom0Wraps", sceneTitle, 0, VK_LEFT, false, sceneTitle, 4, 8, VK_LEFT},
                      KeyCase{"TitleLeft", sceneTitle, 3, VK_LEFT, false, sceneTitle, 2, 8, VK_LEFT},
                      KeyCase{"TitleRightFrom4Wraps", sceneTitle, 4, VK_RIGHT, false, sceneTitle, 0, 1, VK_RIGHT},
                      KeyCase{"TitleRight", sceneTitle, 1, VK_RIGHT, false, sceneTitle, 2, 1, VK_RIGHT},
                      KeyCase{"TitleSpaceStartsGame", sceneTitle, 3, VK_SPACE, false, sceneGameStart, 3, 0, VK_SPACE},
                      KeyCase{"TitleSpaceOnRankingOpensBoard", sceneTitle, 4, VK_SPACE, false, sceneRanking, 0, 0,
                              VK_SPACE},
                      KeyCase{"TitleF9WithoutAlt", sceneTitle, 2, VK_F9, false, sceneTitle, 2, 0, VK_F9},
                      KeyCase{"BoardLeftFrom0Wraps", sceneRanking, 0, VK_LEFT, false, sceneRanking, 3, 1, VK_LEFT},
                      KeyCase{"BoardRightFrom3Wraps", sceneRanking, 3, VK_RIGHT, false, sceneRanking, 0, 1, VK_RIGHT},
                      KeyCase{"BoardRight", sceneRanking, 1, VK_RIGHT, false, sceneRanking, 2, 1, VK_RIGHT},
                      KeyCase{"BoardEnterKeepsMode", sceneRanking, 2, VK_RETURN, false, sceneTitle, 2, 7, 0},
                      KeyCase{"BoardSpaceDoesNothing", sceneRanking, 2, VK_SPACE, false, sceneRanking, 2, 0, VK_SPACE},
                      KeyCase{"GameOverEnterToLogo", scenePlay, 1, VK_RETURN, false, sceneLogoStart, 1, 0, VK_RETURN},
                      KeyCase{"AltUpFromLogo", sceneLogo, 0, VK_UP, true, sceneLogoStart, 0, 0, VK_UP},
                      KeyCase{"AltUpFromTitle", sceneTitle, 4, VK_UP, true, sceneLogoStart, 4, 0, VK_UP},
                      KeyCase{"AltUpFromPlay", scenePlay, 2, VK_UP, true, sceneLogoStart, 2, 0, VK_UP},
                      KeyCase{"AltUpFromBoard", sceneRanking, 3, VK_UP, true, sceneLogoStart, 3, 0, VK_UP},
                      KeyCase{"UpWithoutAlt", sceneTitle, 1, VK_UP, false, sceneTitle, 1, 0, VK_UP}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(GameTest, EnterDuringTypingDoesNotLeavePlay) {
  s.Scene = scenePlay;
  s.PlayPhase = phaseTyping;
  KeyDown(VK_RETURN);
  // Enter leaves play only in the game-over phase; compare GameOverEnterToLogo.
  EXPECT_EQ(s.Scene, scenePlay);
}

TEST_F(GameTest, SpaceEndsTheLogoFlight) {
  s.Scene = sceneLogo;
  s.Clock = 200;
  KeyDown(VK_SPACE);
  // The scene stays the logo; the landing itself happens in the next frame.
  EXPECT_EQ(s.Clock, -300);
  EXPECT_EQ(s.Scene, sceneLogo);
}

TEST_F(GameTest, DeleteDuringPlayRemovesOneLetterInEveryPhase) {
  s.Scene = scenePlay;
  for (std::int32_t phase : {phaseTyping, phaseGameOver}) {
    s.PlayPhase = phase;
    s.RomajiBuffer = "ky";
    s.SoundCue = 0;
    EXPECT_EQ(KeyDown(VK_DELETE), VK_DELETE);
    EXPECT_EQ(s.RomajiBuffer, "k");
    // Delete drops the last letter in both phases and cues 1 even when the buffer is already
    // empty.
    EXPECT_EQ(s.SoundCue, 1);
  }
  s.RomajiBuffer.clear();
  s.SoundCue = 0;
  KeyDown(VK_DELETE);
  EXPECT_EQ(s.RomajiBuffer, "");
  EXPECT_EQ(s.SoundCue, 1);
}

TEST_F(GameTest, EscTerminatesFromEveryScene) {
  // This walks every scene value from sceneLogoStart through sceneRanking.
  for (std::uint8_t scene = sceneLogoStart; scene <= sceneRanking; ++scene) {
    s.Scene = scene;
    host.log.clear();
    EXPECT_EQ(KeyDown(VK_ESCAPE), 0) << int(scene);
    EXPECT_EQ(host.log, Names{"Terminate"}) << int(scene);
  }
}

TEST_F(GameTest, KeysAreIgnoredWhileTheTimerIsDisabled) {
  host.timerEnabled = false;
  OnTitle(0);
  const GameState before = s;
  for (std::uint16_t key : {VK_LEFT, VK_RIGHT, VK_SPACE, VK_ESCAPE, VK_F8, VK_F9, VK_UP}) {
    // With the timer off, every key is left unchanged, with and without Alt.
    EXPECT_EQ(KeyDown(key, true), key);
    EXPECT_EQ(KeyDown(key, false), key);
  }
  EXPECT_TRUE(s == before);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(GameTest, AltF8TogglesInEverySceneAndAlternates) {
  for (std::uint8_t scene : {sceneLogo, sceneTitle, scenePlay, sceneRanking}) {
    s.Scene = scene;
    const bool wasFull = host.fullScreen;
    EXPECT_EQ(KeyDown(VK_F8, true), 0);
    EXPECT_NE(host.fullScreen, wasFull);
    EXPECT_TRUE(host.timerEnabled);
  }
  // Four toggles bring the display back to how the fixture starts it, which is full screen.
  EXPECT_TRUE(host.fullScreen);  // four switches
  host.log.clear();
  // Without Alt, F8 is left unchanged and the host is never called.
  EXPECT_EQ(KeyDown(VK_F8, false), VK_F8);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(GameTest, AltF9InFullScreenSwitchesToWindowThenRunsTheDialog) {
  for (int m = 0; m < kModeCount; ++m) {
    records.HighScores[m][0] = 1000 * (m + 1) + 7;
    records.SubmitScores[m] = -1;
  }
  OnTitle(2);
  bool sawWindowedAndStopped = false;
  host.onDialog = [&] {
    sawWindowedAndStopped = !host.fullScreen && !host.timerEnabled;
    // Before the dialog opens, each mode's top high score has been copied into SubmitScores.
    for (int m = 0; m < kModeCount; ++m) EXPECT_EQ(records.SubmitScores[m], 1000 * (m + 1) + 7);
  };
  EXPECT_EQ(KeyDown(VK_F9, true), 0);
  EXPECT_TRUE(sawWindowedAndStopped);
  // Leaving full screen pauses and restarts the timer, and then the dialog runs between a second
  // pause and restart.
  EXPECT_EQ(host.log, (Names{"ToggleFullScreen", "SetTimerEnabled(false)", "SetTimerEnabled(true)",
                             "SetTimerEnabled(false)", "RunSubmissionDialog", "SetTimerEnabled(true)"}));
  EXPECT_TRUE(host.timerEnabled);
  EXPECT_FALSE(host.fullScreen);  // the display stays windowed
  EXPECT_EQ(s.Scene, sceneTitle);
  EXPECT_EQ(s.Mode, 2);
}

TEST_F(GameTest, AltF9InWindowOpensTheDialogOnly) {
  host.fullScreen = false;
  OnTitle(0);
  // Unlike in full screen, the key is left as F9 here.
  EXPECT_EQ(KeyDown(VK_F9, true), VK_F9);
  EXPECT_EQ(host.log, (Names{"SetTimerEnabled(false)", "RunSubmissionDialog", "SetTimerEnabled(true)"}));
}

TEST_F(GameTest, DialogFailureStillRestartsTheTimer) {
  host.fullScreen = false;
  OnTitle(0);
  host.onDialog = [] { throw std::runtime_error("dialog failed"); };
  std::uint16_t key = VK_F9;
  // The dialog's exception reaches the caller, yet the timer is re-enabled as the host's last
  // call.
  EXPECT_THROW(game.FormKeyDown(key, true), std::runtime_error);
  EXPECT_TRUE(host.timerEnabled);
  EXPECT_EQ(host.log.back(), "SetTimerEnabled(true)");
}

// Alt+F9 acts only on the title.
TEST_F(GameTest, AltF9OutsideTheTitleDoesNothing) {
  for (std::uint8_t scene : {sceneLogo, scenePlay, sceneRanking}) {
    s.Scene = scene;
    EXPECT_EQ(KeyDown(VK_F9, true), VK_F9);
  }
  EXPECT_TRUE(host.log.empty());
}

}  // namespace
}  // namespace hk::test
