#include "ranking_server/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace hk::ranking_server {

using Clock = std::chrono::steady_clock;

// What one request carries from the request line to its completion.
struct RequestState {
  std::string target;  // raw, as the request line gave it
  std::string method;
  std::string address;
  Clock::time_point start = Clock::now();
  int status = 0;
  std::string note;
  std::shared_ptr<const std::string> body;  // kept alive until the response is sent
  bool counted = false;                     // counted as in flight
  bool head_seen = false;                   // the first call (request line and headers) is past
};

// One open connection, for the slow-drip watchdog. The worker thread of the
// connection writes the two atomics; the watchdog reads them.
struct ConnectionState {
  int fd = -1;  // under connections_mutex
  std::atomic<Clock::rep> waiting_since{Clock::now().time_since_epoch().count()};  // the current request began
  std::atomic<bool> busy{false};  // the request arrived whole and is being answered
};

struct HttpServer::Impl {
  Service& service;
  ServerOptions options;
  MHD_Daemon* daemon = nullptr;
  int bound_port = 0;

  std::mutex connections_mutex;
  std::unordered_map<MHD_Connection*, std::unique_ptr<ConnectionState>> connections;

  // Ready replies for cached pages: built once per page body, held in a
  // memory file so libmicrohttpd sends them with sendfile, and queued on any
  // number of connections at once.
  struct ReadyReply {
    std::weak_ptr<const std::string> body;
    MHD_Response* response = nullptr;
  };
  std::mutex ready_mutex;
  std::unordered_map<const std::string*, ReadyReply> ready;

  std::atomic<int> in_flight{0};
  std::mutex watchdog_mutex;
  std::condition_variable watchdog_wake;
  bool stopping = false;
  std::thread watchdog;

  Impl(Service& s, ServerOptions o) : service(s), options(std::move(o)) {}

