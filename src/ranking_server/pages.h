// The ranking pages: HTML for people (every mode on one page, or one mode),
// JSON for other programs, and the style sheet. Pure functions of the
// entries and the current time, so tests read them without a server.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "ranking_server/storage.h"

namespace hk::ranking_server {

inline constexpr int kPageEntries = 100;  // best entries shown per mode

// The best entries of the four modes, index 0 for mode number 1.
using Standings = std::vector<std::vector<StoredEntry>>;

// `only_mode` 0 renders all four modes (index.htm), 1..4 one mode.
// `now` marks today's entries: those whose date, in the service's local
// time, is today's, as the game's board marks its records made today.
std::string RenderHtmlPage(const Standings& standings, int only_mode, std::time_t now);
std::string RenderJson(const std::vector<StoredEntry>& entries, int mode, std::time_t now);
std::string_view StyleSheet();

// The file name of a mode's own page ("mode1.htm" .. "mode4.htm").
std::string ModePageName(int mode);

std::string HtmlEscape(std::string_view text);
std::string JsonEscape(std::string_view text);

}  // namespace hk::ranking_server
