/*
 * Wraps unixODBC handles so that each handle is freed by its owner's destructor, and turns every
 * failed call into an OdbcFailure that holds the handle's diagnostic records. An OdbcConnection
 * keeps a shared_ptr to its OdbcEnvironment, so the environment lives as long as any connection
 * made in it. An OdbcStatement copies only the raw connection handle, so its connection must stay
 * alive while the statement is used. A statement is driven in this order: execute, then
 * columnCount or fetch and row for each result, then moreResults. The column description is read
 * lazily, once per result, and reset whenever a new result becomes current.
 */
#include "db/engine/odbc/odbc_handles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "db/engine/odbc/utf16.h"
#include "platform/runtime_error.h"

namespace taliv::dao::odbc {
namespace {

// readChunks copies the driver's wide bytes straight into a std::u16string, which works only
// because SQLWCHAR is two bytes.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

// Supplies OdbcFailure's what() text: the first record's message, or a generic text when there are
// no records.
std::string firstMessage(const std::vector<DriverDiagnostic>& diagnostics) {
    return diagnostics.empty() ? std::string("ODBC call failed") : diagnostics.front().message;
}

// A failure the driver left no record for (an invalid handle, a driver that says nothing).
OdbcFailure failureOf(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc) {
    auto diagnostics = readDiagnostics(handleType, handle);
    // Without this record the failure would carry only the generic text; for example, a return
    // code of -1 gives "ODBC call failed (return code -1)".
    if (diagnostics.empty())
        diagnostics.push_back(
            {0, "HY000", "ODBC call failed (return code " + std::to_string(rc) + ")"});
    return OdbcFailure(std::move(diagnostics));
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    // Sizes are compared first, so std::equal never reads past b. The cast stops bytes above 127
    // from reaching toupper as negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

OdbcFailure::OdbcFailure(std::vector<DriverDiagnostic> diagnostics)
    : std::runtime_error(firstMessage(diagnostics)), diagnostics_(std::move(diagnostics)) {}

// Reads records 1, 2, … until SQLGetDiagRec stops succeeding, normally with SQL_NO_DATA past the
// last record. A null handle gives an empty list.
std::vector<DriverDiagnostic> readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<DriverDiagnostic> diagnostics;
    if (handle == SQL_NULL_HANDLE)
        return diagnostics;
    for (SQLSMALLINT record = 1;; ++record) {
        // Five SQLSTATE characters plus the terminator.
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLCHAR> message(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, message.data(),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
        // A message longer than the buffer comes back truncated, with its full length in length.
        // The same record is then read again into length + 1 bytes; a 1500-byte text, for example,
        // is reread with 1501.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(static_cast<size_t>(length) + 1);
            rc = SQLGetDiagRec(handleType, handle, record, state, &native, message.data(),
                               static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        // A negative length counts as 0, and a length past the buffer is cut to the buffer less
        // its terminator.
        size_t size = std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)),
                                       message.size() - 1);
        diagnostics.push_back({static_cast<int32_t>(native), reinterpret_cast<const char*>(state),
                               std::string(reinterpret_cast<const char*>(message.data()), size)});
    }
    return diagnostics;
}

OdbcEnvironment::OdbcEnvironment() {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
        throw OdbcFailure({{0, "HY001", "ODBC: the driver manager could not be started"}});
    SQLRETURN rc =
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // A constructor that throws runs no destructor, so the handle is freed here before the failure
    // leaves.
    if (!SQL_SUCCEEDED(rc)) {
        auto failure = failureOf(SQL_HANDLE_ENV, env_, rc);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        throw failure;
    }
}

OdbcEnvironment::~OdbcEnvironment() {
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

OdbcConnection::OdbcConnection(std::shared_ptr<OdbcEnvironment> environment,
                               const std::string& driverConnect, int loginTimeoutSeconds)
    : environment_(std::move(environment)) {
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, environment_->handle(), &dbc_);
    // The connection handle does not exist yet, so the failure's records come from the environment
    // handle.
    if (!SQL_SUCCEEDED(rc))
        throw failureOf(SQL_HANDLE_ENV, environment_->handle(), rc);
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    // The connect string is copied into a terminated SQLCHAR buffer for SQLDriverConnect.
    std::vector<SQLCHAR> text(driverConnect.begin(), driverConnect.end());
    text.push_back('\0');
    rc = SQLDriverConnect(dbc_, nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr,
                          SQL_DRIVER_NOPROMPT);
    std::fill(text.begin(), text.end(), 0);  // the copy held the password
    // The destructor will not run, so the handle is freed here; connected_ stays false.
    if (!SQL_SUCCEEDED(rc)) {
        auto failure = failureOf(SQL_HANDLE_DBC, dbc_, rc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        throw failure;
    }
    // Set only after a successful connect, so disconnect calls SQLDisconnect only for a session
    // that was opened.
    connected_ = true;
}

OdbcConnection::~OdbcConnection() {
    // The session is ended before its handle is freed.
    disconnect();
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

bool OdbcConnection::reportsDead() const {
    SQLUINTEGER dead = SQL_CD_FALSE;
    SQLRETURN rc = SQLGetConnectAttr(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    // A failed attribute read counts as alive, so a driver without this attribute never reports a
    // connection as dead.
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

void OdbcConnection::disconnect() {
    // The flag makes a second call do nothing.
    if (connected_)
        SQLDisconnect(dbc_);
    connected_ = false;
}

// The connection handle is kept for tableColumns, which asks the connection for its search-pattern
// escape.
OdbcStatement::OdbcStatement(OdbcConnection& connection) : dbc_(connection.handle()) {
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_);
    if (!SQL_SUCCEEDED(rc))
        throw failureOf(SQL_HANDLE_DBC, dbc_, rc);
}

OdbcStatement::~OdbcStatement() {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

void OdbcStatement::check(SQLRETURN rc) const {
    if (!SQL_SUCCEEDED(rc))
        throw failureOf(SQL_HANDLE_STMT, stmt_, rc);
}

void OdbcStatement::setQueryTimeout(int32_t seconds) {
    // A driver without time-outs refuses the attribute (HYC00); the batch then runs without one.
    SQLSetStmtAttr(stmt_, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(seconds, 0))), 0);
}

void OdbcStatement::execute(const std::string& sql) {
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back('\0');
    // The length is passed explicitly, even though the buffer is also terminated.
    SQLRETURN rc = SQLExecDirect(stmt_, text.data(), static_cast<SQLINTEGER>(sql.size()));
    // SQL_NO_DATA: a searched UPDATE or DELETE that touched nothing; not a failure.
    if (rc != SQL_NO_DATA)
        check(rc);
    // The new first result gets its columns described afresh on the next columnCount, columnNames
    // or row.
    described_ = false;
}

int16_t OdbcStatement::columnCount() {
    describeColumns();
    return static_cast<int16_t>(columns_.size());
}

std::vector<std::string> OdbcStatement::columnNames() {
    describeColumns();
    std::vector<std::string> names;
    for (const auto& column : columns_)
        names.push_back(column.name);
    return names;
}

// Reads each column's name and SQL type once per result and maps the type to the way readValue
// fetches it. Names longer than 511 bytes are cut.
void OdbcStatement::describeColumns() {
    if (described_)
        return;
    columns_.clear();
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(stmt_, &count));
    for (SQLUSMALLINT number = 1; number <= count; ++number) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeCol(stmt_, number, name, sizeof name, &nameLength, &sqlType, &size,
                             &decimals, &nullable));
        Column column;
        column.name.assign(reinterpret_cast<const char*>(name),
                           std::min<size_t>(std::max<SQLSMALLINT>(nameLength, 0), sizeof name - 1));
        switch (sqlType) {
            case SQL_BIT:
                column.kind = ColumnKind::Boolean;
                break;
            case SQL_TINYINT:
            case SQL_SMALLINT:
            case SQL_INTEGER:
            case SQL_BIGINT:
                column.kind = ColumnKind::Integer;
                break;
            case SQL_REAL:
            case SQL_FLOAT:
            case SQL_DOUBLE:
                column.kind = ColumnKind::Double;
                break;
            case SQL_DECIMAL:
            case SQL_NUMERIC:
                // For example, NUMERIC(10,0) becomes Integer, NUMERIC(19,0) and DECIMAL(10,2)
                // become Currency, and NUMERIC(10,6) becomes Double.
                column.kind = decimals == 0 && size <= 18 ? ColumnKind::Integer
                              : decimals <= 4             ? ColumnKind::Currency
                                                          : ColumnKind::Double;
                break;
            case SQL_DATETIME:
            case SQL_TIMESTAMP:
            case SQL_TYPE_DATE:
            case SQL_TYPE_TIMESTAMP:
                column.kind = ColumnKind::Date;
                break;
            // Fixed-length text is read as wide text, and readValue then strips its trailing
            // blanks.
            case SQL_CHAR:
            case SQL_WCHAR:
                column.kind = ColumnKind::PaddedText;
                break;
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY:
                column.kind = ColumnKind::Binary;
                break;
            // Any other type, VARCHAR and NVARCHAR among them, is read as wide text and left
            // unchanged.
            default:
                column.kind = ColumnKind::Text;
                break;
        }
        columns_.push_back(std::move(column));
    }
    described_ = true;
}

