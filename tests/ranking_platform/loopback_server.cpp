#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace hk::testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back into port; a
// failure throws, and after socket creation the descriptor is closed first.
int BoundSocket(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  // SO_REUSEADDR lets the port be bound even while earlier connections on it linger in TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  port = ntohs(addr.sin_port);
  return fd;
}

// Returns the poll timeout: the time to the deadline clamped to 0..50 ms, so 120 ms left gives 50,
// and a passed deadline gives 0, making poll return at once so the caller's loop condition ends
// the loop.
int MillisLeft(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 50));
}

void SendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the failure shows up as n <= 0
    // instead.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the client went away
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

LoopbackServer::LoopbackServer(std::vector<std::string> replies, std::chrono::milliseconds lifetime)
    : replies_(std::move(replies)) {
  listen_fd_ = BoundSocket(port_);
  if (::listen(listen_fd_, 8) != 0) throw std::runtime_error("listen");
  // The deadline is computed once here and captured by value, so the lifetime counts from
  // construction.
  thread_ = std::thread([this, until = Clock::now() + lifetime] { Serve(until); });
}

LoopbackServer::~LoopbackServer() {
  // Setting stop_ before the join makes Serve and ReadRequest leave their loops within one 50 ms
  // poll.
  stop_ = true;
  thread_.join();
  // Held sockets are closed only after the join, because Serve appends to held_ without taking the
  // lock.
  for (const int fd : held_) ::close(fd);
  ::close(listen_fd_);
}

std::string LoopbackServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Returns a copy taken under the lock, so a test can read while the server thread appends.
std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

int LoopbackServer::ClosedPort() {
  int port = 0;
  ::close(BoundSocket(port));  // bound, never listened on, closed: connections are refused
  return port;
}

std::string LoopbackServer::ReadRequest(int fd, Clock::time_point until) {
  std::string request;
  char buffer[4096];
  // Reading stops at the blank line after the headers, so a request body is not waited for; it
  // also stops on stop_, on the deadline, or when the peer closes or recv fails.
  while (!stop_ && Clock::now() < until && request.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // A poll timeout or error just rechecks the loop condition.
    if (::poll(&p, 1, MillisLeft(until)) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  return request;
}

void LoopbackServer::Serve(Clock::time_point until) {
  std::size_t served = 0;
  while (!stop_ && Clock::now() < until) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, MillisLeft(until)) <= 0) continue;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    const std::string request = ReadRequest(fd, until);
    // With replies {A, B}, connections 0, 1 and 2 get A, B and B; an empty reply list holds every
    // connection silently.
    const std::string& reply = replies_.empty() ? kSilent : replies_[std::min(served, replies_.size() - 1)];
    ++served;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The request is recorded before the reply is sent, so it is already visible once the client
      // has its answer.
      requests_.push_back(request);
    }
    // The check compares text, so any reply equal to kSilent's text is held rather than sent.
    if (reply == kSilent) {
      held_.push_back(fd);
      continue;
    }
    // Shutting down the write side before closing marks the end of the reply, which for replies
    // without Content-Length is the end of the body.
    SendAll(fd, reply);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }
}

}  // namespace hk::testing_support
