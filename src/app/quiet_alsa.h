// ALSA prints its own error lines (several per start on a machine without a
// sound card) when SDL probes it. The game reports a missing sound device in
// one line of its own, so ALSA's lines are silenced.
#pragma once

namespace hk {

// Installs a silent ALSA error handler when the ALSA library is present.
void SilenceAlsaErrors();

}  // namespace hk
