/*
 * Recognises statements that change tables and carries out two forms that SQLite lacks. ALTER
 * TABLE ... ADD or DROP CONSTRAINT is turned into a CREATE UNIQUE INDEX or DROP INDEX statement.
 * ALTER TABLE ... ALTER [COLUMN] is done by rebuilding the table. Statements are tokenised with
 * SqlLexer and matched word by word at fixed positions. The rebuild reads the table's CREATE text
 * and its indexes and triggers, splices the new type into the span found by typeSpanOf, then
 * creates, copies, drops, renames and recreates inside one Savepoint.
 */
#include "db/engine/detail/table_changes.h"

#include <sqlite3.h>

#include <initializer_list>
#include <vector>

#include "db/engine/detail/column_types.h"
#include "db/engine/detail/connection.h"
#include "db/engine/detail/declared_sizes.h"
#include "db/engine/detail/sql_lexer.h"
#include "db/engine/detail/system_table_guard.h"
#include "db/engine/detail/system_tables.h"
#include "db/engine/error_numbers.h"
#include "db/engine/sql_quoting.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

// The rebuilt table lives under this name until the rename. If a table already has this name, the
// rebuild's CREATE fails.
constexpr const char* kRebuilt = "taliv_alter_column_new";

// Returns every token past spaces, in order. Callers index the result by position, so token 0 is
// the statement's first word.
std::vector<SqlToken> wordsOf(std::string_view sql) {
    std::vector<SqlToken> tokens;
    SqlLexer lexer(sql);
    while (std::optional<SqlToken> token = lexer.nextPastSpace())
        tokens.push_back(*token);
    return tokens;
}

// A position past the end is simply false, so callers can test words beyond a short statement
// without checking its size first.
bool isWord(const std::vector<SqlToken>& tokens, size_t i, std::string_view upper) {
    return i < tokens.size() && tokens[i].kind == SqlToken::Kind::Word &&
           upperAscii(tokens[i].text) == upper;
}

// A name as written: a word, "quoted" or [bracketed]; nullopt for any other token.
std::optional<std::string> nameOf(const SqlToken& token) {
    if (token.kind == SqlToken::Kind::Word)
        return std::string(token.text);
    // A quoted or bracketed name must be closed and hold at least its two delimiters. The name is
    // the text between them.
    if (token.kind != SqlToken::Kind::Name || !token.closed || token.text.size() < 2)
        return std::nullopt;
    std::string_view inner = token.text.substr(1, token.text.size() - 2);
    // Bracketed text is taken as is. In quoted text each doubled quote stands for one, so "a""b"
    // gives a"b.
    if (token.text.front() == '[')
        return std::string(inner);
    std::string out;
    for (size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == '"')
            ++i;  // "" stands for one quote
    }
    return out;
}

// The rest of the statement from `token` on, without blanks or ';' at its end.
std::string restFrom(const std::string& sql, const SqlToken& token) {
    // Starting at TEXT in "ALTER TABLE t ALTER c TEXT(20);  ", this gives "TEXT(20)". Several
    // trailing ';' are stripped, along with the blanks between them.
    std::string rest(trimmed(std::string_view(sql).substr(token.begin)));
    while (!rest.empty() && rest.back() == ';')
        rest = std::string(trimmed(std::string_view(rest).substr(0, rest.size() - 1)));
    return rest;
}

// Where a column's type is written in a CREATE TABLE text: [begin, end) and the column's name.
struct TypeSpan {
    size_t begin;
    size_t end;
    // begin is just past the column's name. end is where the type stops. constraintsFollow is true
    // when a constraint word ended the type, rather than ',' or ')'.
    bool constraintsFollow;
    std::string column;
};

// The words that end a column's type and start its constraints.
bool startsConstraint(const SqlToken& token) {
    if (token.kind != SqlToken::Kind::Word)
        return false;
    const std::string upper = upperAscii(token.text);
    for (const char* word : {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT",
                             "COLLATE", "REFERENCES", "GENERATED", "AS"}) {
        if (upper == word)
            return true;
    }
    return false;
}

// Works only at parenthesis depth 1, where the column list lives. After '(' or a depth-1 ',', the
// next token is an item's first word, which is compared with column ignoring case. Nested
// parentheses, as in NUMERIC(10,2), are stepped over. For "CREATE TABLE t (a INT, b VARCHAR(10)
// NOT NULL)" and "b", the span is " VARCHAR(10) " and constraintsFollow is true.
std::optional<TypeSpan> typeSpanOf(const std::string& createSql, const std::string& column) {
    SqlLexer lexer(createSql);
    int depth = 0;
    bool itemStart = false;
    std::optional<TypeSpan> found;
    bool inType = false;
    while (std::optional<SqlToken> token = lexer.nextPastSpace()) {
        if (token->is('(')) {
            if (++depth == 1) {
                itemStart = true;
                continue;
            }
        } else if (token->is(')') || (token->is(',') && depth == 1)) {
            // A depth-1 ',' or ')' ends the matched column's type when no constraint word came
            // first.
            if (depth == 1 && inType) {
                found->end = token->begin;
                return found;
            }
            if (token->is(')'))
                --depth;
            else
                itemStart = true;
            continue;
        }
        // Tokens inside nested parentheses are skipped unless they belong to the matched column's
        // type.
        if (depth != 1 && !inType)
            continue;
        if (itemStart) {
            itemStart = false;
            std::optional<std::string> name = nameOf(*token);
            if (name && equalsIgnoreCase(*name, column)) {
                found = TypeSpan{token->end(), 0, false, *name};
                inType = true;
            }
            continue;
        }
        if (inType && depth == 1 && startsConstraint(*token)) {
            found->end = token->begin;
            found->constraintsFollow = true;
            return found;
        }
    }
    // Returns nullopt when no item starts with the column's name, or when the text ends inside its
    // type.
    return std::nullopt;
}

