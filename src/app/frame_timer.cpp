#include "app/frame_timer.h"

#include <algorithm>

namespace hk {

void FrameTimer::SetEnabled(bool enabled, std::int64_t nowUs) {
  if (enabled && !enabled_) ResetTimeBase(nowUs);
  enabled_ = enabled;
}

void FrameTimer::ResetTimeBase(std::int64_t nowUs) {
  lastMs_ = nowUs / 1000;
  nextDueUs_ = nowUs;
}

std::int32_t FrameTimer::Poll(std::int64_t nowUs) {
  if (!enabled_ || nowUs < nextDueUs_) return 0;
  const std::int64_t nowMs = nowUs / 1000;
  const std::int64_t lag = std::max<std::int64_t>(1, nowMs - lastMs_);
  lastMs_ = nowMs;
  // Keep the 60 Hz grid; after a stall of more than a frame, start a new one.
  nextDueUs_ += kFramePeriodUs;
  if (nextDueUs_ <= nowUs) nextDueUs_ = nowUs + kFramePeriodUs;
  return static_cast<std::int32_t>(std::min<std::int64_t>(lag, INT32_MAX));
}

std::int64_t FrameTimer::UsUntilDue(std::int64_t nowUs) const { return std::max<std::int64_t>(0, nextDueUs_ - nowUs); }

}  // namespace hk
