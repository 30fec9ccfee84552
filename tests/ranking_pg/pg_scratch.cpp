#include "ranking_pg/pg_scratch.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace hk::test {
namespace {

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

bool Reachable(const std::string& uri) {
  PGconn* conn = PQconnectdb(uri.c_str());
  const bool ok = PQstatus(conn) == CONNECTION_OK;
  PQfinish(conn);
  return ok;
}

std::string NewInfoDir() {
  static std::atomic<int> counter{0};
  const auto dir = std::filesystem::temp_directory_path() /
                   ("hk-pg-info-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace

PgScratch& PgScratch::Shared() {
  static PgScratch shared{SharedTag{}};
  return shared;
}

PgScratch::PgScratch(SharedTag) {
  std::ifstream fixture(std::string(HK_PG_SCRATCH_DIR) + "/uri");
  if (std::getline(fixture, uri_) && Reachable(uri_)) {
    owned_ = false;
    return;
  }
  info_dir_ = NewInfoDir();
  Run("start " + Quoted(info_dir_));
}

PgScratch::PgScratch(bool durable) : info_dir_(NewInfoDir()) {
  Run("start " + Quoted(info_dir_) + (durable ? " --durable" : ""));
}

PgScratch::~PgScratch() {
  if (!owned_) return;
  std::system((std::string(HK_PG_SCRATCH_TOOL) + " stop " + Quoted(info_dir_) + " >/dev/null 2>&1").c_str());
  std::error_code ignored;
  std::filesystem::remove_all(info_dir_, ignored);
}

void PgScratch::Run(const std::string& command) {
  const std::string line = std::string(HK_PG_SCRATCH_TOOL) + " " + command;
  FILE* out = popen(line.c_str(), "r");
  if (!out) throw std::runtime_error("cannot run " + line);
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  if (pclose(out) != 0) throw std::runtime_error("failed: " + line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (command.starts_with("start ")) uri_ = text;
}

void PgScratch::Halt() { Run("halt " + Quoted(info_dir_)); }
void PgScratch::Resume() { Run("resume " + Quoted(info_dir_)); }

std::string PgScratch::NewDatabase() {
  static std::atomic<int> counter{0};
  const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  Query(uri_, "CREATE DATABASE " + name);
  // The scratch address is postgresql://hebikagi@/hebikagi?host=…: swap the database.
  const std::string from = "@/hebikagi?";
  const auto at = uri_.find(from);
  if (at == std::string::npos) throw std::runtime_error("unexpected scratch address " + uri_);
  return uri_.substr(0, at) + "@/" + name + "?" + uri_.substr(at + from.size());
}

std::string PgScratch::Query(const std::string& uri, const std::string& sql) {
  PGconn* conn = PQconnectdb(uri.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    const std::string error = PQerrorMessage(conn);
    PQfinish(conn);
    throw std::runtime_error("cannot connect to " + uri + ": " + error);
  }
  PGresult* r = PQexec(conn, sql.c_str());
  const ExecStatusType status = PQresultStatus(r);
  std::string value;
  if (status == PGRES_TUPLES_OK && PQntuples(r) > 0) value = PQgetvalue(r, 0, 0);
  const std::string error = PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(conn);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) throw std::runtime_error(sql + ": " + error);
  return value;
}

}  // namespace hk::test
