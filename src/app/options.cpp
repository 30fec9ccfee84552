/*
 * Turns the argument vector into a CommandLine and stops at the first error. On an error, fail
 * marks kUsageError and returns the partly filled result. An option may repeat: a later --records
 * or --ranking value replaces the earlier one. --help and --version are only noted during the loop
 * and decide the action after it, so an error anywhere in the line still wins, and help wins over
 * version in any order.
 */
#include "app/options.h"

#include "ranking/ranking_address.h"
#include "settings.h"

namespace hk {

std::string UsageText() {
  return "Usage: hebikagi [OPTION]...\n"
         "ヘビ鍵 (hebikagi), a Japanese romaji typing game.\n"
         "\n"
         "  --window          start in a window instead of full screen (Alt+F8 switches)\n"
         "  --records FILE    keep the high scores in FILE instead of\n"
         "                    $XDG_DATA_HOME/hebikagi/hisc.dat (~/.local/share/hebikagi/hisc.dat)\n"
         "  --ranking URL     send scores to the ranking service at URL, e.g.\n"
         "                    http://127.0.0.1:8080/r/ (also \"ranking = URL\" in\n"
         "                    ~/.config/hebikagi/settings)\n"
         "  --help            show this help and exit\n"
         "  --version         show the version and exit\n";
}

std::string VersionText() { return std::string("hebikagi ") + settings::kPackageVersion; }

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  // The lambda returns a copy of result, which the caller returns at once.
  const auto fail = [&](std::string error) {
    result.action = CommandLine::Action::kUsageError;
    result.error = std::move(error);
    return result;
  };
  bool help = false;
  bool version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // No operands are accepted, so "--" followed by anything is an error; a trailing "--" on its
    // own is allowed.
    if (arg == "--") {
      if (i + 1 < args.size()) return fail("unexpected argument '" + args[i + 1] + "'");
      break;
    }
    // A single dash is only recognised as "-h"; "-w" or "-hv" fall through to "unrecognised
    // option".
    if (!arg.starts_with("-") || arg == "-") return fail("unexpected argument '" + arg + "'");

    std::string name = arg;
    std::optional<std::string> inlineValue;
    // Only long options split at the first '='. "--records=a=b" gives the value "a=b", while
    // "-h=1" keeps its whole text as the name and is rejected.
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    const bool takesValue = name == "--records" || name == "--ranking";
    const bool known = takesValue || name == "--help" || name == "-h" || name == "--version" || name == "--window";
    if (!known) return fail("unrecognised option '" + name + "'");
    if (!takesValue && inlineValue) return fail("option '" + name + "' takes no value");

    std::string value;
    if (takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size()) {
        // The next argument is taken even when it starts with a dash: "--records --window" stores
        // "--window" as the file.
        value = args[++i];
      } else {
        return fail("option '" + name + "' needs a value");
      }
      // This rejects both "--records=" and an empty separate argument.
      if (value.empty()) return fail("option '" + name + "' needs a value");
    }

    if (name == "--help" || name == "-h") {
      help = true;
    } else if (name == "--version") {
      version = true;
    } else if (name == "--window") {
      result.window = true;
    } else if (name == "--records") {
      result.records = value;
    } else if (name == "--ranking") {
      // The address is stored in the form RankingBaseAddress returns, not as typed.
      auto base = RankingBaseAddress(value);
      if (!base) return fail("--ranking: not an http:// or https:// address: '" + value + "'");
      result.ranking = *base;
    }
  }
  if (help) {
    result.action = CommandLine::Action::kHelp;
  } else if (version) {
    result.action = CommandLine::Action::kVersion;
  }
  return result;
}

}  // namespace hk
