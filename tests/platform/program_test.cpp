// The installed program as a user starts it from a terminal: --help,
// --version, a wrong option, and a start without any display, each in a
// scratch home and working directory.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // exit status, or -1 when it had to be killed
  std::string out, err;
};

// Runs the game with `args` and exactly `env`; kills it after 5 seconds.
Outcome RunGame(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& cwd) {
  const std::string program = HK_BINARY_DIR "/src/app/hebikagi";
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

class Program : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("hebikagi-program-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "run");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A desktop session's environment without any display.
  std::vector<std::string> NoDisplayEnv() const {
    return {"PATH=/usr/bin:/bin", "HOME=" + (dir_ / "home").string(), "LANG=C.UTF-8", "SDL_AUDIODRIVER=dummy",
            "XDG_RUNTIME_DIR=" + (dir_ / "run").string()};
  }
  fs::path dir_;
};

TEST_F(Program, AnswersOnTheTerminalWithoutOpeningAWindow) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // part of stdout ("" for none)
    const char* err;  // part of stderr ("" for none)
  } cases[] = {
      {{"--help"}, 0, "Usage: hebikagi [OPTION]", ""},
      {{"--version"}, 0, "hebikagi 1.6.1\n", ""},
      {{"--bogus"}, 2, "", "unrecognised option '--bogus'"},
      {{"--records"}, 2, "", "needs a value"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunGame(c.args, NoDisplayEnv(), dir_);
    EXPECT_EQ(o.status, c.status) << c.args[0] << "\n" << o.err;
    if (*c.out) {
      EXPECT_NE(o.out.find(c.out), std::string::npos) << c.args[0] << ": " << o.out;
      EXPECT_EQ(o.err, "") << c.args[0];
    } else {
      EXPECT_EQ(o.out, "") << c.args[0];
      EXPECT_NE(o.err.find(c.err), std::string::npos) << c.args[0] << ": " << o.err;
      EXPECT_NE(o.err.find("Usage: hebikagi"), std::string::npos) << c.args[0];
    }
  }
}

TEST_F(Program, WithoutADisplayEndsWithStatus1AndSaysWhy) {
  // SDL would fall back to a driver that shows nothing; only a driver asked
  // for by name (as the other tests do) may be one of those.
  const Outcome o = RunGame({}, NoDisplayEnv(), dir_);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("ディスプレイを開けません (cannot open the display)"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
  EXPECT_FALSE(fs::exists(dir_ / "home" / ".local" / "share" / "hebikagi" / "hisc.dat"));
}

}  // namespace
