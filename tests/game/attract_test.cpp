// The logo and title scenes.
#include <algorithm>

#include "data/phrases.h"
#include "game_fixture.h"

namespace hk::test {
namespace {

// A single frame moves to sceneLogo with the clock at 256 and the landing sound armed, clearing
// and showing the frame without drawing anything.
TEST_F(GameTest, LogoStartArmsTheLogoAndDrawsNothing) {
  s.Scene = sceneLogoStart;
  Frame();
  EXPECT_EQ(s.Scene, sceneLogo);
  EXPECT_EQ(s.Clock, 256);
  EXPECT_TRUE(s.LogoSoundPending);
  EXPECT_EQ(media.Names(), (std::vector<std::string>{"DisplayReady", "ClearFrame", "ShowFrame"}));
}

TEST_F(GameTest, LogoCopiesFlyInAlongElevenSpokes) {
  s.Scene = sceneLogo;
  s.Clock = 64;  // a quarter turn: spoke k points at (k + 1) quarter turns
  s.LogoSoundPending = true;
  Frame(5);  // too short a frame to move the logo clock
  const std::vector<PatternDraw> copies = media.Patterns();
  // 11 spokes of 11 copies each, drawn spoke by spoke, so copy i of spoke k sits at index k * 11 +
  // i - 1.
  ASSERT_EQ(copies.size(), 121u);
  for (int k = 0; k < 11; ++k) {
    for (int i = 1; i <= 11; ++i) {
      // Quarter turns k + 1 = 1, 2, 3, 4 put the copy right, up, left, down of (245, 224).
      static const int dx[] = {0, 1, 0, -1};
      static const int dy[] = {1, 0, -1, 0};
      const int q = (k + 1) % 4;
      // Copy i lies 64 * i pixels out along its spoke. For example, spoke 0 (q = 1) copy 2 is
      // drawn at (373, 224).
      const PatternDraw want{0, 245 + dx[q] * 64 * i, 224 + dy[q] * 64 * i, 0};
      EXPECT_EQ(copies[k * 11 + i - 1], want) << "spoke " << k << " copy " << i;
    }
  }
  EXPECT_EQ(s.Clock, 64);
  // No text is drawn in this frame.
  EXPECT_TRUE(media.Texts().empty());
}

TEST_F(GameTest, LogoRunsItsClockLandsOnceAndHandsOverToTheTitle) {
  s.Scene = sceneLogoStart;
  Frame();
  int frames = 0;
  int creditFrames = 0;
  std::vector<int> sounds;
  // The 1000-frame cap ends the loop should the scene never change.
  while (s.Scene == sceneLogo && frames < 1000) {
    Frame(19);  // 19 div 10: one step per frame
    ++frames;
    const auto credit = media.TextsEqual("クレジット行");
    if (!credit.empty()) {
      ++creditFrames;
      EXPECT_EQ(credit[0].size, 18);
      EXPECT_EQ(credit[0].colour, clYellow);
      // The credit line is centred on x 320 and must be yellow, size 18, at y 260 in every frame
      // that shows it.
      EXPECT_EQ(credit[0].x + credit[0].width / 2, 320);
      EXPECT_EQ(credit[0].y, 260);
    }
    // In the first frame whose clock is below 0, every copy has collapsed onto the centre.
    if (s.Clock == -1) {
      EXPECT_EQ(media.Sounds(), std::vector<int>{5}) << "landing sound in the first frame below 0";
      const std::vector<PatternDraw> copies = media.Patterns();
      EXPECT_TRUE(
          std::all_of(copies.begin(), copies.end(), [](const PatternDraw& d) { return d.x == 245 && d.y == 224; }));
    }
    for (int item : media.Sounds()) sounds.push_back(item);
  }
  EXPECT_EQ(frames, 457);  // 256 .. -201
  EXPECT_EQ(creditFrames, 201);
  // Across the whole flight each sound plays exactly once: 5 on landing, then 6.
  EXPECT_EQ(sounds, (std::vector<int>{5, 6}));
  EXPECT_EQ(s.Scene, sceneTitle);
  // The title starts exactly as OnTitle sets it up.
  EXPECT_EQ(s.Clock, 0);
  EXPECT_EQ(s.TitleSpeed, 1);
  EXPECT_EQ(s.BounceCounter, 0);
  EXPECT_EQ(s.BounceStep, 1);
}

TEST_F(GameTest, LogoStandsStillAtHighFrameRates) {
  s.Scene = sceneLogo;
  s.Clock = 256;
  // By the 19-div-10 rule above, a lag of 9 gives zero steps, so the logo never moves however many
  // frames pass.
  for (int i = 0; i < 5; ++i) Frame(9);
  EXPECT_EQ(s.Clock, 256);
}

// Space sets the logo clock far below zero (see SpaceEndsTheLogoFlight), so the next frame lands
// and hands over at once. Only the title cue 6 plays, the landing sound 5 is dropped, and the
// collapsed copies and the credit are still drawn in that frame.
TEST_F(GameTest, SpaceDuringTheFlightPlaysOnlyTheTitleCue) {
  s.Scene = sceneLogoStart;
  Frame();
  Frame(16);
  Frame(16);
  KeyDown(VK_SPACE);
  Frame(16);
  EXPECT_EQ(s.Scene, sceneTitle);
  EXPECT_EQ(media.Sounds(), std::vector<int>{6});
  EXPECT_FALSE(s.LogoSoundPending);
  EXPECT_TRUE(media.HasText("クレジット行"));
  const std::vector<PatternDraw> copies = media.Patterns();
  ASSERT_EQ(copies.size(), 121u);
  EXPECT_TRUE(std::all_of(copies.begin(), copies.end(), [](const PatternDraw& d) {
    return d == PatternDraw{0, 245, 224, 0};
  }));
}

TEST_F(GameTest, TitleReturnsToTheLogoAfterTwentyPasses) {
  OnTitle(0);
  int frames = 0;
  while (s.Scene == sceneTitle && frames < 5000) {
    Frame();
    ++frames;
  }
  // Each pass raises TitleSpeed by one, so twenty passes take it from 1 to 21 before the title
  // gives way to the logo.
  EXPECT_EQ(frames, 1149);
  EXPECT_EQ(s.Scene, sceneLogoStart);
  EXPECT_EQ(s.TitleSpeed, 21);
  // The hand-over frame still draws the title.
  EXPECT_EQ(media.CallsNamed("DrawPatternRotated").size(), 1u);
  EXPECT_TRUE(media.HasText("Push Space Key!"));
}

TEST_F(GameTest, TitlePictureTurnsOncePerPassAfterAPause) {
  OnTitle(0);
  std::vector<std::int64_t> angles;
  for (int i = 0; i < 317; ++i) {
    Frame();
    const auto rotated = media.CallsNamed("DrawPatternRotated");
    ASSERT_EQ(rotated.size(), 1u);
    const MediaCall& call = rotated[0];
    // Every argument except the last stays fixed from frame to frame; the last one is the angle
    // under test.
    EXPECT_EQ(std::vector<std::int64_t>(call.args.begin(), call.args.end() - 1),
              (std::vector<std::int64_t>{1, 320, 100, 400, 200, 0}));
    EXPECT_EQ(call.reals, (std::vector<double>{0.5, 0.5}));
    angles.push_back(call.args.back());
  }
  EXPECT_EQ(angles[0], 0);      // clock 1
  EXPECT_EQ(angles[59], 0);     // clock 60
  EXPECT_EQ(angles[60], 1);     // clock 61
  // The angle stays 0 up to clock 60, then rises one step per clock tick, so at clock 316 it
  // reaches 316 - 60 = 256.
  EXPECT_EQ(angles[315], 256);  // clock 316: a whole turn
  EXPECT_EQ(angles[316], 0);    // clock 317 wraps to 0, second pass
  EXPECT_EQ(s.TitleSpeed, 2);
}

struct BounceCase {
  const char* name;
  std::uint8_t scene;
  std::int32_t mode;
  // The pattern field is overwritten each frame with the value the bounce counter implies.
  std::vector<PatternDraw> characters;  // where the scene draws its characters (pattern left 0)
};

class MenuCharacterBounce : public GameTest, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(MenuCharacterBounce, RunsForwardAndBackThroughItsFivePatterns) {
  const BounceCase& c = GetParam();
  OnTitle(c.mode);
  s.Scene = c.scene;
  std::vector<int> counters;
  for (int i = 0; i < 60; ++i) {
    Frame();
    counters.push_back(s.BounceCounter);
    std::vector<PatternDraw> want = c.characters;
    // The pattern index is counter / 6, so counters 0 to 29 cover patterns 0 to 4.
    for (PatternDraw& d : want) d.pattern = s.BounceCounter / 6;
    ASSERT_EQ(media.Patterns(), want) << "frame " << i;
  }
  EXPECT_EQ(counters[0], 1);
  // The counter climbs from 0 to 29, turns back down to 0 and climbs again, giving a 58-frame
  // cycle.
  EXPECT_EQ(counters[28], 29);
  EXPECT_EQ(counters[29], 28);
  EXPECT_EQ(counters[57], 0);
  EXPECT_EQ(counters[58], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, MenuCharacterBounce,
    ::testing::Values(BounceCase{"Title", sceneTitle, 3, {{5, 240, 270, 0}}},
                      BounceCase{"RankingBoard", sceneRanking, 1, {{3, 30, 250, 0}, {6, 550, 340, 0}}}),
    [](const ::testing::TestParamInfo<BounceCase>& info) { return std::string(info.param.name); });

TEST_F(GameTest, TitleTextsAndTheirFlickeringColours) {
  OnTitle(4);
  Random expected;
  expected.Seed(kSeed);
  // Replaying the seeded generator requires the frame to draw the mode name's colour first and the
  // prompt's colour second, with no other draw from the generator before them.
  const Colour nameColour = static_cast<Colour>(expected.Next(255)) * 255;
  const Colour promptColour = 0x02000000 + static_cast<Colour>(expected.Next(255)) * 65535;
  Frame();

  const auto keys = media.TextsEqual("[Alt]+[F8] ﾌﾙｽｸﾘｰﾝ切替 : [Alt]+[F9] ﾗﾝｷﾝｸﾞ申請");
  const auto esc = media.TextsEqual("[Esc] 終了");
  ASSERT_EQ(keys.size(), 1u);
  ASSERT_EQ(esc.size(), 1u);
  EXPECT_EQ(keys[0].x, 320 - keys[0].width / 2);
  EXPECT_EQ(keys[0].y, 380);
  EXPECT_EQ(esc[0].x, keys[0].x);  // shares the left edge of the line above
  EXPECT_EQ(esc[0].y, 410);
  EXPECT_EQ(esc[0].size, 18);
  EXPECT_EQ(esc[0].colour, clWhite);

  const auto menu = media.TextsEqual("[←] MODE SELECT [→]");
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].x, 320 - menu[0].width / 2);
  EXPECT_EQ(menu[0].y, 210);
  EXPECT_EQ(menu[0].size, 24);

