// The HTTP front of the ranking service on GNU libmicrohttpd: an epoll
// thread pool with limits on connections, connections per address, memory
// per connection and idle time, plus a watchdog that cuts off a client
// whose request has not arrived whole in time (a slow drip). Each request
// is logged as one line on stderr.
#pragma once

#include <memory>
#include <string>

#include "ranking_server/service.h"

namespace hk::ranking_server {

struct ServerOptions {
  std::string listen = "127.0.0.1:8080";  // "ADDRESS:PORT" or "[IPv6]:PORT"; port 0 picks a free one
  int threads = 32;  // each blocks while its entry is committed, so more than the cores
  int max_connections = 512;
  int connections_per_address = 32;  // 0 for no limit
  int idle_timeout_seconds = 15;     // a silent connection is closed after this
  int request_timeout_seconds = 10;  // a request line and headers must arrive within this
  std::size_t max_head_bytes = 8192; // request line, and all header lines together
};

class HttpServer {
 public:
  HttpServer(Service& service, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Starts listening; throws std::runtime_error when it cannot.
  void Start();
  // The port actually bound.
  int port() const;
  // Stops taking connections, lets the requests in flight finish (for at
  // most `grace_seconds`), then closes everything.
  void Stop(int grace_seconds = 10);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Parses "ADDRESS:PORT" / "[IPv6]:PORT"; false when it is not one.
bool ParseListenAddress(const std::string& text, std::string& host, int& port);

}  // namespace hk::ranking_server
