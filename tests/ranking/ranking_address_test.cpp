// The ranking service chosen at run time: --ranking URL, the settings file's
// "ranking" and "ranking-page" lines, and the built-in addresses otherwise.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ranking/ranking_address.h"

namespace hk {
namespace {

TEST(RankingAddress, BaseAddressIsAPlainWebFolder) {
  struct Case {
    const char* url;
    const char* base;  // nullptr: refused
  } cases[] = {
      {"http://127.0.0.1:8080/r/", "http://127.0.0.1:8080/r/"},
      {"http://127.0.0.1:8080/r", "http://127.0.0.1:8080/r/"},
      {"https://rank.example.org", "https://rank.example.org/"},
      {"ftp://host/r/", nullptr},
      {"127.0.0.1:8080/r/", nullptr},
      {"http://", nullptr},
      {"http:///r/", nullptr},
      {"http://host/r/?x=1", nullptr},
      {"http://host/r/#top", nullptr},
      {"http://host/a b/", nullptr},
      {"http://host/r/\n", nullptr},
      {"http://ホスト/", nullptr},
  };
  for (const Case& c : cases) {
    const auto base = RankingBaseAddress(c.url);
    if (c.base) {
      EXPECT_EQ(base, std::optional<std::string>(c.base)) << c.url;
    } else {
      EXPECT_EQ(base, std::nullopt) << c.url;
    }
  }
}

TEST(RankingAddress, CommandLineThenSettingsFileThenBuiltIn) {
  const SubmissionSettings builtIn{"http://built.in/mode", "http://built.in/index.htm"};
  struct Case {
    const char* name;
    const char* file;
    std::optional<std::string> option;
    const char* entry;
    const char* page;
    std::size_t warnings;
  } cases[] = {
      {"nothing set", "", std::nullopt, "http://built.in/mode", "http://built.in/index.htm", 0},
      {"file base, page follows", "# mine\n\nranking = http://10.0.0.5:8080/r\n", std::nullopt,
       "http://10.0.0.5:8080/r/", "http://10.0.0.5:8080/r/index.htm", 0},
      {"file base and page, CR LF", "ranking=http://a/r/\r\nranking-page = https://b/p/index.htm\r\n", std::nullopt,
       "http://a/r/", "https://b/p/index.htm", 0},
      {"page only", "ranking-page = http://b/index.htm", std::nullopt, "http://built.in/mode", "http://b/index.htm",
       0},
      {"command line wins and sets the page", "ranking = http://a/r/\nranking-page = http://b/index.htm\n",
       std::string("http://c:81/r/"), "http://c:81/r/", "http://c:81/r/index.htm", 0},
      {"bad lines are skipped and reported", "ranking = file:///etc/passwd\nspeed = 3\njust words\n", std::nullopt,
       "http://built.in/mode", "http://built.in/index.htm", 3},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    const SubmissionSettings s = ChooseRankingSettings(builtIn, c.file, c.option, &warnings);
    EXPECT_EQ(s.entry_prefix, c.entry) << c.name;
    EXPECT_EQ(s.page_address, c.page) << c.name;
    EXPECT_EQ(warnings.size(), c.warnings) << c.name;
  }
  std::vector<std::string> warnings;
  ChooseRankingSettings(builtIn, "\nspeed = 3\n", std::nullopt, &warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "settings:2: unknown setting \"speed\"");
}

TEST(RankingAddress, ChosenSettingsReachTheDialogDefaults) {
  const SubmissionSettings builtIn = BuiltInSubmissionSettings();
  UseSubmissionSettings({"http://127.0.0.1:9/r/", "http://127.0.0.1:9/r/index.htm"});
  EXPECT_EQ(DefaultSubmissionSettings().entry_prefix, "http://127.0.0.1:9/r/");
  EXPECT_EQ(DefaultSubmissionSettings().page_address, "http://127.0.0.1:9/r/index.htm");
  UseSubmissionSettings(builtIn);
  EXPECT_EQ(DefaultSubmissionSettings().entry_prefix, builtIn.entry_prefix);
}

}  // namespace
}  // namespace hk
