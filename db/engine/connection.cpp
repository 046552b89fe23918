#include "db/engine/detail/connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>

#include "db/engine/action_statement.h"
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

// The description of a statement the system-table guard refused (raiseRefused).
std::string refusedText(const std::string& what) {
    return what.empty() ? std::string(
                              "Não é possível atualizar. Esta instrução só pode ser "
                              "executada pelo mecanismo de banco de dados.")
                        : "Não é possível atualizar. A tabela de sistema '" + what +
                              "' pertence ao mecanismo de banco de dados e não pode ser "
                              "alterada nem excluída.";
}

// One failure of SQLite, as the rules below read it.
struct SqliteFailure {
    int code;      // the primary result code
    int extended;  // the extended result code
    std::string message;
    const std::string& sql;   // tells the statement kind; never shown
    const std::string& path;  // as messages show it
    // What the system-table guard refused last; the rule that reports it takes it.
    std::optional<std::string>& refused;
};

// What a rule's text names ("" when it names nothing) when the rule is the failure's.
using Detail = std::optional<std::string>;

// A text given as a template argument.
template <size_t N>
struct Literal {
    constexpr Literal(const char (&text)[N]) { std::copy_n(text, N, chars); }
    std::string str() const { return std::string(chars, N - 1); }
    char chars[N];
};

// ---- When a rule applies ----

Detail when(bool applies) {
    return applies ? Detail("") : std::nullopt;
}

template <int... codes>
Detail codeIn(SqliteFailure& f) {
    return when(((f.code == codes) || ...));
}

// Extended codes, each with its own primary code.
template <int... codes>
Detail extendedIn(SqliteFailure& f) {
    return when(((f.code == (codes & 0xff) && f.extended == codes) || ...));
}

// The message holds one of the parts.
template <Literal... parts>
Detail messageHas(SqliteFailure& f) {
    return when(((f.message.find(parts.str()) != std::string::npos) || ...));
}

// The message starts with `prefix`: the name after it.
template <Literal prefix>
Detail named(SqliteFailure& f) {
    std::string name = after(f.message, prefix.str());
    return name.empty() ? std::nullopt : Detail(name);
}

// "table X already exists", "index X already exists": X.
template <Literal kind>
Detail existing(SqliteFailure& f) {
    std::string rest = after(f.message, kind.str() + " ");
    size_t end = rest.find(" already exists");
    return rest.empty() || end == std::string::npos ? std::nullopt : Detail(rest.substr(0, end));
}

// A NOT NULL column left empty: the table and column, as SQLite names them.
Detail nullField(SqliteFailure& f) {
    return extendedIn<SQLITE_CONSTRAINT_NOTNULL>(f)
               ? Detail(after(f.message, "NOT NULL constraint failed: "))
               : std::nullopt;
}

// Out of memory while reading is not a disk failure: the messages tell what it is.
Detail diskOrNetwork(SqliteFailure& f) {
    return when((f.code == SQLITE_IOERR && f.extended != SQLITE_IOERR_NOMEM) ||
                f.code == SQLITE_CANTOPEN || f.code == SQLITE_PROTOCOL);
}

// The system-table guard's refusal: what it reached.
Detail refusedByGuard(SqliteFailure& f) {
    return f.code == SQLITE_AUTH ? std::exchange(f.refused, std::nullopt) : std::nullopt;
}

// What SQLite itself refused because its name is reserved.
Detail reservedName(SqliteFailure& f) {
    return reservedNameRefused(f.message);
}

// "no such table: main.X" names X.
Detail missingTable(SqliteFailure& f) {
    Detail name = named<"no such table: ">(f);
    if (name && name->rfind("main.", 0) == 0)
        name->erase(0, 5);
    return name;
}

Detail wrongArgumentCount(SqliteFailure& f) {
    Detail rest = named<"wrong number of arguments to function ">(f);
    return rest ? Detail(rest->substr(0, rest->find('('))) : std::nullopt;
}

bool isSyntaxError(const SqliteFailure& f) {
    for (const char* sign : {"syntax error", "incomplete input", "unrecognized token"}) {
        if (f.message.find(sign) != std::string::npos)
            return true;
    }
    return false;
}

// A syntax error in a statement of this kind (INSERT, UPDATE).
template <Literal keyword>
Detail syntaxErrorIn(SqliteFailure& f) {
    return when(isSyntaxError(f) && firstKeyword(f.sql) == keyword.str());
}

// Any other syntax error: the token SQLite stopped at ("" when it names none).
Detail syntaxErrorNear(SqliteFailure& f) {
    return isSyntaxError(f) ? Detail(nearToken(f.message)) : std::nullopt;
}

// ---- The texts ----

template <Literal before, Literal behind>
std::string around(const SqliteFailure&, const std::string& name) {
    return before.str() + name + behind.str();
}

template <int32_t number>
std::string aboutTheFile(const SqliteFailure& f, const std::string&) {
    return jet::describeFile(number, f.path);
}

std::string lockedText(const SqliteFailure& f, const std::string&) {
    std::string host, user;
    firstHolder(f.path, host, user);
    return "Não foi possível atualizar; bloqueado no momento pelo usuário '" + user +
           "' na máquina '" + host + "'.";
}

std::string refusedStatementText(const SqliteFailure&, const std::string& what) {
    return refusedText(what);
}

