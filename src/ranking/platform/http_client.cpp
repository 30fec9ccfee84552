/*
 * Sends one HTTP GET per Get call with libcurl and reports how it ended. Get follows redirects
 * itself under a single deadline and runs each hop through RunExchange, on fresh handles driven by
 * a multi handle so that pump_ can run between short polls. RunExchange keeps up to body_cap bytes
 * of body in last_body_ through Exchange's callbacks, then maps curl's result, the status and the
 * Location into an HttpReply. cancelled_ is checked before each hop and after each pump.
 */
#include "ranking/platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace hk {
namespace {

// The client's own header lines after the Host line; they carry nothing of the game.
constexpr const char* kFixedHeaders[] = {
    "Accept: text/html, text/plain, application/xhtml+xml, image/gif, image/jpeg",
    "Accept: image/png, image/x-xbitmap, application/octet-stream, */*",
    "Content-Type: application/x-www-form-urlencoded",
};

// curl_global_init has to run before any handle is made, and only once; call_once also covers two
// clients built at the same time.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// The parts of an address this client needs; false when it cannot be parsed
// or names a scheme other than http and https.
struct AddressParts {
  std::string scheme;
  std::string host;
};

bool ParseAddress(const std::string& address, AddressParts& parts) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  const bool ok = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                  curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
  if (ok) {
    parts.scheme = scheme;
    parts.host = host;
  }
  curl_free(scheme);
  curl_free(host);
  return ok && (parts.scheme == "http" || parts.scheme == "https");
}

HttpReply Error(std::string what) { return {HttpReply::Outcome::kError, 0, std::move(what)}; }

}  // namespace

// What the callbacks of one exchange collect.
struct CurlHttpClient::Exchange {
  std::string* body = nullptr;
  std::size_t body_cap = 0;
  // Set when a header line starts with "HTTP/"; without it RunExchange reports an unreadable
  // status even when curl has a code.
  bool status_line_seen = false;

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* ex = static_cast<Exchange*>(self);
    const std::size_t n = size * count;
    // With a 64 KiB cap and 65,000 bytes already kept, a 1,000-byte chunk adds only 536.
    if (ex->body->size() < ex->body_cap) ex->body->append(data, std::min(n, ex->body_cap - ex->body->size()));
    return n;  // the rest is read and dropped
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* ex = static_cast<Exchange*>(self);
    const std::size_t n = size * count;
    if (n >= 5 && std::string_view(data, 5) == "HTTP/") ex->status_line_seen = true;
    return n;
  }
};

CurlHttpClient::CurlHttpClient(std::function<void()> pump, HttpLimits limits, std::function<bool()> cancelled)
    : pump_(std::move(pump)), limits_(limits), cancelled_(std::move(cancelled)) {
  InitCurlOnce();
}

HttpReply CurlHttpClient::Get(const std::string& address) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers every hop, and each hop gets only what remains of it.
  const auto deadline = Clock::now() + std::chrono::milliseconds(limits_.total_timeout_ms);
  std::string current = address;
  for (int redirects = 0;; ++redirects) {
    const long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Error("time limit reached");
    if (Cancelled()) return Error("cancelled");
    std::string redirect_to;
    HttpReply reply = RunExchange(current, left, redirect_to);
    // Only 300 to 302 are followed; any other status, 303 and 307 included, goes back to the
    // caller.
    const bool redirect = reply.outcome == HttpReply::Outcome::kStatus && reply.status >= 300 && reply.status <= 302;
    // A redirect without a Location line is taken as the reply it is: not a success.
    if (!redirect || redirect_to.empty()) return reply;
    // redirects counts the hops already followed: with the limit 5, the sixth redirect reply
    // arrives at redirects == 5 and ends here.
    if (redirects == limits_.max_redirects) return Error("too many redirects");
    current = std::move(redirect_to);
  }
}

HttpReply CurlHttpClient::RunExchange(const std::string& address, long timeout_ms, std::string& redirect_to) {
  AddressParts parts;
  if (!ParseAddress(address, parts)) return Error("unusable address");

  EasyPtr easy(curl_easy_init());
  MultiPtr multi(curl_multi_init());
  if (!easy || !multi) return Error("out of memory");

  SlistPtr headers;
  // A Host line given through CURLOPT_HTTPHEADER replaces the one curl would build itself.
  const std::string host_line = "Host: " + parts.host;
  headers.reset(curl_slist_append(nullptr, host_line.c_str()));
  for (const char* line : kFixedHeaders) {
    if (curl_slist* grown = curl_slist_append(headers.get(), line)) {
      (void)headers.release();
      headers.reset(grown);
    }
  }

  // Cleared on each hop, so after a redirect last_body_ holds only the final reply's body.
  last_body_.clear();
  Exchange ex;
  ex.body = &last_body_;
  ex.body_cap = limits_.body_cap;
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Off so that Get follows redirects itself, counting them and shrinking the time limit per hop.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // straight to the service's host
  curl_easy_setopt(h, CURLOPT_HTTP09_ALLOWED, 1L);  // a reply without a status line is read, not refused
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // The connect limit never outruns the deadline: with default limits and 4,000 ms left, it is
  // 4,000, not 10,000.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::min(limits_.connect_timeout_ms, timeout_ms));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Exchange::OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Exchange::OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);

  curl_multi_add_handle(multi.get(), h);
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    // A multi-handle failure becomes CURLE_FAILED_INIT, and so a kError reply with curl's text for
    // that code.
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
      }
      break;
    }
    if (pump_) pump_();
    if (Cancelled()) {
      result = CURLE_ABORTED_BY_CALLBACK;  // the connection is dropped with the handle
      break;
    }
    // Waits at most 2 ms for socket activity, which sets how often pump_ runs.
    curl_multi_poll(multi.get(), nullptr, 0, 2, nullptr);
  }

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  char* location = nullptr;
  // With following turned off, curl still reports a redirect reply's Location, resolved against
  // the address; redirect_to stays empty when there is none.
  if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) redirect_to = location;
  // Detached before the unique_ptrs clean up the multi handle and then the easy handle.
  curl_multi_remove_handle(multi.get(), h);

  // The address was checked to be http or https above, so these two come from
  // a reply curl could not read as HTTP: the service answered, but not readably.
  if (result == CURLE_WEIRD_SERVER_REPLY || result == CURLE_UNSUPPORTED_PROTOCOL) {
    return {HttpReply::Outcome::kUnreadableStatus, 0, {}};
  }
  if (result != CURLE_OK) return Error(curl_easy_strerror(result));
  // A reply with no "HTTP/" line (read because HTTP/0.9 is allowed above) or with no code counts
  // as answered but unreadable.
  if (!ex.status_line_seen || status <= 0) return {HttpReply::Outcome::kUnreadableStatus, 0, {}};
  return {HttpReply::Outcome::kStatus, static_cast<int>(status), {}};
}

}  // namespace hk
