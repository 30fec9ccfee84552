// The ranking service the game sends to, chosen at run time: the base
// address of a service (for example "http://127.0.0.1:8080/r/") from the
// command line's --ranking URL or from the line "ranking = URL" of the
// settings file, else the addresses built into the game. Mode m's entry goes
// to URL + "1".."4" + "/ranking.cgi", the page is URL + "index.htm" unless
// "ranking-page = URL" names it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ranking/submission.h"

namespace hk {

// An http:// or https:// address with a host and no blanks, control
// characters, query or fragment, ending in "/" (one is added); nullopt if
// `url` is not such an address.
std::optional<std::string> RankingBaseAddress(std::string_view url);

// The settings file: "$XDG_CONFIG_HOME/hebikagi/settings" (or
// "~/.config/hebikagi/settings"). Lines "key = value"; blank lines and lines
// starting with "#" are skipped. Keys: "ranking" and "ranking-page".
// `commandLineBase` (already checked) wins over the file's "ranking" and then
// also sets the page. A line that cannot be used is skipped and described in
// `warnings` ("settings:3: ...").
SubmissionSettings ChooseRankingSettings(const SubmissionSettings& builtIn, std::string_view settingsText,
                                         const std::optional<std::string>& commandLineBase,
                                         std::vector<std::string>* warnings);

}  // namespace hk
