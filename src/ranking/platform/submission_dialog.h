// The high-score submission dialog of the title screen (Alt+F9): a modal GTK 3
// window that offers each mode's best score to the online ranking.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "records/records.h"

namespace hk {

// Builds the dialog over `records`, runs it modally until the player closes
// it, and releases it. Sends change records.PassValues and records.PlayerName.
// Needs GTK to have been initialised (gtk_init_check) by the program.
// Once `quitting` turns true the dialog ends at once: a send in progress is
// cut off and no message box opens. `owner` is the game window the dialog is
// made transient for and modal to (may be null).
void RunSubmissionDialog(Records& records, std::function<bool()> quitting = {}, GdkWindow* owner = nullptr);

}  // namespace hk
