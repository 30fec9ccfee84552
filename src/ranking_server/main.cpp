// hebikagi-ranking: the online ranking service for ヘビ鍵.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "ranking_server/http_server.h"
#include "ranking_server/service.h"
#include "ranking_server/storage.h"
#include "settings.h"

namespace {

using namespace hk::ranking_server;

// Printed unchanged on --help. The "two thirds" under --timeout is the request timeout worked out
// after the option loop.
constexpr const char* kUsage =
    "Usage: hebikagi-ranking [OPTION]...\n"
    "The online ranking service of ヘビ鍵: takes the scores the game sends, checks\n"
    "them and shows the ranking pages.\n"
    "\n"
    "  --listen ADDRESS:PORT       address to listen on (default 127.0.0.1:8080;\n"
    "                              0.0.0.0:8080 for every network, port 0 for any free port)\n"
    "  --db DATABASE               SQLite database file (default ranking.sqlite3), or a\n"
    "                              postgresql://... address in builds with PostgreSQL\n"
    "  --prefix /PATH/             where the service lives in the address space (default /r/)\n"
    "  --entries-per-minute N      entry requests one address may make a minute, 0 for\n"
    "                              no limit (default 20)\n"
    "  --threads N                 worker threads (default 32)\n"
    "  --max-connections N         open connections at most (default 512)\n"
    "  --connections-per-address N open connections from one address, 0 for no limit (default 32)\n"
    "  --timeout SECONDS           close connections silent this long; a request must\n"
    "                              arrive whole in two thirds of it (default 15)\n"
    "  --help                      show this help and exit\n"
    "  --version                   show the version and exit\n"
    "\n"
    "The game sends to http://HOST:PORT/r/1/ranking.cgi ... /r/4/ranking.cgi; the\n"
    "ranking page is http://HOST:PORT/r/index.htm. Point the game at it with\n"
    "  hebikagi --ranking http://HOST:PORT/r/\n"
    "Every request is logged as one line on standard error. SIGTERM or SIGINT end\n"
    "the service after the requests in flight.\n";

// Accepts only plain decimal digits, none of "+", "-" or spaces, and at most nine of them, so
// std::stoi cannot overflow an int (999999999 is below 2147483647). The range is inclusive: "0"
// with min 1 fails.
bool ParseCount(std::string_view text, int min, int max, int& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  value = std::stoi(std::string(text));
  return value >= min && value <= max;
}

// Exit status 2 marks a command line error, apart from 1, which main returns when storage or the
// server fails.
int Fail(const std::string& message) {
  std::cerr << "hebikagi-ranking: " << message << "\nTry 'hebikagi-ranking --help'.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions server;
  ServiceOptions service_options;
  std::string database = "ranking.sqlite3";
  int timeout = 15;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // --help and --version match only exactly, take no value and exit at once, even before later
    // arguments are checked.
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "hebikagi-ranking " << hk::settings::kVersionText << "\n";
      return 0;
    }
    std::string_view name = arg;
    std::string value;
    const std::size_t eq = arg.find('=');
    // "--name=value" takes what follows "=", which may be empty. "--name value" takes the next
    // argument whatever it is, even one starting with "--".
    if (arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = std::string(arg.substr(eq + 1));
    } else if (arg.starts_with("--")) {
      if (i + 1 >= argc) return Fail(std::string(arg) + " needs a value");
      value = argv[++i];
    } else {
      return Fail("unexpected argument " + std::string(arg));
    }
    int n = 0;
    if (name == "--listen") {
      // Not checked here: the address is parsed once after the loop.
      server.listen = value;
    } else if (name == "--db") {
      if (value.empty()) return Fail("--db needs a file name");
      database = value;
    } else if (name == "--prefix") {
      if (!Service::ValidPrefix(value)) {
        return Fail("--prefix must start and end with '/' and hold only letters, digits, '-', '_' and '.'");
      }
      service_options.prefix = value;
    } else if (name == "--entries-per-minute") {
      if (!ParseCount(value, 0, 1000000, n)) return Fail("--entries-per-minute wants a number");
      service_options.entries_per_minute = n;
    } else if (name == "--threads") {
      if (!ParseCount(value, 1, 256, n)) return Fail("--threads wants 1 to 256");
      server.threads = n;
    } else if (name == "--max-connections") {
      if (!ParseCount(value, 1, 100000, n)) return Fail("--max-connections wants a number");
      server.max_connections = n;
    } else if (name == "--connections-per-address") {
      if (!ParseCount(value, 0, 100000, n)) return Fail("--connections-per-address wants a number");
      server.connections_per_address = n;
    } else if (name == "--timeout") {
      if (!ParseCount(value, 2, 3600, n)) return Fail("--timeout wants 2 to 3600 seconds");
      timeout = n;
    } else {
      return Fail("unknown option " + std::string(name));
    }
  }
  server.idle_timeout_seconds = timeout;
  // 15 seconds idle gives a request limit of 15*2/3 = 10 seconds; the largest timeout, 3600, gives
  // 2400.
  server.request_timeout_seconds = std::max(1, timeout * 2 / 3);
  {
    std::string host;
    int port = 0;
    // Checking here turns a bad address into a usage error with status 2, before any storage is
    // opened.
    if (!ParseListenAddress(server.listen, host, port)) return Fail("--listen wants ADDRESS:PORT");
  }

  // The signals are taken by sigwait below; every thread started from here
  // on inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // Blocked before any thread exists, so the server and watchdog threads inherit the mask and only
  // sigwait takes SIGTERM or SIGINT. Ignoring SIGPIPE makes a write to a closed socket fail with
  // an error instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    // Storage is opened first, and the service and server hold references to what is built before
    // them. Leaving the block destroys them in reverse: the server stops first, then the service,
    // then the storage. A throw here or in Start ends with status 1.
    auto storage = MakeStorage(database);
    storage->Open();
    Service service(*storage, service_options);
    HttpServer http(service, server);
    http.Start();
    // http.port() is the bound port, so with port 0 the log shows the one actually picked.
    std::fprintf(stderr, "hebikagi-ranking %s: listening on port %d, prefix %s, %s database %s\n",
                 hk::settings::kVersionText, http.port(), service_options.prefix.c_str(),
                 storage->EngineName().c_str(), DatabaseForLog(database).c_str());
    std::fflush(stderr);
    int signal_number = 0;
    // sigwait returns nonzero only on error; the loop simply waits again.
    while (sigwait(&stop_signals, &signal_number) != 0) {
    }
    std::fprintf(stderr, "hebikagi-ranking: %s received, stopping\n", strsignal(signal_number));
    // The default grace lets requests in flight finish for up to ten seconds.
    http.Stop();
    std::fprintf(stderr, "hebikagi-ranking: stopped\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hebikagi-ranking: %s\n", e.what());
    return 1;
  }
  return 0;
}
