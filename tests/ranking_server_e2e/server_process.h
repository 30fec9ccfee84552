// The real hebikagi-ranking started on a free loopback port with its own
// temporary database, for the end-to-end tests; and a raw HTTP exchange on
// a socket for what the game's client cannot send.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hk::test {

class ServerProcess {
 public:
  // Starts the server on `db` with extra arguments; waits for its "listening" line.
  // `file_size_limit` (bytes, 0 for none) makes every file the server
  // writes stop growing there, as a full disk does.
  ServerProcess(const std::filesystem::path& db, std::vector<std::string> extra = {}, long file_size_limit = 0);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/r/"; }
  // Sends `signal` and waits for the exit; returns the wait status.
  int Stop(int signal);
  // Everything the server wrote on stderr so far (after Stop: everything).
  std::string Log();

 private:
  void ReadAvailable(int timeout_ms);
  pid_t pid_ = -1;
  int err_fd_ = -1;
  int port_ = 0;
  std::string log_;
};

struct RawReply {
  int status = 0;       // 0: the connection closed without a status line
  std::string head;     // status line and headers
  std::string body;
};

// Sends `request` bytes as they are and reads until the server closes.
RawReply RawExchange(int port, const std::string& request);
// GET of `target` with HTTP/1.0.
RawReply RawGet(int port, const std::string& target);

}  // namespace hk::test
