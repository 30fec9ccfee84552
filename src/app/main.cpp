// ヘビ鍵: a Japanese romaji typing game. See UsageText() for the command line.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/options.h"
#include "ranking/ranking_address.h"
#include "records/records_path.h"

namespace {

// The settings file's text, "" when there is none.
std::string ReadSettingsFile(const std::string& path) {
  // Read in binary so the bytes reach the parser unchanged; a missing or unreadable file gives "",
  // the same as no settings.
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is skipped; only the arguments are parsed.
  const hk::CommandLine commandLine = hk::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (commandLine.action) {
    case hk::CommandLine::Action::kHelp:
      std::fputs(hk::UsageText().c_str(), stdout);
      return 0;
    case hk::CommandLine::Action::kVersion:
      std::printf("%s\n", hk::VersionText().c_str());
      return 0;
    case hk::CommandLine::Action::kUsageError:
      std::fprintf(stderr, "hebikagi: %s\n%s", commandLine.error.c_str(), hk::UsageText().c_str());
      // A usage error prints the message and the usage text to stderr, then exits with kExitUsage.
      return hk::kExitUsage;
    case hk::CommandLine::Action::kRun:
      break;
  }

  const hk::UserEnvironment env = hk::UserEnvironment::FromProcess();
  hk::AppOptions options;
  options.fullScreen = !commandLine.window;

  hk::RecordsLocation records = hk::ResolveRecordsLocation(env, commandLine.records);
  // A non-empty adoptFrom means the records are to be copied from an older place into
  // records.file.
  if (!records.adoptFrom.empty()) {
    const std::string failure = hk::AdoptRecordsFile(records);
    if (failure.empty()) {
      std::fprintf(stderr, "hebikagi: copied %s to %s (the old file is left as it was)\n", records.adoptFrom.c_str(),
                   records.file.c_str());
    } else {
      // Nothing is lost: this run keeps its records where they were.
      std::fprintf(stderr, "hebikagi: %s; keeping the records in %s\n", failure.c_str(), records.adoptFrom.c_str());
      // On failure the run points back at the old file and clears privateFolder, so no private
      // folder is made before saving at exit.
      records.file = records.adoptFrom;
      records.privateFolder.clear();
    }
  }
  options.recordsPath = records.file;
  options.recordsFolder = records.privateFolder;

  const std::string configFolder = hk::ConfigFolder(env);
  std::vector<std::string> warnings;
  // Without a config folder the path stays "", and the ranking settings get empty settings text.
  const std::string settingsPath = configFolder.empty() ? "" : configFolder + "/settings";
  // The built-in settings, the settings file and the command line's choice are combined; problems
  // come back in `warnings` rather than ending the run.
  hk::UseSubmissionSettings(hk::ChooseRankingSettings(
      hk::BuiltInSubmissionSettings(), settingsPath.empty() ? "" : ReadSettingsFile(settingsPath), commandLine.ranking,
      &warnings));
  // Each warning is printed after the config folder's path.
  for (const std::string& w : warnings) std::fprintf(stderr, "hebikagi: %s/%s\n", configFolder.c_str(), w.c_str());

  return hk::RunApp(std::move(options));
}
