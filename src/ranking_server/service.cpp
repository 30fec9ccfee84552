#include "ranking_server/service.h"

#include <algorithm>

#include "ranking_server/entry.h"

namespace hk::ranking_server {
namespace {

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kJsonType = "application/json; charset=utf-8";
constexpr std::string_view kCss = "text/css; charset=utf-8";
constexpr const char* kPolicy =
    "default-src 'none'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

bool PathCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '/';
}

int LocalDay(std::time_t t) {
  // localtime_r takes a process-wide lock; each thread keeps the last answer.
  thread_local std::time_t last_time = -1;
  thread_local int last_day = 0;
  if (t != last_time) {
    std::tm tm{};
    localtime_r(&t, &tm);
    last_day = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
    last_time = t;
  }
  return last_day;
}

void AddPageHeaders(Response& r) {
  r.headers.emplace_back("Content-Security-Policy", kPolicy);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("Referrer-Policy", "no-referrer");
  r.headers.emplace_back("Cache-Control", "no-cache");
}

}  // namespace

Service::Service(Storage& storage, ServiceOptions options) : storage_(storage), options_(std::move(options)) {}

bool Service::ValidPrefix(std::string_view prefix) {
  if (prefix.empty() || prefix.front() != '/' || prefix.back() != '/') return false;
  if (prefix.find("//") != std::string_view::npos) return false;
  if (!std::all_of(prefix.begin(), prefix.end(), PathCharacter)) return false;
  for (std::size_t i = 0; i < prefix.size();) {
    const std::size_t next = prefix.find('/', i + 1);
    if (next == std::string_view::npos) break;
    const std::string_view segment = prefix.substr(i + 1, next - i - 1);
    if (segment == "." || segment == "..") return false;
    i = next;
  }
  return true;
}

Response Service::Text(int status, std::string body, std::string note) {
  Response r;
  r.status = status;
  r.body = std::make_shared<const std::string>(std::move(body));
  r.log_note = std::move(note);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return r;
}

Response Service::Handle(const Request& request) {
  if (request.method != "GET" && request.method != "HEAD") {
    Response r = Text(405, "method not allowed\n");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return r;
  }
  const std::size_t q = request.target.find('?');
  const std::string_view path = request.target.substr(0, q);
  const std::string_view query = q == std::string_view::npos ? std::string_view() : request.target.substr(q + 1);

  // Only plain paths: no percent escapes, no "." or ".." segments, no empty ones.
  if (!std::all_of(path.begin(), path.end(), PathCharacter) || path.find("//") != std::string_view::npos ||
      path.find("/./") != std::string_view::npos || path.find("/../") != std::string_view::npos ||
      path.ends_with("/.") || path.ends_with("/..")) {
    return Text(400, "bad path\n", "refused path");
  }
  if (!path.starts_with(options_.prefix)) return Text(404, "not found\n");
  const std::string_view rest = path.substr(options_.prefix.size());

  if (rest.size() == 13 && rest[0] >= '1' && rest[0] <= '4' && rest.substr(1) == "/ranking.cgi") {
    return HandleEntry(rest[0] - '0', query, request.address);
  }
  if (rest.empty() || rest == "index.htm") return PageResponse(kIndex, 0, kHtml);
  for (int m = 1; m <= 4; ++m) {
    if (rest == ModePageName(m)) return PageResponse(kModePage + m - 1, m, kHtml);
  }
  if (rest == "api/ranking") {
    if (query.size() == 6 && query.starts_with("mode=") && query[5] >= '1' && query[5] <= '4') {
      return PageResponse(kJson + query[5] - '1', query[5] - '0', kJsonType);
    }
    return Text(400, "mode must be 1 to 4\n", "bad api query");
  }
  if (rest == "style.css") {
    static const auto css = std::make_shared<const std::string>(StyleSheet());
    Response r;
    r.status = 200;
    r.content_type = std::string(kCss);
    r.body = css;
    r.shared = true;
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Cache-Control", "max-age=3600");
    return r;
  }
  return Text(404, "not found\n");
}

bool Service::AllowEntry(std::string_view address, std::time_t now) {
  if (options_.entries_per_minute <= 0) return true;
  std::lock_guard lock(limit_mutex_);
  if (now - last_prune_ >= 60) {
    std::erase_if(windows_, [now](const auto& w) { return now - w.second.start >= 60; });
    last_prune_ = now;
  }
  Window& w = windows_[std::string(address)];
  if (now - w.start >= 60) {
    w.start = now;
    w.count = 0;
  }
  if (w.count >= options_.entries_per_minute) return false;
  ++w.count;
  return true;
}

Response Service::HandleEntry(int mode, std::string_view query, std::string_view address) {
  const std::time_t now = options_.now();
  if (!AllowEntry(address, now)) {
    Response r = Text(429, "too many entries; try again in a minute\n", "entry limit reached");
    r.headers.emplace_back("Retry-After", "60");
    return r;
  }
  EntryCheck check = CheckEntry(mode, query);
  if (!check.ok) return Text(400, "entry refused: " + check.reason + "\n", "entry refused: " + check.reason);
  check.entry.received_at = now;
  switch (storage_.Insert(check.entry)) {
    case InsertResult::kInserted:
      return Text(200, "OK 登録しました\n", "entry stored");
    case InsertResult::kDuplicate:
      return Text(200, "OK 登録済みです\n", "entry already stored");
    case InsertResult::kUnavailable:
      break;
  }
  Response r = Text(503, "ranking storage unavailable; try again later\n", "storage unavailable");
  r.headers.emplace_back("Retry-After", "30");
  return r;
}

Response Service::PageResponse(int page, int mode, std::string_view content_type) {
  Response r;
  r.content_type = std::string(content_type);
  try {
    const std::time_t now = options_.now();
    const int day = LocalDay(now);
    const std::int64_t version = storage_.ChangeVersion();
    std::lock_guard lock(cache_mutex_);
    CachedPage& cached = pages_[page];
    if (cached.version != version || cached.day != day || !cached.body) {
      if (standings_version_ != version || standings_day_ != day) {
        Standings fresh(4);
        for (int m = 1; m <= 4; ++m) fresh[static_cast<std::size_t>(m - 1)] = storage_.Best(m, kPageEntries);
        standings_ = std::move(fresh);
        standings_version_ = version;
        standings_day_ = day;
      }
      cached.body = std::make_shared<const std::string>(
          page >= kJson ? RenderJson(standings_[static_cast<std::size_t>(mode - 1)], mode, now)
                        : RenderHtmlPage(standings_, mode, now));
      cached.version = version;
      cached.day = day;
    }
    r.status = 200;
    r.body = cached.body;
    r.shared = true;
  } catch (const StorageUnavailable& e) {
    Response u = Text(503, "ranking storage unavailable; try again later\n", e.what());
    u.headers.emplace_back("Retry-After", "30");
    return u;
  }
  AddPageHeaders(r);
  return r;
}

}  // namespace hk::ranking_server
