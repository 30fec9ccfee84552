// The frame source: called from the idle loop, it hands out a frame with its
// LagCount (whole milliseconds since the previous frame, at least 1) at a
// steady 60 per second, the pace the game's clocks were made for, whatever
// the screen's refresh rate. Disabled while the display is down or a dialog
// is open; its time base restarts when it is enabled or the window becomes
// active again.
#pragma once

#include <cstdint>

namespace hk {

class FrameTimer {
 public:
  static constexpr std::int64_t kFramePeriodUs = 16667;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled, std::int64_t nowUs);
  // The window became active again: count the next frame from now.
  void ResetTimeBase(std::int64_t nowUs);
  // LagCount of the frame due at `nowUs`, or 0 when none is due yet.
  std::int32_t Poll(std::int64_t nowUs);
  // Microseconds until the next frame is due (0 when one is due now).
  std::int64_t UsUntilDue(std::int64_t nowUs) const;

 private:
  bool enabled_ = false;
  std::int64_t lastMs_ = 0;
  std::int64_t nextDueUs_ = 0;
};

}  // namespace hk