  static std::string AddressOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    char text[INET6_ADDRSTRLEN] = "?";
    if (info && info->client_addr) {
      const sockaddr* sa = info->client_addr;
      if (sa->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
      } else if (sa->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
      }
    }
    return text;
  }

  void Log(const RequestState& r, const char* status_override = nullptr) {
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - r.start).count();
    const std::string path = r.target.substr(0, r.target.find('?'));
    std::string line = std::string(when) + ' ' + (r.address.empty() ? "-" : r.address) + ' ' +
                       (r.method.empty() ? "-" : r.method) + ' ' + (path.empty() ? "-" : path) + ' ' +
                       (status_override ? status_override : std::to_string(r.status).c_str()) + ' ' +
                       std::to_string(micros) + "us";
    if (!r.note.empty()) line += " " + r.note;
    // Paths come from the client: keep the line one line of printable text.
    for (char& c : line) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

  static void* OnUri(void* cls, const char* uri, MHD_Connection* connection) {
    (void)cls;
    (void)connection;
    auto* state = new RequestState;
    state->target = uri ? uri : "";
    return state;
  }

  static void OnConnection(void* cls, MHD_Connection* connection, void** socket_context,
                           MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<Impl*>(cls);
    std::lock_guard lock(self->connections_mutex);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto c = std::make_unique<ConnectionState>();
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      c->fd = info ? info->connect_fd : -1;
      *socket_context = c.get();
      self->connections[connection] = std::move(c);
    } else {
      *socket_context = nullptr;
      // The socket is closed only after this returns, so the watchdog, which
      // holds the same lock, never touches a reused descriptor.
      self->connections.erase(connection);
    }
  }

  static void SetBusy(MHD_Connection* connection, bool busy) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto* c = info ? static_cast<ConnectionState*>(info->socket_context) : nullptr;
    if (!c) return;
    c->waiting_since.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    c->busy.store(busy, std::memory_order_release);
  }

  static void OnCompleted(void* cls, MHD_Connection* connection, void** con_cls,
                          MHD_RequestTerminationCode toe) {
    auto* self = static_cast<Impl*>(cls);
    auto* state = static_cast<RequestState*>(*con_cls);
    *con_cls = nullptr;
    if (state) {
      if (toe == MHD_REQUEST_TERMINATED_COMPLETED_OK || state->status) {
        if (toe != MHD_REQUEST_TERMINATED_COMPLETED_OK && state->note.empty()) state->note = "connection broken";
        self->Log(*state);
      } else {
        if (state->method.empty()) state->address = AddressOf(connection);
        state->note = "closed before the request was complete";
        self->Log(*state, "-");
      }
      if (state->counted) self->in_flight.fetch_sub(1);
      delete state;
    }
    self->SetBusy(connection, false);
  }

  static void AddHeaders(MHD_Response* r, const Response& response) {
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, response.content_type.c_str());
    for (const auto& [name, value] : response.headers) MHD_add_response_header(r, name.c_str(), value.c_str());
  }

  // A reply for a shared body, made once; nullptr when no memory file could be made.
  MHD_Response* ReadyFor(const Response& response) {
    std::lock_guard lock(ready_mutex);
    auto it = ready.find(response.body.get());
    if (it != ready.end() && it->second.body.lock() == response.body) return it->second.response;
    // Drop replies of bodies that are gone (their connections keep their own reference).
    for (auto i = ready.begin(); i != ready.end();) {
      if (i->second.body.expired()) {
        MHD_destroy_response(i->second.response);
        i = ready.erase(i);
      } else {
        ++i;
      }
    }
    const int fd = memfd_create("hebikagi-page", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    const std::string& body = *response.body;
    std::size_t written = 0;
    while (written < body.size()) {
      const ssize_t n = write(fd, body.data() + written, body.size() - written);
      if (n <= 0) {
        close(fd);
        return nullptr;
      }
      written += static_cast<std::size_t>(n);
    }
    MHD_Response* r = MHD_create_response_from_fd_at_offset64(body.size(), fd, 0);
    if (!r) {
      close(fd);
      return nullptr;
    }
    AddHeaders(r, response);
    // The table holds one reference; each queued connection takes its own.
    ready[response.body.get()] = ReadyReply{response.body, r};
    return r;
  }

  // Answers the request. Only from here on is the connection busy: until
  // then the watchdog's time limit also covers a body sent slowly.
  MHD_Result Queue(MHD_Connection* connection, RequestState& state, const Response& response) {
    SetBusy(connection, true);
    state.status = response.status;
    state.note = response.log_note;
    state.body = response.body ? response.body : std::make_shared<const std::string>();
    MHD_Response* r = nullptr;
    if (response.shared && response.body) r = ReadyFor(response);
    if (r) return MHD_queue_response(connection, static_cast<unsigned>(response.status), r);
    {
      r = MHD_create_response_from_buffer(state.body->size(), const_cast<char*>(state.body->data()),
                                          MHD_RESPMEM_PERSISTENT);
      if (!r) return MHD_NO;
      AddHeaders(r, response);
    }
    const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(response.status), r);
    MHD_destroy_response(r);
    return result;
  }

  static MHD_Result CountHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* total = static_cast<std::size_t*>(cls);
    *total += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;  // "key: value\r\n"
    return MHD_YES;
  }

  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char* version, const char* upload_data, size_t* upload_data_size,
                              void** con_cls) {
    (void)url;
    (void)version;
    (void)upload_data;
    auto* self = static_cast<Impl*>(cls);
    auto* state = static_cast<RequestState*>(*con_cls);
    if (!state) {  // no request line was seen (cannot happen with the URI callback)
      state = new RequestState;
      *con_cls = state;
    }
    if (state->status) {  // a body after the answer: ignore it
      *upload_data_size = 0;
      return MHD_YES;
    }
    if (!state->head_seen) {
      state->head_seen = true;
      state->method = method;
      state->address = AddressOf(connection);
      state->counted = true;
      self->in_flight.fetch_add(1);

      // Refusals are answered at once, which also closes the connection.
      if (state->target.size() > self->options.max_head_bytes) {
        Response r;
        r.status = 414;
        r.body = std::make_shared<const std::string>("request line too long\n");
        r.log_note = "request line over " + std::to_string(self->options.max_head_bytes) + " bytes";
        return self->Queue(connection, *state, r);
      }
      std::size_t header_bytes = 0;
      MHD_get_connection_values(connection, MHD_HEADER_KIND, &CountHeader, &header_bytes);
      if (header_bytes > self->options.max_head_bytes) {
        Response r;
        r.status = 431;
        r.body = std::make_shared<const std::string>("request headers too large\n");
        r.log_note = "headers over " + std::to_string(self->options.max_head_bytes) + " bytes";
        return self->Queue(connection, *state, r);
      }
      if (state->method != "GET" && state->method != "HEAD") {
        Request request{state->method, state->target, state->address};
        return self->Queue(connection, *state, self->service.Handle(request));
      }
      // A GET or HEAD is answered on the next call, once the request is
      // complete, so that the connection can stay open for the next one.
      return MHD_YES;
    }
    if (*upload_data_size != 0) {  // a body on a GET: read and ignored
      *upload_data_size = 0;
      return MHD_YES;
    }
    Request request{state->method, state->target, state->address};
    return self->Queue(connection, *state, self->service.Handle(request));
  }

  void Watch() {
    const auto limit = std::chrono::seconds(options.request_timeout_seconds);
    std::unique_lock lock(watchdog_mutex);
    while (!stopping) {
      watchdog_wake.wait_for(lock, std::chrono::milliseconds(250));
      const auto now = Clock::now();
      std::lock_guard connections_lock(connections_mutex);
      for (auto& [connection, c] : connections) {
        const Clock::time_point since{Clock::duration(c->waiting_since.load(std::memory_order_relaxed))};
        if (!c->busy.load(std::memory_order_acquire) && c->fd >= 0 && now - since > limit) {
          RequestState note;
          note.address = AddressOf(connection);
          note.note = "cut off: request not complete within " + std::to_string(options.request_timeout_seconds) + "s";
          note.start = since;
          Log(note, "-");
          // Ends the exchange; libmicrohttpd sees the socket fail and closes it.
          shutdown(c->fd, SHUT_RDWR);
          c->fd = -1;
        }
      }
    }
  }
};

