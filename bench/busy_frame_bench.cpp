// A busy frame on the real back surface, presented through SDL: the rotated
// title picture, sprites, the play screen's texts and time bar.
// Run with SDL_VIDEODRIVER=offscreen for a headless measurement.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <memory>
#include <string>

#include "media/sdl/sdl_media.h"
#include "media/soft_display.h"
#include "text/cp932.h"

namespace hk {
namespace {

struct Rig {
  SdlPresenter presenter;
  std::unique_ptr<TtfRasterizer> rasterizer;
  std::unique_ptr<SoftwareDisplay> display;
  bool ok = false;

  Rig() {
    // The software renderer straight into the window's framebuffer: the
    // presentation the game falls back to without a GPU. (By default SDL
    // would emulate the framebuffer with OpenGL, here Mesa's CPU rasteriser.)
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return;
    auto font = FindJapaneseGothicFont();
    if (!font) return;
    rasterizer = std::make_unique<TtfRasterizer>(*font);
    display = std::make_unique<SoftwareDisplay>(*rasterizer, presenter);
    presenter.Open(false, "bench");
    display->SetOpen(true);
    display->SetImages(LoadImageItems(HK_SOURCE_DIR "/assets/images"));
    ok = true;
  }
};

void BusyFrame(SoftwareDisplay& d, int frame) {
  static const std::string phrase = Sjis("携帯電話で時報を聞きつづける");
  static const std::string reading = Sjis("けいたいでんわでじほうをききつづける");
  static const std::string next = Sjis("ぱちぱちおとがうるさいよ～");
  static const std::string mode = Sjis("上級");
  static const std::string round = Sjis("Round : 12");
  d.ClearFrame();
  d.DrawPatternRotated(1, 320, 100, 400, 200, 0, 0.5, 0.5, frame % 256);
  for (int i = 0; i < 5; ++i) d.DrawPattern(2 + i, 10 + 60 * i, 380, frame % 5);
  d.DrawPattern(0, 245, 224, 0);
  TextRun pen(d);
  d.SetTextStyle(30, clWhite);
  d.DrawText(330, 8, "SCORE");
  d.DrawText(470, 63, "RANK");
  d.SetTextStyle(40, clSilver);
  d.DrawText(578, 51, "B3");
  d.SetTextColour(clBlue);
  d.DrawText(577, 50, "B3");
  const std::string score = std::to_string(12000 + frame % 1000);  // changes every frame
  d.SetTextColour(clSilver);
  d.DrawTextRight(641, 1, score);
  d.SetTextColour(clRed);
  d.DrawTextRight(640, 0, score);
  d.SetTextStyle(28, clAqua);
  d.DrawText(0, 0, mode);
  d.SetTextColour(clYellow);
  d.DrawText(0, 48, round);
  d.SetTextStyle(30, clBlue);
  d.DrawTextCentred(322, 122, phrase);
  d.SetTextColour(clAqua);
  d.DrawTextCentred(320, 120, phrase);
  d.SetTextColour(clWhite);
  d.DrawText(40, 240, reading);
  d.SetTextColour(clGray);
  d.DrawText(60 + d.TextWidth(reading), 240, next);
  d.SetTextColour(clYellow);
  d.DrawText(40, 290, "ky");
  d.DrawTextCentred(320, 400, "450");
  d.SetTextStyle(20, clWhite);
  d.DrawText(100, 366, Sjis("ｽｺｱとPassをﾒﾓしてｲﾝﾀｰﾈｯﾄﾗﾝｷﾝｸﾞにﾁｬﾚﾝｼﾞ！"));
  d.DrawText(100, 390, "http://www.example.com/hebikagi/");
  const int w = 480 - frame % 480;
  d.FillRoundRect(138, 358, 142 + w, 382, 20, 20, clWhite);
  d.FillRoundRect(140, 360, 140 + w, 380, 20, 20, 0x02000000u + 40000u);
}

void BM_BusyFrame(benchmark::State& state) {
  static Rig rig;
  if (!rig.ok) {
    state.SkipWithError("no display or no Japanese font");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    BusyFrame(*rig.display, frame++);
    rig.display->ShowFrame();
  }
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

// The same frame without presenting it: the drawing alone.
void BM_DrawFrameOnly(benchmark::State& state) {
  static Rig& rig = *new Rig;
  if (!rig.ok) {
    state.SkipWithError("no display or no Japanese font");
    return;
  }
  int frame = 0;
  for (auto _ : state) BusyFrame(*rig.display, frame++);
}
BENCHMARK(BM_DrawFrameOnly)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace hk

BENCHMARK_MAIN();
