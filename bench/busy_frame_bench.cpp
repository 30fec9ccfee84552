// A busy frame on the real back surface, presented through SDL: the rotated
// title picture, sprites, the play screen's texts and time bar; and the
// present pass alone (conversion and scaling into a 32-bit screen).
// Run with SDL_VIDEODRIVER=offscreen for a headless measurement.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/present_pass.h"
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
    // The presenter picks its path as in the game: without a GPU, the
    // window surface.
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

// The present pass alone on the busy frame, as a full screen of 1024x768
// (scale 1.6) or 1280x960 (2) or the 640x480 window gets it: every frame
// whole (range(2) == 1), or only the bands that changed from the frame
// before, as the game sends them.
void BM_PresentPass(benchmark::State& state) {
  static Rig& rig = *new Rig;
  if (!rig.ok) {
    state.SkipWithError("no display or no Japanese font");
    return;
  }
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  const bool whole = state.range(1) == 1;
  PresentPass pass;
  pass.Configure(w, h, PixelLayout{16, 8, 0, 0});
  std::vector<std::uint32_t> screen(static_cast<std::size_t>(w) * h);
  FrameChanges changes;
  std::vector<PixelRect> written;
  // Two frames a step apart, as the title shows them.
  BackSurface frames[2];
  for (int i = 0; i < 2; ++i) {
    BusyFrame(*rig.display, 100 + i);
    frames[i] = rig.display->Surface();
  }
  long pixels = 0;
  int i = 0;
  for (auto _ : state) {
    const BackSurface& f = frames[i++ & 1];
    const auto& bands = changes.Update(f.Pixels());
    written.clear();
    if (whole) {
      pass.RenderAll(f.Pixels(), screen.data(), w * 4, written);
    } else {
      pass.Render(f.Pixels(), screen.data(), w * 4, bands, written);
    }
    for (const PixelRect& r : written) pixels += long(r.w) * r.h;
    benchmark::DoNotOptimize(screen.data());
  }
  state.counters["pixels/frame"] = benchmark::Counter(double(pixels) / double(state.iterations()));
}
BENCHMARK(BM_PresentPass)
    ->ArgsProduct({{640, 1024, 1280}, {0, 1}})
    ->ArgNames({"width", "whole"})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

}  // namespace
}  // namespace hk

BENCHMARK_MAIN();
