// A tiny HTTP server on 127.0.0.1 for the ranking client tests: it answers
// each connection with the next canned reply, records the exact request
// bytes, and stops by itself after a while even if nobody stops it.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hk::testing_support {

class LoopbackServer {
 public:
  // A reply that is never sent: the connection is held open until the server stops.
  static inline const std::string kSilent = "<silent>";

  // Connection n gets replies[n], the last one repeating.
  explicit LoopbackServer(std::vector<std::string> replies,
                          std::chrono::milliseconds lifetime = std::chrono::seconds(20));
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string base() const;  // "http://127.0.0.1:<port>"
  std::vector<std::string> requests() const;

  // A port on 127.0.0.1 on which nothing listens.
  static int ClosedPort();

 private:
  void Serve(std::chrono::steady_clock::time_point until);
  std::string ReadRequest(int fd, std::chrono::steady_clock::time_point until);

  std::vector<std::string> replies_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<int> held_;
  std::thread thread_;
};

}  // namespace hk::testing_support
