/*
 * Implements the DAO Database object as a thin front over a shared detail::Connection, which holds
 * the SQLite handle, the row count of the last action and the engine used to raise errors. Most
 * methods first call connection_->db(kSource), which raises when the file is closed, then use the
 * detail catalog helpers for tables, links and stored queries. OpenRecordset routes a source text
 * to a link, a stored query, a table or plain SQL. Errors are raised through the engine with
 * "DAO.Database" as their source.
 */
#include "db/engine/database.h"

#include <sqlite3.h>

#include <algorithm>

#include "db/engine/detail/column_types.h"
#include "db/engine/detail/connection.h"
#include "db/engine/detail/declared_sizes.h"
#include "db/engine/detail/password_verifier.h"
#include "db/engine/detail/statements.h"
#include "db/engine/detail/system_tables.h"
#include "db/engine/error_numbers.h"
#include "db/engine/sql_quoting.h"
#include "platform/text.h"

namespace taliv::dao {
namespace {

constexpr const char* kSource = "DAO.Database";

// A bare table or query name ("tabela_pro", "[Tabela Pro]"), as opposed to SQL text.
std::optional<std::string> bareName(const std::string& source) {
    // Surrounding blanks are ignored, so " [Tabela Pro] " still counts as a name.
    std::string t(trimmed(source));
    // The size test keeps "[]" out of this branch; it then fails the character check below and is
    // read as SQL.
    if (t.size() > 2 && t.front() == '[' && t.back() == ']') {
        std::string inner = t.substr(1, t.size() - 2);
        // "[a]b]" holds a closing bracket inside, so it is not one bracketed name and is treated
        // as SQL text.
        if (inner.find(']') == std::string::npos)
            return inner;
        return std::nullopt;
    }
    if (t.empty())
        return std::nullopt;
    // Letters, digits, underscore and any byte of 0x80 or more (UTF-8 sequences) are allowed;
    // "SELECT * FROM x" fails on the space and goes on as SQL.
    for (char c : t) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
              static_cast<unsigned char>(c) >= 0x80))
            return std::nullopt;
    }
    return t;
}

}  // namespace

Database::Database(std::shared_ptr<detail::Connection> connection)
    : connection_(std::move(connection)) {}

Database::~Database() {
    Close();
}

const std::string& Database::Name() const {
    return connection_->path();
}
bool Database::IsOpen() const {
    return connection_->isOpen();
}
void Database::Close() {
    connection_->close();
}

// A link is looked for before a local table with the same name. Link fields carry type 0 because
// only their names are recorded.
TableDef Database::TableDefs(std::string_view name) const {
    const auto& c = *connection_;
    c.db(kSource);
    if (auto link = detail::findLink(c, name)) {
        std::vector<Field> fields;
        for (const auto& field : link->fieldNames)
            fields.emplace_back(field, 0);
        return TableDef(link->name, link->connect, link->sourceTable, std::move(fields));
    }
    if (auto table = detail::findLocalTable(c, name)) {
        // The table name is bound as a parameter rather than spliced into the text;
        // SQLITE_TRANSIENT makes SQLite copy it.
        const std::string sql = "SELECT name, type FROM pragma_table_info(?1)";
        detail::Statement stmt = detail::prepare(c, sql, kSource);
        sqlite3_bind_text(stmt.get(), 1, table->c_str(), -1, SQLITE_TRANSIENT);
        std::vector<Field> fields;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            std::string fieldName =
                reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
            const auto* declared =
                reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
            // Each field's DAO type comes from its declared type through kindOfDeclaredType and
            // daoTypeOf; the declared type also gives the field's size.
            fields.emplace_back(fieldName,
                                detail::daoTypeOf(detail::kindOfDeclaredType(declared), declared),
                                Variant(), detail::declaredTextSize(declared));
        }
        if (rc != SQLITE_DONE)
            c.raiseSqlite(rc, sql, kSource);
        return TableDef(*table, "", "", std::move(fields));
    }
    // Reached only when the name is neither a link nor a local table.
    c.engine().raise(jet::kItemNotFound, jet::describe(jet::kItemNotFound), kSource);
}

// Local tables and links are merged and sorted by their ASCII upper-case forms, so "beta" sorts
// after "Alpha"; names found in both lists would both appear.
std::vector<std::string> Database::TableDefNames() const {
    connection_->db(kSource);
    std::vector<std::string> names = detail::localTableNames(*connection_);
    for (auto& link : detail::linkNames(*connection_))
        names.push_back(std::move(link));
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return upperAscii(a) < upperAscii(b);
    });
    return names;
}

namespace {
// System table names, local tables, links and stored queries share one namespace: a new link or
// query may not take any of those names.
void refuseExistingName(const detail::Connection& c, const std::string& name) {
    if (detail::isSystemTableName(name) || detail::findLocalTable(c, name) ||
        detail::findLink(c, name) || detail::findQuery(c, name)) {
        c.engine().raise(jet::kObjectAlreadyExists, "O objeto '" + name + "' já existe.", kSource);
    }
}
}  // namespace