bool OdbcStatement::fetch() {
    SQLRETURN rc = SQLFetch(stmt_);
    // SQL_NO_DATA means the current result has no more rows; any other failure throws.
    if (rc == SQL_NO_DATA)
        return false;
    check(rc);
    return true;
}

std::vector<Variant> OdbcStatement::row() {
    describeColumns();
    std::vector<Variant> values;
    values.reserve(columns_.size());
    // Columns are read from 1 to n in ascending order, the only order some drivers accept for
    // SQLGetData.
    for (size_t i = 0; i < columns_.size(); ++i)
        values.push_back(readValue(static_cast<SQLUSMALLINT>(i + 1), columns_[i].kind));
    return values;
}

Variant OdbcStatement::readValue(SQLUSMALLINT number, ColumnKind kind) {
    // Each fixed-size kind reads into a native C type and turns SQL_NULL_DATA into a null Variant.
    SQLLEN indicator = 0;
    switch (kind) {
        case ColumnKind::Integer: {
            int64_t value = 0;
            check(SQLGetData(stmt_, number, SQL_C_SBIGINT, &value, sizeof value, &indicator));
            return indicator == SQL_NULL_DATA ? Variant::null() : Variant(value);
        }
        case ColumnKind::Boolean: {
            SQLINTEGER value = 0;
            check(SQLGetData(stmt_, number, SQL_C_SLONG, &value, sizeof value, &indicator));
            return indicator == SQL_NULL_DATA ? Variant::null() : Variant(value != 0);
        }
        case ColumnKind::Double: {
            double value = 0;
            check(SQLGetData(stmt_, number, SQL_C_DOUBLE, &value, sizeof value, &indicator));
            return indicator == SQL_NULL_DATA ? Variant::null() : Variant(value);
        }
        case ColumnKind::Currency: {
            // The value is fetched as decimal text and parsed as Money; if parsing throws, the
            // same text becomes a Double.
            Variant text = readChunks(number, SQL_C_CHAR);
            if (text.isNull())
                return text;
            try {
                return Variant(Money::fromDecimalText(*text.asString()));
            } catch (const RuntimeError&) {
                return Variant(text.toDouble());  // beyond the range of Currency
            }
        }
        case ColumnKind::Date: {
            SQL_TIMESTAMP_STRUCT value{};
            check(
                SQLGetData(stmt_, number, SQL_C_TYPE_TIMESTAMP, &value, sizeof value, &indicator));
            if (indicator == SQL_NULL_DATA)
                return Variant::null();
            // The fraction member is not passed on, so sub-second parts are dropped.
            return Variant(DateTime::fromParts(value.year, value.month, value.day, value.hour,
                                               value.minute, value.second));
        }
        case ColumnKind::Binary:
            return readChunks(number, SQL_C_BINARY);
        case ColumnKind::PaddedText: {
            Variant text = readChunks(number, SQL_C_WCHAR);
            if (text.isNull())
                return text;
            std::string value = *text.asString();
            // "ab  " keeps "ab". An all-blank value gives npos + 1, which is 0, so the whole text
            // is erased and the result is empty.
            value.erase(value.find_last_not_of(' ') + 1);
            return Variant(std::move(value));
        }
        case ColumnKind::Text:
            break;
    }
    return readChunks(number, SQL_C_WCHAR);
}

