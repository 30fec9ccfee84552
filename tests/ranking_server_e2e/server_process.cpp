/*
 * Runs the ranking server binary as a child process on a loopback port the system chooses, and
 * gives tests that port and the server's standard error. The constructor forks and points the
 * child's stderr at a pipe. It then reads that pipe until the "listening on port" line names the
 * port. Stop signals and reaps the child, and Log returns what has been read. All reading goes
 * through ReadAvailable, which appends to log_. RawExchange and RawGet send bytes exactly as given
 * over one connection and split the reply into status, head and body.
 */
#include "server_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace hk::test {

ServerProcess::ServerProcess(const std::filesystem::path& db, std::vector<std::string> extra, long file_size_limit) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> args = {HK_RANKING_SERVER, "--listen", "127.0.0.1:0", "--db", db.string(),
                                   "--prefix", "/r/"};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = fork();
  // In the child, limits set before execv stay in force in the server.
  if (pid_ == 0) {
    if (file_size_limit > 0) {
      const rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    }
    // After these closes only fd 2 holds the pipe's write end, so the parent sees end of file once
    // the server exits.
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails; the parent then sees the child end at start.
    _exit(127);
  }
  // The parent closes its own write end too, or the pipe would never report end of file.
  close(fds[1]);
  err_fd_ = fds[0];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    ReadAvailable(100);
    const auto at = log_.find("listening on port ");
    // The comma shows the number is complete, since "listening on port 12" may be the first half
    // of "listening on port 1234,". 18 is the length of "listening on port ".
    if (at != std::string::npos && log_.find(',', at) != std::string::npos) {
      port_ = std::stoi(log_.substr(at + 18));
      return;
    }
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has already been reaped, so the destructor must not signal it.
      pid_ = -1;
      throw std::runtime_error("the server ended at start: " + log_);
    }
  }
  throw std::runtime_error("the server did not start: " + log_);
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) Stop(SIGKILL);
  if (err_fd_ >= 0) close(err_fd_);
}

void ServerProcess::ReadAvailable(int timeout_ms) {
  // Only the first poll waits. Once data arrives the timeout drops to 0, which drains the rest
  // without waiting again.
  pollfd p{err_fd_, POLLIN, 0};
  while (poll(&p, 1, timeout_ms) > 0) {
    char buf[4096];
    const ssize_t n = read(err_fd_, buf, sizeof buf);
    if (n <= 0) break;
    log_.append(buf, static_cast<std::size_t>(n));
    timeout_ms = 0;
  }
}

int ServerProcess::Stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The pipe is drained while waiting, so a server that writes a lot as it stops does not block on
  // a full pipe. After 20 s it is killed.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    ReadAvailable(20);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
  }
  pid_ = -1;
  ReadAvailable(50);
  return status;
}

std::string ServerProcess::Log() {
  ReadAvailable(50);
  return log_;
}

RawReply RawExchange(int port, const std::string& request) {
  RawReply reply;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return reply;
  }
  std::size_t sent = 0;
  while (sent < request.size()) {
    // MSG_NOSIGNAL turns a connection the server closed early into an error instead of a SIGPIPE.
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string all;
  pollfd p{fd, POLLIN, 0};
  // Reads until the server closes the connection or stays silent for 10 s.
  while (poll(&p, 1, 10000) > 0) {
    char buf[8192];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    all.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  const auto end = all.find("\r\n\r\n");
  reply.head = all.substr(0, end);
  if (end != std::string::npos) reply.body = all.substr(end + 4);
  // The status code is the three digits after "HTTP/1.x ". Without a status line it stays 0.
  if (all.starts_with("HTTP/1.") && all.size() > 12) reply.status = std::stoi(all.substr(9, 3));
  return reply;
}

RawReply RawGet(int port, const std::string& target) {
  return RawExchange(port, "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

}  // namespace hk::test