bool ParseListenAddress(const std::string& text, std::string& host, int& port) {
  std::size_t colon;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = text.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
  }
  const std::string digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  port = std::stoi(digits);
  return port <= 65535 && !host.empty();
}

HttpServer::HttpServer(Service& service, ServerOptions options)
    : impl_(std::make_unique<Impl>(service, std::move(options))) {}

HttpServer::~HttpServer() { Stop(0); }

void HttpServer::Start() {
  Impl& s = *impl_;
  std::string host;
  int port = 0;
  if (!ParseListenAddress(s.options.listen, host, port)) {
    throw std::runtime_error("--listen wants ADDRESS:PORT, not " + s.options.listen);
  }
  sockaddr_storage address{};
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_USE_ERROR_LOG;
  if (inet_pton(AF_INET, host.c_str(), &reinterpret_cast<sockaddr_in*>(&address)->sin_addr) == 1) {
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<std::uint16_t>(port));
  } else if (inet_pton(AF_INET6, host.c_str(), &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr) == 1) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&address);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<std::uint16_t>(port));
    flags |= MHD_USE_IPv6;
  } else {
    throw std::runtime_error("--listen wants a numeric IPv4 or IPv6 address, not " + host);
  }
  // The pool holds the request line and headers, the reply headers and the
  // buffers. A head over the cap but within the pool is refused above with
  // 414 or 431; a far larger one is refused by libmicrohttpd itself.
  const std::size_t memory = 2 * s.options.max_head_bytes + 4096;
  s.daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Impl::OnRequest, &s,
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
      MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(s.options.threads),
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(s.options.max_connections),
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(s.options.connections_per_address),
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(s.options.idle_timeout_seconds),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory,
      MHD_OPTION_URI_LOG_CALLBACK, &Impl::OnUri, &s,
      MHD_OPTION_NOTIFY_COMPLETED, &Impl::OnCompleted, &s,
      MHD_OPTION_NOTIFY_CONNECTION, &Impl::OnConnection, &s,
      MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
      MHD_OPTION_END);
  if (!s.daemon) throw std::runtime_error("cannot listen on " + s.options.listen);
  const MHD_DaemonInfo* info = MHD_get_daemon_info(s.daemon, MHD_DAEMON_INFO_BIND_PORT);
  s.bound_port = info ? info->port : port;
  s.watchdog = std::thread([&s] { s.Watch(); });
}

int HttpServer::port() const { return impl_->bound_port; }

void HttpServer::Stop(int grace_seconds) {
  Impl& s = *impl_;
  if (!s.daemon) return;
  MHD_quiesce_daemon(s.daemon);
  const auto deadline = Clock::now() + std::chrono::seconds(grace_seconds);
  while (s.in_flight.load() > 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard lock(s.watchdog_mutex);
    s.stopping = true;
  }
  s.watchdog_wake.notify_all();
  if (s.watchdog.joinable()) s.watchdog.join();
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
  for (auto& [body, reply] : s.ready) MHD_destroy_response(reply.response);
  s.ready.clear();
}

}  // namespace hk::ranking_server
