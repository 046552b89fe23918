#include "db/engine/detail/connection.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>

#include "db/engine/detail/row_source.h"
#include "db/engine/error_numbers.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

// SQLite puts the name in its messages as "no such table: X"; returns X, "" when the message
// does not start with the prefix.
std::string after(const std::string& message, const std::string& prefix) {
    if (message.rfind(prefix, 0) != 0)
        return {};
    return message.substr(prefix.size());
}

// "near \"FROM\": syntax error" -> FROM
std::string nearToken(const std::string& message) {
    size_t open = message.find("near \"");
    if (open == std::string::npos)
        return {};
    size_t close = message.find("\":", open + 6);
    return close == std::string::npos ? std::string() : message.substr(open + 6, close - open - 6);
}

std::string firstKeyword(const std::string& sql) {
    std::string t(trimmed(sql));
    size_t end = 0;
    while (end < t.size() && std::isalpha(static_cast<unsigned char>(t[end])))
        ++end;
    return upperAscii(t.substr(0, end));
}

// Who holds the file, for the busy message: the first opener named in the lock file.
void firstHolder(const std::string& databasePath, std::string& host, std::string& user) {
    std::ifstream in(LockFile::pathFor(databasePath));
    std::string line;
    if (in && std::getline(in, line)) {
        size_t tab = line.find('\t');
        host = line.substr(0, tab);
        user = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    }
    if (host.empty())
        host = LockFile::hostName();
    if (user.empty())
        user = LockFile::userName();
}

}  // namespace

void StatementDeleter::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

Connection::Connection(std::shared_ptr<EngineState> engine, std::string path, sqlite3* db,
                       LockFile lock, bool exclusive, bool readOnly)
    : engine_(std::move(engine)),
      path_(std::move(path)),
      db_(db),
      lock_(std::move(lock)),
      exclusive_(exclusive),
      readOnly_(readOnly) {}

Connection::~Connection() {
    close();
}

sqlite3* Connection::db(const char* source) const {
    if (!db_)
        engine_->raise(jet::kObjectInvalid, jet::describe(jet::kObjectInvalid), source);
    return db_;
}

void Connection::close() {
    if (!db_)
        return;
    // Recordsets kept by their callers let their statements go now, and the statements kept
    // for later reads are finalized, so that nothing of this connection keeps a lock on the file
    // and SQLite closes the file at once.
    snapshot_.end(db_);
    for (SqliteRowSource* source : sources_)
        source->release();
    statements_.clear();
    snapshot_.clear();
    // What this connection wrote goes from the write-ahead log into the file itself as far as
    // no reader holds it back, so that a copy of the file taken now has it (the last one out
    // also does this when closing).
    if (!readOnly_)
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    transport_.reset();
    lock_.release();
}

PassThroughTransport* Connection::transport() {
    if (!transport_ && engine_->transportFactory)
        transport_ = engine_->transportFactory();
    return transport_.get();
}

void Connection::raiseDamaged(const char* source) const {
    engine_->raise(jet::kCannotOpenDatabase,
                   "Não é possível abrir o banco de dados '" + path_ +
                       "'. Talvez ele não seja um banco de dados reconhecido pelo seu "
                       "aplicativo ou o arquivo esteja corrompido.",
                   source);
}

void Connection::raiseRefused(const std::string& what, const char* source) const {
    engine_->raise(jet::kReadOnlyDatabase,
                   what.empty() ? std::string("Não é possível atualizar. Esta instrução só pode "
                                              "ser executada pelo mecanismo de banco de dados.")
                                : "Não é possível atualizar. A tabela de sistema '" + what +
                                      "' pertence ao mecanismo de banco de dados e não pode ser "
                                      "alterada nem excluída.",
                   source);
}

