#include "journal/journal_schema.h"
#include "platform/transaction.h"

#include <filesystem>

namespace taliv::journal {
namespace {

constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS scans (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  terminal TEXT NOT NULL,
  code TEXT NOT NULL,
  outcome TEXT NOT NULL CHECK (outcome IN ('found', 'not_found', 'error')),
  error_number INTEGER,
  text1 TEXT,
  text2 TEXT,
  price TEXT,
  service_us INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS scans_at ON scans (at);
CREATE INDEX IF NOT EXISTS scans_outcome_at ON scans (outcome, at);
CREATE TABLE IF NOT EXISTS presence (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  terminal TEXT NOT NULL,
  event TEXT NOT NULL
    CHECK (event IN ('arrival', 'departure', 'server_start', 'server_stop'))
);
CREATE INDEX IF NOT EXISTS presence_at ON presence (at);
CREATE TABLE IF NOT EXISTS drops (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  records INTEGER NOT NULL
);
)sql";

int userVersion(SqliteConnection& connection) {
    Statement query(connection.handle(), "PRAGMA user_version");
    query.step();
    return static_cast<int>(query.integer(0));
}

}  // namespace

std::unique_ptr<SqliteConnection> openForWriting(const std::string& path, int busyTimeoutMs) {
    std::error_code error;
    const bool created =
        !std::filesystem::exists(path, error) || std::filesystem::file_size(path, error) == 0;
    auto connection = std::make_unique<SqliteConnection>(path, SqliteConnection::Mode::ReadWrite);
    connection->setBusyTimeout(busyTimeoutMs);
    // Only a file without tables takes this: its free pages can then be given back to the
    // system a few at a time when the size cap shrinks it.
    if (created)
        connection->exec("PRAGMA auto_vacuum = INCREMENTAL");
    // A committed batch survives the process being killed; only a power cut may lose the last.
    connection->exec("PRAGMA journal_mode = WAL");
    connection->exec("PRAGMA synchronous = NORMAL");
    // The write-ahead log grows while a long report holds its snapshot, or with a large
    // removal; it is cut back to this once it has been written into the file.
    connection->exec("PRAGMA journal_size_limit = 67108864");
    const int version = userVersion(*connection);
    if (version > kSchemaVersion)
        throw JournalError("diário de uma versão mais nova (" + std::to_string(version) + ")");
    // A journal of this version needs no write to be opened: another writer holding the file
    // delays only the first batch.
    if (version == kSchemaVersion)
        return connection;
    {
        Transaction transaction(*connection, TransactionKind::Write);
        connection->exec(kTables);
        connection->exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        transaction.commit();
    }
    return connection;
}

std::unique_ptr<SqliteConnection> openForReading(const std::string& path) {
    if (!std::filesystem::exists(path))
        throw JournalError("arquivo não encontrado");
    auto connection = std::make_unique<SqliteConnection>(path, SqliteConnection::Mode::ReadOnly);
    connection->setBusyTimeout(5000);
    if (userVersion(*connection) != kSchemaVersion)
        throw JournalError("não é um diário de consultas desta versão");
    return connection;
}

}  // namespace taliv::journal
