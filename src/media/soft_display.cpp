/*
 * Implements the display services by drawing onto a software back surface and handing it to a
 * presenter, which shows it only while the display is open and the presenter is ready. Texts are
 * turned from code page 932 into UTF-16 once and cached with their width and alpha mask, each
 * filled in only when first needed. The cache is ordered by last use and trimmed both by entry
 * count and by total mask bytes.
 */
#include "media/soft_display.h"

#include "text/cp932.h"

namespace hk {

SoftwareDisplay::SoftwareDisplay(TextRasterizer& rasterizer, Presenter& presenter)
    : rasterizer_(rasterizer), presenter_(presenter) {}

void SoftwareDisplay::SetOpen(bool open) {
  open_ = open;
  if (open) {
    // A new back surface starts black with a new pen.
    surface_.Fill(0);
    textPoints_ = 12;
    textColour_ = clBlack;
  }
}

bool SoftwareDisplay::DisplayReady() { return open_ && presenter_.Ready(); }

void SoftwareDisplay::ClearFrame() { surface_.Fill(0); }

void SoftwareDisplay::ShowFrame() {
  // Ready() can rebuild a lost renderer first; a false result drops the frame.
  if (open_ && presenter_.Ready()) presenter_.Present(surface_);
}

void SoftwareDisplay::DrawPattern(int image, int x, int y, int pattern) {
  // An image number outside the loaded pictures draws nothing.
  if (image < 0 || image >= static_cast<int>(images_.size())) return;
  surface_.DrawPattern(images_[image], x, y, pattern);
}

void SoftwareDisplay::DrawPatternRotated(int image, int x, int y, int width, int height, int pattern,
                                         double centreX, double centreY, int angle) {
  if (image < 0 || image >= static_cast<int>(images_.size())) return;
  surface_.DrawPatternRotated(images_[image], x, y, width, height, pattern, centreX, centreY, angle);
}

// Text is drawn straight onto the software surface, so taking the pen needs
// no locking; the calls only mark the run.
void SoftwareDisplay::BeginText() {}
void SoftwareDisplay::EndText() {}
void SoftwareDisplay::SetTextSize(int points) { textPoints_ = points; }
void SoftwareDisplay::SetTextColour(Colour colour) { textColour_ = colour; }

SoftwareDisplay::CachedText& SoftwareDisplay::Lookup(std::string_view text) {
  // The key is size, NUL, text: 12 points and "2ab" give "12\0" "2ab", so it cannot collide with
  // 122 points and "ab".
  std::string key = std::to_string(textPoints_);
  key += '\0';
  key.append(text);
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    // Splicing moves the entry to the most recent end without invalidating its stored list
    // iterator.
    lru_.splice(lru_.end(), lru_, it->second.lru);
    return it->second;
  }
  while (!lru_.empty() && cache_.size() >= kCacheEntries) Evict();
  lru_.push_back(key);
  CachedText& entry = cache_[key];
  entry.utf16 = Cp932ToUtf16Lossy(text);
  entry.lru = std::prev(lru_.end());
  return entry;
}

void SoftwareDisplay::Evict() {
  // The front of the list is the least recently used entry.
  auto it = cache_.find(lru_.front());
  if (it != cache_.end()) {
    if (it->second.mask) cacheBytes_ -= it->second.mask->alpha.size();
    cache_.erase(it);
  }
  lru_.pop_front();
}

int SoftwareDisplay::TextWidth(std::string_view text) {
  if (text.empty()) return 0;
  CachedText& entry = Lookup(text);
  // A negative width is taken as not yet measured; 18 points become 24 pixels.
  if (entry.width < 0) entry.width = rasterizer_.Width(entry.utf16, PointsToPixels(textPoints_));
  return entry.width;
}

void SoftwareDisplay::DrawText(int x, int y, std::string_view text) {
  if (text.empty()) return;
  CachedText& entry = Lookup(text);
  if (!entry.mask) {
    entry.mask = std::make_unique<AlphaMask>(rasterizer_.Render(entry.utf16, PointsToPixels(textPoints_)));
    cacheBytes_ += entry.mask->alpha.size();
  }
  surface_.BlendMask(*entry.mask, x, y, textColour_);
  // The text just drawn is the most recent and stays.
  while (cacheBytes_ > kCacheBytes && lru_.size() > 1) Evict();
}

void SoftwareDisplay::FillRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
                                    Colour colour) {
  surface_.FillRoundRect(left, top, right, bottom, cornerWidth, cornerHeight, colour);
}

}  // namespace hk