// One savepoint around the rebuild: taken back unless released.
class Savepoint {
  public:
    // SAVEPOINT raises before open_ is set, so a failed start leaves nothing for the destructor to
    // undo.
    Savepoint(const Connection& connection, const char* source)
        : connection_(connection), source_(source) {
        run("SAVEPOINT taliv_alter_column");
        open_ = true;
    }
    ~Savepoint() {
        // There is nothing to undo after release, on a closed connection, or in autocommit mode,
        // where no transaction is active any more.
        if (!open_ || !connection_.isOpen() || sqlite3_get_autocommit(connection_.db()))
            return;
        // ROLLBACK TO undoes the work but keeps the savepoint, so RELEASE must follow to remove
        // it. Failures are ignored here because this runs while an exception unwinds.
        sqlite3_exec(connection_.db(), "ROLLBACK TO taliv_alter_column", nullptr, nullptr, nullptr);
        sqlite3_exec(connection_.db(), "RELEASE taliv_alter_column", nullptr, nullptr, nullptr);
    }
    void run(const std::string& sql) const {
        if (int rc = sqlite3_exec(connection_.db(source_), sql.c_str(), nullptr, nullptr, nullptr);
            rc != SQLITE_OK) {
            connection_.raiseSqlite(rc, sql, source_);
        }
    }
    void release() {
        run("RELEASE taliv_alter_column");
        open_ = false;
    }

  private:
    const Connection& connection_;
    const char* source_;
    bool open_ = false;
};

}  // namespace

bool changesTables(const std::string& sql) {
    std::vector<SqlToken> tokens = wordsOf(sql);
    // Only the first three words are looked at. "DROP TABLE x" and "CREATE TEMP TABLE x" count,
    // while "CREATE INDEX" and "DROP VIEW" do not.
    if (!(isWord(tokens, 0, "CREATE") || isWord(tokens, 0, "ALTER") || isWord(tokens, 0, "DROP")))
        return false;
    // CREATE [TEMP | TEMPORARY | VIRTUAL] TABLE
    return isWord(tokens, 1, "TABLE") || isWord(tokens, 2, "TABLE");
}

// "ALTER TABLE t ADD CONSTRAINT k PRIMARY KEY (a, b)" becomes "CREATE UNIQUE INDEX k ON t (a, b)",
// and "ALTER TABLE t DROP CONSTRAINT k" becomes "DROP INDEX k". Any other shape gives nullopt.
// Names are copied as written, quotes included.
std::optional<std::string> constraintStatement(const std::string& sql) {
    std::vector<SqlToken> t = wordsOf(sql);
    if (!isWord(t, 0, "ALTER") || !isWord(t, 1, "TABLE") || t.size() < 6 || !nameOf(t[2]) ||
        !isWord(t, 4, "CONSTRAINT") || !nameOf(t[5])) {
        return std::nullopt;
    }
    const std::string table(t[2].text);
    const std::string name(t[5].text);
    // DROP is accepted only when nothing follows the constraint name, that is, with exactly six
    // tokens.
    if (isWord(t, 3, "DROP") && t.size() == 6)
        return "DROP INDEX " + name;
    if (!isWord(t, 3, "ADD"))
        return std::nullopt;
    size_t columns = 0;
    if (isWord(t, 6, "PRIMARY") && isWord(t, 7, "KEY"))
        columns = 8;
    else if (isWord(t, 6, "UNIQUE"))
        columns = 7;
    // The column list must follow at once in parentheses. From its '(' to the end of the
    // statement, everything is copied without trailing ';'.
    if (columns == 0 || columns >= t.size() || !t[columns].is('('))
        return std::nullopt;
    return "CREATE UNIQUE INDEX " + name + " ON " + table + " " + restFrom(sql, t[columns]);
}

bool isAlterColumn(const std::string& sql) {
    std::vector<SqlToken> t = wordsOf(sql);
    return isWord(t, 0, "ALTER") && isWord(t, 1, "TABLE") && isWord(t, 3, "ALTER");
}

