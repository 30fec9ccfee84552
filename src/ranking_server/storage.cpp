#include <stdexcept>
#include <string_view>

#include "ranking_server/storage.h"

namespace hk::ranking_server {

std::unique_ptr<Storage> MakeStorage(const std::string& database) {
  const std::string_view db(database);
  if (db.starts_with("postgresql://") || db.starts_with("postgres://")) {
#ifdef HEBIKAGI_POSTGRESQL
    return MakePostgresStorage(database);
#else
    throw std::runtime_error("this build has no PostgreSQL support; give a SQLite file name");
#endif
  }
  return MakeSqliteStorage(database);
}

}  // namespace hk::ranking_server
