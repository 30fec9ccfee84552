// The high-score submission dialog of the title screen (Alt+F9): a modal GTK 3
// window that offers each mode's best score to the online ranking.
#pragma once

#include "records/records.h"

namespace hk {

// Builds the dialog over `records`, runs it modally until the player closes
// it, and releases it. Sends change records.PassValues and records.PlayerName.
// Needs GTK to have been initialised (gtk_init_check) by the program.
void RunSubmissionDialog(Records& records);

}  // namespace hk
