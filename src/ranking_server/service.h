// What the ranking service answers, free of sockets: the routes under the
// prefix, the entry checks and storing, the per-address entry limit and the
// page cache. The HTTP front (http_server.h) feeds it parsed requests.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ranking_server/pages.h"
#include "ranking_server/storage.h"

namespace hk::ranking_server {

struct ServiceOptions {
  std::string prefix = "/r/";   // starts and ends with "/"
  int entries_per_minute = 20;  // entry requests one address may make per minute; 0 for no limit
  std::function<std::time_t()> now = [] { return std::time(nullptr); };
};

struct Request {
  std::string_view method;   // "GET", "HEAD", ...
  std::string_view target;   // the raw request target, still percent-encoded
  std::string_view address;  // the client's address, for the entry limit
};

struct Response {
  int status = 500;
  std::string content_type = "text/plain; charset=utf-8";
  std::shared_ptr<const std::string> body;  // shared with the page cache
  std::vector<std::pair<std::string, std::string>> headers;
  std::string log_note;  // why an entry was refused, or what was stored
  // The body is a cached page whose content and headers stay the same for as
  // long as this body object lives, so the front may keep its reply ready.
  bool shared = false;
};

class Service {
 public:
  Service(Storage& storage, ServiceOptions options);

  // Thread-safe; called from every worker thread of the HTTP server.
  Response Handle(const Request& request);

  // Whether `prefix` is a usable prefix: "/" alone or "/" + segments of
  // letters, digits, "-", "_" and "." + "/".
  static bool ValidPrefix(std::string_view prefix);

 private:
  enum Page { kIndex = 0, kModePage = 1, kJson = 5, kPageCount = 9 };
  struct CachedPage {
    std::int64_t version = -1;
    int day = -1;
    std::shared_ptr<const std::string> body;
  };

  Response HandleEntry(int mode, std::string_view query, std::string_view address);
  Response PageResponse(int page, int mode, std::string_view content_type);
  bool AllowEntry(std::string_view address, std::time_t now);
  static Response Text(int status, std::string body, std::string note = {});

  Storage& storage_;
  ServiceOptions options_;

  std::mutex cache_mutex_;
  CachedPage pages_[kPageCount];
  std::int64_t standings_version_ = -1;
  int standings_day_ = -1;
  Standings standings_;

  std::mutex limit_mutex_;
  struct Window {
    std::time_t start = 0;
    int count = 0;
  };
  std::unordered_map<std::string, Window> windows_;
  std::time_t last_prune_ = 0;
};

}  // namespace hk::ranking_server