// Reads a value of any length in pieces: a piece that does not fit comes back with 01004 and
// the rest follows on the next call.
Variant OdbcStatement::readChunks(SQLUSMALLINT number, SQLSMALLINT cType) {
    // Wide text counts in two-byte units. Character and wide data leave room for a terminator the
    // driver writes; binary data has none.
    const size_t unit = cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 1;
    const size_t terminator = cType == SQL_C_BINARY ? 0 : unit;
    std::vector<char> buffer(16384);
    // Room is 16382 bytes for wide text, 16383 for character data and 16384 for binary.
    const size_t room = buffer.size() - terminator;
    std::string bytes;
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(stmt_, number, cType, buffer.data(),
                                  static_cast<SQLLEN>(buffer.size()), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        check(rc);
        if (indicator == SQL_NULL_DATA)
            return Variant::null();
        // Tracing a 40000-byte wide value: the first two calls report more than room, so 16382
        // bytes are taken each time; the third call reports 7236 with SQL_SUCCESS and ends the
        // loop, for 40000 bytes in all.
        size_t got = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > room
                         ? room
                         : static_cast<size_t>(indicator);
        // Trimming to whole units keeps a wide character from being split across two pieces.
        got -= got % unit;
        bytes.append(buffer.data(), got);
        // SQL_SUCCESS marks the last piece. A piece shorter than room also means nothing is left.
        if (rc == SQL_SUCCESS || got < room)
            break;
    }
    // Character and binary data come back as the raw bytes.
    if (cType != SQL_C_WCHAR)
        return Variant(std::move(bytes));
    // An odd trailing byte is dropped by the division.
    std::u16string wide(bytes.size() / sizeof(char16_t), u'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(char16_t));
    return Variant(utf8FromUtf16(wide));
}

int64_t OdbcStatement::rowCount() {
    SQLLEN count = -1;
    check(SQLRowCount(stmt_, &count));
    // The driver's count is returned as it is; -1 remains when the driver does not set it.
    return count;
}

bool OdbcStatement::moreResults() {
    SQLRETURN rc = SQLMoreResults(stmt_);
    if (rc == SQL_NO_DATA)
        return false;
    check(rc);
    // The next result is described afresh when it is first used.
    described_ = false;
    return true;
}

std::vector<std::string> OdbcStatement::tableColumns(const std::string& table) {
    // The table name is a search pattern to SQLColumns: escape its '_' and '%'.
    SQLCHAR escape[8] = {};
    SQLSMALLINT escapeLength = 0;
    // When the driver gives no escape, the name is passed unescaped, and the exact-name check
    // below filters the rows instead.
    SQLGetInfo(dbc_, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &escapeLength);
    std::string escapeText(reinterpret_cast<const char*>(escape));
    std::string pattern;
    // With escape "\", for example, "Order_Items" becomes "Order\_Items".
    for (char c : table) {
        if (!escapeText.empty() && (c == '_' || c == '%'))
            pattern += escapeText;
        pattern += c;
    }
    std::vector<SQLCHAR> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    check(SQLColumns(stmt_, nullptr, 0, nullptr, 0, text.data(), SQL_NTS, nullptr, 0));
    described_ = false;
    // Columns 2 to 4: TABLE_SCHEM, TABLE_NAME, COLUMN_NAME. A name found in several schemas
    // keeps the first schema's columns.
    std::vector<std::string> names;
    std::optional<std::string> schema;
    while (fetch()) {
        auto values = row();
        std::string rowSchema = values[1].textOrEmpty();
        // Rows for other tables that matched the pattern, such as "OrderXItems" for an unescaped
        // "Order_Items", are skipped; the name is compared without regard to case.
        if (!equalsIgnoreCase(values[2].textOrEmpty(), table))
            continue;
        // The schema of the first matching row is fixed, and rows from later schemas are ignored.
        if (!schema)
            schema = rowSchema;
        if (rowSchema == *schema)
            names.push_back(values[3].textOrEmpty());
    }
    return names;
}

}  // namespace taliv::dao::odbc
