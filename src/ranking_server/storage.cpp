#include <stdexcept>
#include <string_view>

#include "ranking_server/storage.h"

namespace hk::ranking_server {

namespace {

bool IsPostgresAddress(std::string_view db) { return db.starts_with("postgresql://") || db.starts_with("postgres://"); }

}  // namespace

std::unique_ptr<Storage> MakeStorage(const std::string& database) {
  const std::string_view db(database);
  if (IsPostgresAddress(db)) {
#ifdef HEBIKAGI_POSTGRESQL
    return MakePostgresStorage(database);
#else
    throw std::runtime_error("this build has no PostgreSQL support; give a SQLite file name");
#endif
  }
  return MakeSqliteStorage(database);
}

std::string DatabaseForLog(const std::string& database) {
  std::string_view rest(database);
  if (!IsPostgresAddress(rest)) return database;
  const std::size_t scheme_end = rest.find("://") + 3;
  std::string out(rest.substr(0, scheme_end));
  rest.remove_prefix(scheme_end);
  // "user:password@" before the host.
  const std::size_t at = rest.substr(0, rest.find_first_of("/?")).rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view user_info = rest.substr(0, at);
    const std::size_t colon = user_info.find(':');
    out += user_info.substr(0, colon);
    if (colon != std::string_view::npos) out += ":***";
    out += '@';
    rest.remove_prefix(at + 1);
  }
  // "password=" among the parameters after "?".
  const std::size_t query = rest.find('?');
  out += rest.substr(0, query);
  if (query == std::string_view::npos) return out;
  rest.remove_prefix(query);
  while (!rest.empty()) {
    out += rest.front();  // '?' or '&'
    rest.remove_prefix(1);
    const std::string_view parameter = rest.substr(0, rest.find('&'));
    out += parameter.starts_with("password=") ? std::string_view("password=***") : parameter;
    rest.remove_prefix(parameter.size());
  }
  return out;
}

}  // namespace hk::ranking_server
