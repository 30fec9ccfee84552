// The recorded sounds as shipped in assets/sounds: each starts within 20 ms,
// dies away below -40 dBFS instead of stopping dead, and never reaches full
// scale. A clip that
// waits in silence lags behind the key that played it; one cut off while
// still loud clicks; one at full scale is clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace hk {
namespace {

namespace fs = std::filesystem;

struct Clip {
  int rate = 0;
  int bits = 0;
  std::vector<double> samples;  // mono, full scale = 1.0
  bool fullScale = false;       // some sample sits at the format's limit
};

std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// A mono PCM RIFF WAVE file (8-bit unsigned or 16-bit signed); nothing when
// the file is anything else.
std::optional<Clip> ReadWave(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
    return std::nullopt;
  }
  Clip clip;
  bool haveFormat = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    std::string id(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
    std::size_t size = Le(b, at + 4, 4);
    std::size_t body = at + 8;
    if (body + size > b.size()) return std::nullopt;
    if (id == "fmt " && size >= 16) {
      if (Le(b, body, 2) != 1 || Le(b, body + 2, 2) != 1) return std::nullopt;  // PCM, mono
      clip.rate = static_cast<int>(Le(b, body + 4, 4));
      clip.bits = static_cast<int>(Le(b, body + 14, 2));
      haveFormat = clip.bits == 8 || clip.bits == 16;
    } else if (id == "data" && haveFormat) {
      if (clip.bits == 8) {
        for (std::size_t i = 0; i < size; ++i) {
          clip.samples.push_back((b[body + i] - 128) / 128.0);
          clip.fullScale = clip.fullScale || b[body + i] == 0 || b[body + i] == 255;
        }
      } else {
        for (std::size_t i = 0; i + 1 < size; i += 2) {
          auto v = static_cast<std::int16_t>(Le(b, body + i, 2));
          clip.samples.push_back(v / 32768.0);
          clip.fullScale = clip.fullScale || v == 32767 || v == -32768;
        }
      }
      return clip;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

double Db(double level) { return 20 * std::log10(std::max(level, 1e-9)); }

TEST(SoundAssets, StartAtOnceFadeOutAndNeverClip) {
  constexpr double kAudible = 0.01;  // -40 dBFS
  const char* names[] = {"he", "hebi", "uwa", "over", "saa", "piko", "ken", "bi", "mokugyo"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    auto clip = ReadWave(fs::path(HK_SOURCE_DIR) / "assets" / "sounds" / (std::string(name) + ".wav"));
    ASSERT_TRUE(clip.has_value()) << "not a mono 8- or 16-bit PCM WAVE file";
    const std::vector<double>& x = clip->samples;
    ASSERT_FALSE(x.empty());
    const std::size_t ms5 = static_cast<std::size_t>(clip->rate) / 200;
    const std::size_t ms20 = static_cast<std::size_t>(clip->rate) / 50;

    auto loud = [&](double v) { return std::abs(v) >= kAudible; };
    auto first = std::find_if(x.begin(), x.end(), loud);
    ASSERT_NE(first, x.end()) << "the clip is silent";
    EXPECT_LE(static_cast<std::size_t>(first - x.begin()), ms20)
        << "more than 20 ms of silence before the sound starts";

    // The end of the sound: the level (RMS) of its last 5 ms, and of the last
    // 5 ms before the silence (below -60 dBFS) that may follow it; a fade
    // that lands on appended silence leaves the voice cut off in front of it.
    constexpr double kSilent = 0.001;  // -60 dBFS
    std::size_t end = x.size();
    while (end > 0 && std::abs(x[end - 1]) < kSilent) --end;
    for (std::size_t stop : {x.size(), end}) {
      std::size_t from = stop > ms5 ? stop - ms5 : 0;
      double energy = 0;
      for (std::size_t i = from; i < stop; ++i) energy += x[i] * x[i];
      double rms = stop > from ? std::sqrt(energy / static_cast<double>(stop - from)) : 0;
      EXPECT_LT(rms, kAudible) << "the 5 ms before sample " << stop << " of " << x.size() << " are at " << Db(rms)
                               << " dBFS: the sound is cut, not faded";
    }

    EXPECT_FALSE(clip->fullScale) << "a sample sits at full scale: the clip is clipped";
  }
}

}  // namespace
}  // namespace hk
