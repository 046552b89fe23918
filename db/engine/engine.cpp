#include "db/engine/engine.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "db/engine/detail/connection.h"
#include "db/engine/detail/declared_sizes.h"
#include "db/engine/detail/jet_functions.h"
#include "db/engine/detail/password_verifier.h"
#include "db/engine/detail/system_table_guard.h"
#include "db/engine/detail/system_tables.h"
#include "db/engine/error_numbers.h"
#include "db/engine/lock_file.h"
#include "platform/no_follow.h"
#include "platform/runtime_error.h"

namespace taliv::dao {
namespace {

constexpr const char* kSource = "DAO.DBEngine";
// Long enough to ride over another connection's short write, short enough that a locked file
// is reported (3260) instead of freezing the window.
constexpr int kBusyTimeoutMs = 250;

std::string nativePath(const std::string& path) {
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

// The path as messages show it: absolute, as Jet shows the file it could not open.
std::string shownPath(const std::string& native) {
    std::error_code ignored;
    auto absolute = std::filesystem::absolute(native, ignored);
    return absolute.empty() ? native : absolute.lexically_normal().string();
}

// A file on a network file system: SQLite's shared-memory index of a write-ahead log cannot be
// shared between machines there.
bool onNetworkShare(const std::string& path) {
    struct statfs fs {};
    if (statfs(path.c_str(), &fs) != 0)
        return false;
    switch (static_cast<uint32_t>(fs.f_type)) {
        case 0x6969u:      // NFS
        case 0x517Bu:      // SMB
        case 0xFF534D42u:  // CIFS
        case 0xFE534D42u:  // SMB2
        case 0x564Cu:      // NCP
        case 0x5346414Fu:  // AFS
        case 0x73757245u:  // Coda
        case 0x01021997u:  // 9P
            return true;
        default:
            return false;
    }
}

// Readers never wait for a writer: on a local disk the file keeps a write-ahead log, so lookups
// read the last committed state while an import writes. On a network share the rollback journal
// stays (readers wait for a writer). A file busy at this moment keeps its mode until a later open.
void chooseJournal(sqlite3* db, const std::string& path) {
    const char* pragma =
        onNetworkShare(path) ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL";
    sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
}

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

}  // namespace

Engine::Engine(Clock& clock, std::string currencySymbol)
    : state_(std::make_shared<detail::EngineState>()) {
    state_->sql.clock = &clock;
    state_->sql.currencySymbol = std::move(currencySymbol);
}
Engine::~Engine() = default;

void Engine::SetOption(int32_t option, const Variant& value) {
    state_->options[option] = value;
}

Variant Engine::Option(int32_t option) const {
    auto found = state_->options.find(option);
    return found == state_->options.end() ? Variant() : found->second;
}

const ErrorCollection& Engine::Errors() const {
    return state_->errors;
}

void Engine::SetTransportFactory(TransportFactory factory) {
    state_->transportFactory = std::move(factory);
}

std::unique_ptr<Database> Engine::OpenDatabase(const std::string& path, bool exclusive,
                                               bool readOnly, const std::string& connect) {
    detail::EngineState& engine = *state_;
    const std::string native = nativePath(path);
    const std::string shown = shownPath(native);

    struct stat info {};
    if (native.empty() || stat(native.c_str(), &info) != 0) {
        if (errno == EACCES) {
            engine.raise(jet::kCannotOpenFile, jet::describeFile(jet::kCannotOpenFile, shown),
                         kSource);
        }
        engine.raise(jet::kFileNotFound, jet::describeFile(jet::kFileNotFound, shown), kSource);
    }
    if (!S_ISREG(info.st_mode))
        engine.raise(jet::kInvalidPath, jet::describeFile(jet::kInvalidPath, shown), kSource);
    // The file itself may be a link (an installer may keep the data elsewhere); the files written
    // beside it may not. SQLite keeps its own beside the file the link names.
    {
        char* resolved = realpath(native.c_str(), nullptr);
        const std::string companion = plantedSqliteCompanion(resolved ? resolved : native);
        std::free(resolved);
        if (!companion.empty())
            engine.raise(jet::kCannotOpenFile, linkRefusal(companion), kSource);
    }

    LockFile lock;
    switch (lock.acquire(native, exclusive)) {
        case LockFile::Result::Acquired:
            break;
        case LockFile::Result::HeldByOthers:
        case LockFile::Result::HeldExclusivelyByOther:
            engine.raise(
                jet::kOpenedExclusively,
                "Você tentou abrir um banco de dados que já está aberto exclusivamente "
                "pelo usuário '" +
                    (lock.holderUser().empty() ? std::string("Admin") : lock.holderUser()) +
                    "' na máquina '" +
                    (lock.holderHost().empty() ? LockFile::hostName() : lock.holderHost()) +
                    "'. Tente novamente quando o banco de dados estiver disponível.",
                kSource);
        case LockFile::Result::PlantedLink:
            engine.raise(jet::kCannotOpenFile, linkRefusal(shownPath(lock.path())), kSource);
        case LockFile::Result::CannotCreate:
            // A read-only open of a file in a folder we cannot write goes on without a lock file.
            if (!readOnly) {
                engine.raise(jet::kCannotOpenFile, jet::describeFile(jet::kCannotOpenFile, shown),
                             kSource);
            }
            break;
    }

    sqlite3* raw = nullptr;
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(native.c_str(), &raw, flags, nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (rc != SQLITE_OK) {
        const int32_t number = rc == SQLITE_PERM || rc == SQLITE_READONLY
                                   ? jet::kCannotOpenFile
                                   : jet::kDiskOrNetworkError;
        engine.raise(number, jet::describeFile(number, shown), kSource);
    }
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    sqlite3_extended_result_codes(db.get(), 1);

    auto connection = std::make_shared<detail::Connection>(state_, shown, db.release(),
                                                           std::move(lock), exclusive, readOnly);
    detail::installSystemTableGuard(*connection);
    // The file must be one of ours: an SQLite file with our system tables.
    std::optional<std::string> verifier;
    try {
        verifier = detail::readVerifier(*connection);
    } catch (const RuntimeError& failure) {
        if (failure.number() == jet::kTableNotFound) {
            engine.raise(jet::kUnrecognizedFormat,
                         jet::describeFile(jet::kUnrecognizedFormat, shown), kSource);
        }
        throw;
    }
    if (verifier) {
        std::string given = password::fromConnect(connect).value_or("");
        if (!password::matches(*verifier, given)) {
            engine.raise(jet::kNotValidPassword, jet::describe(jet::kNotValidPassword), kSource);
        }
    }
    // Only now, with the file known to be ours: the journal mode is written into the file, so a
    // file refused (SQLite would give an empty one a header) stays as it was, and so does any
    // empty file a link named.
    if (!readOnly) {
        detail::EngineStatements own(*connection);
        chooseJournal(connection->db(), native);
    }
    detail::registerJetFunctions(connection->db(), state_->sql);
    if (!readOnly)
        detail::installSizeRules(*connection);
    return std::make_unique<Database>(std::move(connection));
}

void Engine::CreateDatabase(const std::string& path, const std::string& password) {
    detail::EngineState scratch;
    const std::string native = nativePath(path);
    const std::string shown = shownPath(native);
    // A link there, dangling or not, would have the file made where it points.
    struct stat info {};
    if (lstat(native.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode))
            scratch.raise(jet::kDatabaseAlreadyExists, linkRefusal(shown), kSource);
        scratch.raise(jet::kDatabaseAlreadyExists,
                      jet::describeFile(jet::kDatabaseAlreadyExists, shown), kSource);
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(native.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE,
                             nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    auto fail = [&](const std::string& what, bool created) {
        db.reset();
        if (created)  // a file that was there before (made meanwhile by another) is not ours
            unlink(native.c_str());
        scratch.raise(jet::kDiskOrNetworkError, jet::describeCreationFailure(shown, what), kSource);
    };
    if (rc != SQLITE_OK)
        fail(sqlite3_errstr(rc), false);
    std::string schema = std::string("BEGIN;") + detail::kSystemTablesSchema;
    if (!password.empty()) {
        std::string verifier = password::makeVerifier(password);
        schema += "UPDATE MSysDatabase SET password_verifier = '" + verifier + "' WHERE id = 1;";
    }
    schema += "COMMIT;";
    char* error = nullptr;
    if (sqlite3_exec(db.get(), schema.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string what = error ? error : "?";
        sqlite3_free(error);
        fail(what, true);
    }
}

}  // namespace taliv::dao
