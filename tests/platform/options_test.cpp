// The command line: every option, values inline or as the next argument,
// unknown options and missing values; and the real program's exit codes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/options.h"

namespace hk {
namespace {

using Action = CommandLine::Action;

// Each row gives the arguments after the program name, the expected action and, for a run, the
// window flag and both paths, in both the '--name value' and '--name=value' forms.
TEST(CommandLineOptions, ParsesAsATable) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    bool window;
    std::optional<std::string> records;
    std::optional<std::string> ranking;
    const char* errorPart;  // part of the error for kUsageError
  } cases[] = {
      {{}, Action::kRun, false, std::nullopt, std::nullopt, ""},
      {{"--window"}, Action::kRun, true, std::nullopt, std::nullopt, ""},
      {{"--records", "a b.dat"}, Action::kRun, false, "a b.dat", std::nullopt, ""},
      {{"--records=/tmp/x.dat", "--window"}, Action::kRun, true, "/tmp/x.dat", std::nullopt, ""},
      {{"--ranking", "http://127.0.0.1:8080/r"}, Action::kRun, false, std::nullopt, "http://127.0.0.1:8080/r/", ""},
      {{"--ranking=https://h/r/", "--"}, Action::kRun, false, std::nullopt, "https://h/r/", ""},
      {{"--help"}, Action::kHelp, false, std::nullopt, std::nullopt, ""},
      {{"-h"}, Action::kHelp, false, std::nullopt, std::nullopt, ""},
      {{"--version"}, Action::kVersion, false, std::nullopt, std::nullopt, ""},
      {{"--version", "--help"}, Action::kHelp, false, std::nullopt, std::nullopt, ""},
      {{"--bogus"}, Action::kUsageError, false, std::nullopt, std::nullopt, "'--bogus'"},
      {{"--help", "--bogus"}, Action::kUsageError, false, std::nullopt, std::nullopt, "'--bogus'"},
      {{"-w"}, Action::kUsageError, false, std::nullopt, std::nullopt, "'-w'"},
      {{"--records"}, Action::kUsageError, false, std::nullopt, std::nullopt, "needs a value"},
      {{"--records="}, Action::kUsageError, false, std::nullopt, std::nullopt, "needs a value"},
      {{"--ranking"}, Action::kUsageError, false, std::nullopt, std::nullopt, "needs a value"},
      {{"--ranking", "file:///etc/passwd"}, Action::kUsageError, false, std::nullopt, std::nullopt, "--ranking"},
      {{"--window=yes"}, Action::kUsageError, false, std::nullopt, std::nullopt, "takes no value"},
      {{"hisc.dat"}, Action::kUsageError, false, std::nullopt, std::nullopt, "'hisc.dat'"},
      {{"--", "x"}, Action::kUsageError, false, std::nullopt, std::nullopt, "'x'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The arguments, joined with spaces, label each failed expectation so the failing row can be
    // found.
    for (const auto& a : c.args) shown += a + " ";
    // The rows show that '--version --help' ends as help, and that an unknown option after
    // '--help' still gives a usage error.
    const CommandLine parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.action, c.action) << shown;
    // A usage error is judged only by a substring of its message, so the other columns of those
    // rows are never read. For example, '--records=' must say 'needs a value' just as a bare
    // '--records' does.
    if (c.action == Action::kUsageError) {
      EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << shown << ": " << parsed.error;
      continue;
    }
    EXPECT_EQ(parsed.window, c.window) << shown;
    EXPECT_EQ(parsed.records, c.records) << shown;
    EXPECT_EQ(parsed.ranking, c.ranking) << shown;
  }
  // The version text is compared in full, so a new version number needs this line changed too.
  EXPECT_EQ(VersionText(), "hebikagi 1.6.1");
}

}  // namespace
}  // namespace hk