void Connection::raiseSqlite(int rc, const std::string& sql, const char* source) const {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    int extended = db_ ? sqlite3_extended_errcode(db_) : rc;
    EngineState& engine = *engine_;

    // A Jet function refused its argument: "JET#94#Uso inválido de Nulo".
    if (message.rfind("JET#", 0) == 0) {
        size_t mark = message.find('#', 4);
        int32_t number = std::atoi(message.substr(4, mark - 4).c_str());
        engine.raise(number,
                     mark == std::string::npos ? jet::describe(number) : message.substr(mark + 1),
                     source);
    }

    switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
            if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY) {
                engine.raise(jet::kDuplicateKey, jet::describe(jet::kDuplicateKey), source);
            }
            if (extended == SQLITE_CONSTRAINT_NOTNULL) {
                std::string field = after(message, "NOT NULL constraint failed: ");
                engine.raise(jet::kFieldCannotBeNull,
                             "O campo '" + field +
                                 "' não pode conter um valor nulo porque a propriedade "
                                 "Necessário deste campo está definida como Verdadeiro. Insira "
                                 "um valor neste campo.",
                             source);
            }
            engine.raise(jet::kValidationRule, jet::describe(jet::kValidationRule), source);
        case SQLITE_BUSY:
        case SQLITE_LOCKED: {
            std::string host, user;
            firstHolder(path_, host, user);
            engine.raise(jet::kLockedByUser,
                         "Não foi possível atualizar; bloqueado no momento pelo usuário '" + user +
                             "' na máquina '" + host + "'.",
                         source);
        }
        case SQLITE_READONLY:
            engine.raise(jet::kReadOnlyDatabase, jet::describe(jet::kReadOnlyDatabase), source);
        case SQLITE_CORRUPT:
            raiseDamaged(source);
        case SQLITE_NOTADB:
            engine.raise(jet::kUnrecognizedFormat,
                         "Formato de banco de dados não reconhecido '" + path_ + "'.", source);
        case SQLITE_FULL:
            engine.raise(jet::kDiskFull, jet::describe(jet::kDiskFull), source);
        case SQLITE_IOERR:
            if (extended == SQLITE_IOERR_NOMEM)
                break;
            [[fallthrough]];
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
            engine.raise(jet::kDiskOrNetworkError, jet::describe(jet::kDiskOrNetworkError), source);
        case SQLITE_AUTH:
            if (refused_) {
                std::string what = *refused_;
                refused_.reset();
                raiseRefused(what, source);
            }
            [[fallthrough]];
        case SQLITE_PERM:
            engine.raise(jet::kCannotOpenFile,
                         "O mecanismo de banco de dados não pode abrir o arquivo '" + path_ +
                             "'. Ele já está aberto exclusivamente por outro usuário, ou você "
                             "precisa de permissão para ver seus dados.",
                         source);
        case SQLITE_MISMATCH:
        case SQLITE_TOOBIG:
        case SQLITE_RANGE:
            engine.raise(jet::kDataTypeMismatch, jet::describe(jet::kDataTypeMismatch), source);
        default:
            break;
    }

    if (auto reserved = reservedNameRefused(message))
        raiseRefused(*reserved, source);
    if (std::string name = after(message, "no such table: "); !name.empty()) {
        size_t dot = name.find('.');
        if (dot != std::string::npos && name.substr(0, dot) == "main")
            name = name.substr(dot + 1);
        engine.raise(jet::kTableNotFound,
                     "O mecanismo de banco de dados não pôde encontrar a tabela ou consulta de "
                     "entrada '" +
                         name + "'. Verifique se ela existe e se o nome foi digitado corretamente.",
                     source);
    }
    if (!after(message, "no such column: ").empty()) {
        // Jet takes an unknown name for a parameter it was not given.
        engine.raise(jet::kTooFewParameters, jet::describe(jet::kTooFewParameters), source);
    }
    if (std::string name = after(message, "no such function: "); !name.empty()) {
        engine.raise(jet::kUndefinedFunction, "Função '" + name + "' indefinida na expressão.",
                     source);
    }
    if (std::string rest = after(message, "wrong number of arguments to function ");
        !rest.empty()) {
        std::string name = rest.substr(0, rest.find('('));
        engine.raise(jet::kSyntaxError,
                     "Número incorreto de argumentos usado com a função '" + name +
                         "' na expressão de consulta.",
                     source);
    }
    if (std::string name = after(message, "ambiguous column name: "); !name.empty()) {
        engine.raise(jet::kAmbiguousField,
                     "O campo especificado '" + name +
                         "' pode se referir a mais de uma tabela listada na cláusula FROM da "
                         "instrução SQL.",
                     source);
    }
    if (message.find("values were supplied") != std::string::npos ||
        message.find("values for") != std::string::npos) {
        engine.raise(jet::kValueCountMismatch, jet::describe(jet::kValueCountMismatch), source);
    }
    if (std::string rest = after(message, "table ");
        !rest.empty() && rest.find(" already exists") != std::string::npos) {
        engine.raise(jet::kTableExists,
                     "A tabela '" + rest.substr(0, rest.find(" already exists")) + "' já existe.",
                     source);
    }
    if (std::string rest = after(message, "index ");
        !rest.empty() && rest.find(" already exists") != std::string::npos) {
        engine.raise(jet::kIndexExists,
                     "A tabela já tem um índice chamado '" +
                         rest.substr(0, rest.find(" already exists")) + "'.",
                     source);
    }
    if (message.find("no transaction is active") != std::string::npos) {
        engine.raise(jet::kTransactionNotStarted, jet::describe(jet::kTransactionNotStarted),
                     source);
    }
    if (message.find("syntax error") != std::string::npos ||
        message.find("incomplete input") != std::string::npos ||
        message.find("unrecognized token") != std::string::npos) {
        std::string keyword = firstKeyword(sql);
        if (keyword == "INSERT") {
            engine.raise(jet::kInsertSyntax, jet::describe(jet::kInsertSyntax), source);
        }
        if (keyword == "UPDATE") {
            engine.raise(jet::kUpdateSyntax, jet::describe(jet::kUpdateSyntax), source);
        }
        std::string token = nearToken(message);
        engine.raise(jet::kSyntaxError,
                     token.empty()
                         ? jet::describe(jet::kSyntaxError)
                         : "Erro de sintaxe na expressão de consulta, perto de '" + token + "'.",
                     source);
    }
    engine.raise(
        jet::kReserved,
        std::string("Erro reservado (") + sqlite3_errstr(rc) + "); não há mensagem para este erro.",
        source);
}

Statement prepare(const Connection& connection, const std::string& sql, const char* source) {
    sqlite3* db = connection.db(source);
    connection.snapshot().end(db);  // the engine's own statements may write
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        connection.raiseSqlite(rc, sql, source);
    return Statement(stmt);
}

}  // namespace taliv::dao::detail
