// The game run with its records in the user's data folder: the first start
// keeps the "file not found" box, the folder is made private on the first
// save, and the next start reads the saved file without any message.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "text/cp932.h"

namespace hk {
namespace {

namespace fs = std::filesystem;

TEST(RecordsLocationRun, FirstStartMessageThenPrivateFolderThenSilentStart) {
  const fs::path home = fs::temp_directory_path() / ("hebikagi-home-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  const fs::path folder = home / ".local" / "share" / "hebikagi";
  std::vector<std::string> messages;
  const auto run = [&] {
    AppOptions o;
    o.seed = 1;
    o.fullScreen = false;
    o.assetsDir = HK_SOURCE_DIR "/assets";
    o.recordsPath = (folder / "hisc.dat").string();
    o.recordsFolder = folder.string();
    o.messageBox = [&](const std::string& m) { messages.push_back(Cp932ToUtf8Lossy(m)); };
    o.onIdle = [](MainWindow& w) {
      if (w.FramesRun() >= 5) w.Terminate();
    };
    return RunApp(o);
  };

  EXPECT_EQ(run(), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"ファイルが見つかりません"});
  ASSERT_TRUE(fs::is_regular_file(folder / "hisc.dat"));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  messages.clear();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(messages.empty()) << messages[0];
  fs::remove_all(home);
}

}  // namespace
}  // namespace hk