  const auto name = media.TextsEqual("ランキング");
  ASSERT_EQ(name.size(), 1u);
  EXPECT_EQ(name[0].x, 320);  // left edge, not centred
  EXPECT_EQ(name[0].y, 300);
  EXPECT_EQ(name[0].colour, nameColour);

  const auto prompt = media.TextsEqual("Push Space Key!");
  ASSERT_EQ(prompt.size(), 1u);
  EXPECT_EQ(prompt[0].colour, promptColour);
  EXPECT_EQ(prompt[0].x, 320 - prompt[0].width / 2);
  EXPECT_EQ(prompt[0].y, 340);
  EXPECT_EQ(prompt[0].size, 24);

  const auto credit = media.TextsEqual("タイトル行");
  ASSERT_EQ(credit.size(), 1u);
  EXPECT_EQ(credit[0].colour, clRed);
  EXPECT_EQ(credit[0].size, 24);
  EXPECT_EQ(credit[0].x, 320 - credit[0].width / 2);
  EXPECT_EQ(credit[0].y, 440);
  // The keys line, Esc line, menu, mode name, prompt and title credit: six texts and no others.
  EXPECT_EQ(media.Texts().size(), 6u);
}

// A Game built without SetTexts still carries non-empty texts.
TEST(GameTexts, DefaultsComeFromTheBuildSettings) {
  FakeMedia media;
  FakeHost host;
  Records records;
  Game game(media, media, host, records);
  EXPECT_FALSE(game.Texts().CreditText.empty());
  EXPECT_FALSE(game.Texts().TitleCreditText.empty());
  EXPECT_FALSE(game.Texts().HomePageAddress.empty());
}

}  // namespace
}  // namespace hk::test