void Database::CreateTableLink(const std::string& name, const std::string& connect,
                               const std::string& sourceTableName,
                               const std::vector<std::string>& fieldNames) {
    connection_->db(kSource);
    refuseExistingName(*connection_, name);
    detail::insertLink(*connection_, {name, connect, sourceTableName, fieldNames});
}

void Database::DeleteTableLink(std::string_view name) {
    connection_->db(kSource);
    if (!detail::deleteLink(*connection_, name))
        connection_->engine().raise(jet::kItemNotFound, jet::describe(jet::kItemNotFound), kSource);
}

QueryDef Database::QueryDefs(std::string_view name) const {
    connection_->db(kSource);
    auto query = detail::findQuery(*connection_, name);
    // The dereference of query below depends on raise not returning.
    if (!query) {
        connection_->engine().raise(jet::kItemNotFound, jet::describe(jet::kItemNotFound), kSource);
    }
    return QueryDef(connection_, query->name);
}

std::vector<std::string> Database::QueryDefNames() const {
    connection_->db(kSource);
    return detail::queryNames(*connection_);
}

// Only checks that the file is open; the list is read from the file on each call.
void Database::QueryDefsRefresh() {
    connection_->db(kSource);
}

QueryDef Database::CreateQueryDef(const std::string& name, const std::string& sql) {
    connection_->db(kSource);
    refuseExistingName(*connection_, name);
    detail::insertQuery(*connection_, {name, sql, "", 60, true});
    return QueryDef(connection_, name);
}

void Database::DeleteQueryDef(std::string_view name) {
    connection_->db(kSource);
    if (!detail::deleteQuery(*connection_, name)) {
        connection_->engine().raise(jet::kItemNotFound, jet::describe(jet::kItemNotFound), kSource);
    }
}

std::unique_ptr<Recordset> Database::OpenRecordset(const std::string& source, int32_t type,
                                                   int32_t /*options*/) {
    connection_->db(kSource);
    // A bare name is tried as a link, then as a stored query, then as a table; anything else is
    // run as SQL text.
    if (auto name = bareName(source)) {
        if (auto link = detail::findLink(*connection_, *name)) {
            // Only ODBC links are opened, as a pass-through SELECT of the whole source table; any
            // other link kind raises kOperationNotSupported.
            if (detail::isOdbcConnect(link->connect)) {
                PassThroughRequest request{link->connect, "SELECT * FROM " + link->sourceTable, 60,
                                           true};
                return detail::openPassThrough(connection_, request, type, kSource);
            }
            connection_->engine().raise(jet::kOperationNotSupported,
                                        jet::describe(jet::kOperationNotSupported), kSource);
        }
        if (detail::findQuery(*connection_, *name))
            return QueryDefs(*name).OpenRecordset(type);
        // The table name is quoted with sqlIdentifier, so names with blanks from the bracketed
        // form work.
        return detail::openSelect(connection_, "SELECT * FROM " + sqlIdentifier(*name), type,
                                  kSource);
    }
    return detail::openSelect(connection_, source, type, kSource);
}

ReadHold Database::HoldReads() {
    connection_->db(kSource);
    return ReadHold(connection_);
}

void Database::Execute(const std::string& sql, int32_t /*options*/) {
    // With or without dbFailOnError a failure raises and the statement leaves nothing changed:
    // silently skipping the rows that fail would report a failure as success.
    connection_->recordsAffected = 0;
    // The count is zeroed first so that a failing statement leaves RecordsAffected at 0 instead of
    // the previous statement's count.
    connection_->recordsAffected = detail::executeAction(*connection_, sql, kSource);
}

int32_t Database::RecordsAffected() const {
    return connection_->recordsAffected;
}

std::unique_ptr<ActionStatement> Database::PrepareAction(const std::string& sql) {
    return detail::prepareAction(connection_, sql, kSource);
}

// Transaction statements run through executeAction but do not touch recordsAffected.
void Database::BeginTrans() {
    detail::executeAction(*connection_, "BEGIN", kSource);
}
void Database::CommitTrans() {
    detail::executeAction(*connection_, "COMMIT", kSource);
}
void Database::Rollback() {
    detail::executeAction(*connection_, "ROLLBACK", kSource);
}

void Database::NewPassword(const std::string& oldPassword, const std::string& newPassword) {
    const auto& c = *connection_;
    c.db(kSource);
    if (!c.exclusive()) {
        c.engine().raise(jet::kNeedsExclusiveAccess, jet::describe(jet::kNeedsExclusiveAccess),
                         kSource);
    }
    auto verifier = detail::readVerifier(c);
    // A file with no stored verifier has no password, so any old password is accepted.
    if (verifier && !password::matches(*verifier, oldPassword)) {
        c.engine().raise(jet::kNotValidPassword, jet::describe(jet::kNotValidPassword), kSource);
    }
    // An empty new password passes no verifier, which leaves the file without a password;
    // otherwise a verifier is made from the new one.
    detail::writeVerifier(c, newPassword.empty()
                                 ? std::nullopt
                                 : std::optional<std::string>(password::makeVerifier(newPassword)));
}

}  // namespace taliv::dao
