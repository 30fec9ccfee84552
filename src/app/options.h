// The command line of the game (GNU style): --help, --version, --window,
// --records FILE and --ranking URL, each long option also as --name=value.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hk {

struct CommandLine {
  enum class Action {
    kRun,         // start the game
    kHelp,        // print the usage on stdout, exit 0
    kVersion,     // print "hebikagi 1.6.1", exit 0
    kUsageError,  // print `error` and the usage on stderr, exit 2
  };
  Action action = Action::kRun;
  bool window = false;                 // start in a window instead of full screen
  std::optional<std::string> records;  // the records file instead of the user's data folder
  std::optional<std::string> ranking;  // the ranking service's base address
  std::string error;                   // what was wrong, for kUsageError
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);  // without the program name

// The usage text, ending in a line break.
std::string UsageText();
// "hebikagi <version>".
std::string VersionText();

// Exit statuses.
inline constexpr int kExitUsage = 2;

}  // namespace hk