// Returns false without touching the file when sql is not ALTER TABLE name ALTER [COLUMN] name
// type. Otherwise it rebuilds the table and returns true, or raises. The new type is all the text
// after the column name, so "ALTER TABLE t ALTER COLUMN c TEXT(50)" gives "TEXT(50)".
bool alterColumn(const Connection& c, const std::string& sql, const char* source) {
    std::vector<SqlToken> t = wordsOf(sql);
    if (!isWord(t, 0, "ALTER") || !isWord(t, 1, "TABLE") || t.size() < 5 || !isWord(t, 3, "ALTER"))
        return false;
    const size_t columnAt = isWord(t, 4, "COLUMN") ? 5 : 4;
    std::optional<std::string> tableName = nameOf(t[2]);
    if (columnAt + 1 >= t.size() || !tableName || !nameOf(t[columnAt]))
        return false;
    const std::string column = *nameOf(t[columnAt]);
    const std::string newType = restFrom(sql, t[columnAt + 1]);

    // The lookup ignores case and refuses system names. From here on the stored spelling is used,
    // and an MSys* table is never rebuilt.
    std::optional<std::string> table = findLocalTable(c, *tableName);
    if (!table) {
        c.engine().raise(jet::kTableNotFound,
                         "O mecanismo de banco de dados não pôde encontrar a tabela ou consulta de "
                         "entrada '" +
                             *tableName +
                             "'. Verifique se ela existe e se o nome foi digitado corretamente.",
                         source);
    }
    EngineStatements own(c);
    std::string createSql;
    std::vector<std::string> companions;  // the table's indexes and triggers
    {
        // Indexes made automatically for UNIQUE or PRIMARY KEY have NULL sql and are left out
        // here. The new CREATE TABLE makes them again.
        Statement stmt = prepare(c,
                                 "SELECT type, sql FROM main.sqlite_schema WHERE tbl_name = ?1 "
                                 "AND sql IS NOT NULL AND type IN ('table', 'index', 'trigger')",
                                 source);
        sqlite3_bind_text(stmt.get(), 1, table->c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            if (columnText(stmt.get(), 0) == "table")
                createSql = columnText(stmt.get(), 1);
            else
                companions.push_back(columnText(stmt.get(), 1));
        }
    }
    std::optional<TypeSpan> span = typeSpanOf(createSql, column);
    if (!span)
        c.engine().raise(jet::kItemNotFound, jet::describe(jet::kItemNotFound), source);

    // A shorter text size refuses the values that would not fit, as a write of them would.
    if (int32_t size = declaredTextSize(newType.c_str()); size > 0) {
        Statement longer =
            prepare(c,
                    "SELECT 1 FROM main." + sqlIdentifier(*table) + " WHERE length(" +
                        sqlIdentifier(span->column) + ") > " + std::to_string(size) + " LIMIT 1",
                    source);
        if (sqlite3_step(longer.get()) == SQLITE_ROW) {
            c.engine().raise(jet::kFieldTooSmall, tooLongText(*table, span->column, size), source);
        }
    }

    // "CREATE TABLE t (a INT, b VARCHAR(10) NOT NULL)" with "TEXT(50)" becomes "CREATE TABLE t (a
    // INT, b TEXT(50) NOT NULL)". The space is added only when constraints follow the type.
    std::string changed = createSql.substr(0, span->begin) + " " + newType +
                          (span->constraintsFollow ? " " : "") + createSql.substr(span->end);
    // Only the text from the first '(' is kept, so the new table gets the same column list under
    // the kRebuilt name.
    const size_t open = changed.find('(', 0);
    Savepoint savepoint(c, source);
    savepoint.run("CREATE TABLE main." + sqlIdentifier(kRebuilt) + " " + changed.substr(open));
    // SELECT * depends on the rebuilt table having the same columns in the same order, which the
    // splice keeps.
    savepoint.run("INSERT INTO main." + sqlIdentifier(kRebuilt) + " SELECT * FROM main." +
                  sqlIdentifier(*table));
    // Dropping the table frees its name for the rename, and its indexes and triggers are dropped
    // with it.
    savepoint.run("DROP TABLE main." + sqlIdentifier(*table));
    // The views that name the table are left as they are: they read the new one.
    savepoint.run("PRAGMA legacy_alter_table = ON");
    // The legacy mode is switched off on both paths, the catch included, so a failed rename does
    // not leave the connection in it.
    try {
        savepoint.run("ALTER TABLE main." + sqlIdentifier(kRebuilt) + " RENAME TO " +
                      sqlIdentifier(*table));
    } catch (...) {
        sqlite3_exec(c.db(), "PRAGMA legacy_alter_table = OFF", nullptr, nullptr, nullptr);
        throw;
    }
    savepoint.run("PRAGMA legacy_alter_table = OFF");
    // The indexes and triggers are recreated only after the rename, because their text names the
    // original table.
    for (const std::string& companion : companions)
        savepoint.run(companion);
    // If any step above raises, release is never reached and the Savepoint's destructor rolls the
    // whole rebuild back.
    savepoint.release();
    return true;
}

}  // namespace taliv::dao::detail
