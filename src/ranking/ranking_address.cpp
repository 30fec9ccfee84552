/*
 * Reads the settings text line by line, keeping the last usable "ranking" and "ranking-page"
 * values and warning about every other line that is neither blank nor a "#" comment, then lays the
 * chosen addresses over the built-in settings. The file's keys and the command-line base pass the
 * same address check, and a base always ends in "/" before "index.htm" or a mode number is
 * appended.
 */
#include "ranking/ranking_address.h"

namespace hk {
namespace {

// The trailing "\r" is stripped too, so a file with CRLF line ends reads the same as one with LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// http(s)://host[...] with nothing that would change how the address is read.
bool IsPlainWebAddress(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/' || rest.front() == ':') return false;
  // The loop covers the whole address, so any space, control byte, non-ASCII byte, "#", "?" or
  // backslash rejects it.
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == '#' || c == '?' || c == '\\') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> RankingBaseAddress(std::string_view url) {
  if (!IsPlainWebAddress(url)) return std::nullopt;
  std::string base(url);
  if (base.back() != '/') base += '/';
  return base;
}

SubmissionSettings ChooseRankingSettings(const SubmissionSettings& builtIn, std::string_view settingsText,
                                         const std::optional<std::string>& commandLineBase,
                                         std::vector<std::string>* warnings) {
  std::optional<std::string> base;
  std::optional<std::string> page;
  int lineNumber = 0;
  while (!settingsText.empty()) {
    const std::size_t end = settingsText.find('\n');
    const std::string_view line = Trim(settingsText.substr(0, end));
    settingsText.remove_prefix(end == std::string_view::npos ? settingsText.size() : end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    const auto warn = [&](const std::string& what) {
      if (warnings) warnings->push_back("settings:" + std::to_string(lineNumber) + ": " + what);
    };
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      warn("not a \"key = value\" line");
      continue;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (key == "ranking") {
      if (auto b = RankingBaseAddress(value)) {
        // A later usable "ranking" line replaces an earlier one.
        base = *b;
      } else {
        warn("ranking: not an http:// or https:// address: " + std::string(value));
      }
    } else if (key == "ranking-page") {
      if (IsPlainWebAddress(value)) {
        page = std::string(value);
      } else {
        warn("ranking-page: not an http:// or https:// address: " + std::string(value));
      }
    } else {
      warn("unknown setting \"" + std::string(key) + "\"");
    }
  }

  SubmissionSettings chosen = builtIn;
  // The command-line base wins outright and also sets the page, so the file's "ranking-page" has
  // no effect then.
  if (commandLineBase) {
    chosen.entry_prefix = *commandLineBase;
    chosen.page_address = *commandLineBase + "index.htm";
    return chosen;
  }
  if (base) {
    chosen.entry_prefix = *base;
    chosen.page_address = *base + "index.htm";
  }
  // Applied after the base, so "ranking-page" replaces the base's "index.htm" whichever line came
  // first in the file.
  if (page) chosen.page_address = *page;
  return chosen;
}

}  // namespace hk