std::string nearText(const SqliteFailure&, const std::string& token) {
    return token.empty() ? jet::describe(jet::kSyntaxError)
                         : "Erro de sintaxe na expressão de consulta, perto de '" + token + "'.";
}

// An engine error for SQLite failures: `applies` gives the detail when the failure is this
// rule's, `text` writes the description from it (nullptr: the number's own description).
struct SqliteRule {
    Detail (*applies)(SqliteFailure& f);
    int32_t number;
    std::string (*text)(const SqliteFailure& f, const std::string& detail) = nullptr;
};

// The first rule that applies is the error: SQLite's result codes first, then its messages.
const SqliteRule kSqliteRules[] = {
    {extendedIn<SQLITE_CONSTRAINT_UNIQUE, SQLITE_CONSTRAINT_PRIMARYKEY>, jet::kDuplicateKey},
    {nullField, jet::kFieldCannotBeNull,
     around<"O campo '",
            "' não pode conter um valor nulo porque a propriedade Necessário deste campo está "
            "definida como Verdadeiro. Insira um valor neste campo.">},
    {codeIn<SQLITE_CONSTRAINT>, jet::kValidationRule},
    {codeIn<SQLITE_BUSY, SQLITE_LOCKED>, jet::kLockedByUser, lockedText},
    {codeIn<SQLITE_READONLY>, jet::kReadOnlyDatabase},
    {codeIn<SQLITE_CORRUPT>, jet::kCannotOpenDatabase, aboutTheFile<jet::kCannotOpenDatabase>},
    {codeIn<SQLITE_NOTADB>, jet::kUnrecognizedFormat, aboutTheFile<jet::kUnrecognizedFormat>},
    {codeIn<SQLITE_FULL>, jet::kDiskFull},
    {diskOrNetwork, jet::kDiskOrNetworkError},
    {refusedByGuard, jet::kReadOnlyDatabase, refusedStatementText},
    {codeIn<SQLITE_AUTH, SQLITE_PERM>, jet::kCannotOpenFile, aboutTheFile<jet::kCannotOpenFile>},
    {codeIn<SQLITE_MISMATCH, SQLITE_TOOBIG, SQLITE_RANGE>, jet::kDataTypeMismatch},
    {reservedName, jet::kReadOnlyDatabase, refusedStatementText},
    {missingTable, jet::kTableNotFound,
     around<"O mecanismo de banco de dados não pôde encontrar a tabela ou consulta de entrada '",
            "'. Verifique se ela existe e se o nome foi digitado corretamente.">},
    // Jet takes an unknown name for a parameter it was not given.
    {named<"no such column: ">, jet::kTooFewParameters},
    {named<"no such function: ">, jet::kUndefinedFunction,
     around<"Função '", "' indefinida na expressão.">},
    {wrongArgumentCount, jet::kSyntaxError,
     around<"Número incorreto de argumentos usado com a função '", "' na expressão de consulta.">},
    {named<"ambiguous column name: ">, jet::kAmbiguousField,
     around<"O campo especificado '",
            "' pode se referir a mais de uma tabela listada na cláusula FROM da instrução SQL.">},
    {messageHas<"values were supplied", "values for">, jet::kValueCountMismatch},
    // DROP COLUMN of a column an index or a view still names.
    {messageHas<"after drop column">, jet::kFieldInIndex},
    {existing<"table">, jet::kTableExists, around<"A tabela '", "' já existe.">},
    {existing<"index">, jet::kIndexExists, around<"A tabela já tem um índice chamado '", "'.">},
    {messageHas<"no transaction is active">, jet::kTransactionNotStarted},
    {syntaxErrorIn<"INSERT">, jet::kInsertSyntax},
    {syntaxErrorIn<"UPDATE">, jet::kUpdateSyntax},
    {syntaxErrorNear, jet::kSyntaxError, nearText},
};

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
    // Recordsets and prepared action queries kept by their callers let their statements go now,
    // and the statements kept for later reads are finalized, so that nothing of this connection
    // keeps a lock on the file and SQLite closes the file at once.
    snapshot_.end(db_);
    for (SqliteRowSource* source : sources_)
        source->release();
    for (ActionStatement* action : actions_)
        action->release();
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
    engine_->raise(jet::kCannotOpenDatabase, jet::describeFile(jet::kCannotOpenDatabase, path_),
                   source);
}

void Connection::raiseRefused(const std::string& what, const char* source) const {
    engine_->raise(jet::kReadOnlyDatabase, refusedText(what), source);
}

void Connection::raiseSqlite(int rc, const std::string& sql, const char* source) const {
    SqliteFailure failure{rc & 0xff,
                          db_ ? sqlite3_extended_errcode(db_) : rc,
                          db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc),
                          sql,
                          path_,
                          refused_};

    // A Jet function refused its argument: "JET#94#Uso inválido de Nulo".
    if (failure.message.rfind("JET#", 0) == 0) {
        size_t mark = failure.message.find('#', 4);
        int32_t number = std::atoi(failure.message.substr(4, mark - 4).c_str());
        engine_->raise(
            number,
            mark == std::string::npos ? jet::describe(number) : failure.message.substr(mark + 1),
            source);
    }
    for (const SqliteRule& rule : kSqliteRules) {
        if (std::optional<std::string> detail = rule.applies(failure)) {
            engine_->raise(rule.number,
                           rule.text ? rule.text(failure, *detail) : jet::describe(rule.number),
                           source);
        }
    }
    engine_->raise(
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
