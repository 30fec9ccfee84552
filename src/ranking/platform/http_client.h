// The HTTP client of the ranking submission on libcurl: one GET per call,
// sent as HTTP/1.0 with a fixed set of header lines, redirects followed here,
// time-limited, and the user interface kept running while it waits.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ranking/entry_request.h"

namespace hk {

struct HttpLimits {
  long connect_timeout_ms = 10'000;         // to set up the connection
  long total_timeout_ms = 30'000;           // for the whole exchange, redirects included
  std::size_t body_cap = 64 * 1024;         // bytes of a reply body kept; the rest is read and dropped
  int max_redirects = 5;                    // a sixth redirect is an error
};

class CurlHttpClient : public HttpClient {
 public:
  // `pump` is called about every 2 ms while a request waits (it processes
  // the window's events); it may be empty. When `cancelled` turns true (the
  // game is quitting), the request in progress is cut off at once and every
  // later one fails at once.
  explicit CurlHttpClient(std::function<void()> pump = {}, HttpLimits limits = {},
                          std::function<bool()> cancelled = {});

  HttpReply Get(const std::string& address) override;

  // Bytes of the last reply's body that were kept (at most the cap).
  std::size_t last_body_size() const { return last_body_.size(); }

 private:
  struct Exchange;
  HttpReply RunExchange(const std::string& address, long timeout_ms, std::string& redirect_to);

  bool Cancelled() const { return cancelled_ && cancelled_(); }

  std::function<void()> pump_;
  HttpLimits limits_;
  std::function<bool()> cancelled_;
  std::string last_body_;
};

}  // namespace hk
