// A small RAII wrapper over the unixODBC C API: the environment, a connection and a statement,
// each freeing its handle when it goes. Every failed call raises OdbcFailure carrying the
// driver's diagnostic records (SQLSTATE, native error, text) in the order the driver gave them.
// SQL text, connect strings and names go to the driver as UTF-8 (FreeTDS is told so by its
// connect string); text values come back as wide characters and are converted to UTF-8.
// Handles are not thread-safe: one thread uses a connection and its statements at a time.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/engine/pass_through.h"
#include "platform/variant.h"

namespace taliv::dao::odbc {

class OdbcFailure : public std::runtime_error {
  public:
    explicit OdbcFailure(std::vector<DriverDiagnostic> diagnostics);
    const std::vector<DriverDiagnostic>& diagnostics() const { return diagnostics_; }

  private:
    std::vector<DriverDiagnostic> diagnostics_;
};

// The diagnostic records held by a handle after a call.
std::vector<DriverDiagnostic> readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// The driver manager's environment (ODBC 3 behaviour). Shared by the connections made in it.
class OdbcEnvironment {
  public:
    OdbcEnvironment();
    ~OdbcEnvironment();
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;
    SQLHENV handle() const { return env_; }

  private:
    SQLHENV env_ = SQL_NULL_HENV;
};

class OdbcConnection {
  public:
    // Connects with SQLDriverConnect, without prompting. driverConnect may hold a password: it
    // is neither kept nor shown. Raises OdbcFailure when the connection cannot be made.
    OdbcConnection(std::shared_ptr<OdbcEnvironment> environment, const std::string& driverConnect,
                   int loginTimeoutSeconds);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // True when the driver already knows the connection is gone (SQL_ATTR_CONNECTION_DEAD);
    // false when it is alive or the driver cannot tell.
    bool reportsDead() const;
    // Ends the session; later calls fail with SQLSTATE 08003 (connection not open).
    void disconnect();
    SQLHDBC handle() const { return dbc_; }

  private:
    std::shared_ptr<OdbcEnvironment> environment_;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

class OdbcStatement {
  public:
    explicit OdbcStatement(OdbcConnection& connection);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // Seconds; 0 = no limit. A driver that does not support a time-out is left without one.
    void setQueryTimeout(int32_t seconds);
    // Runs the batch (SQLExecDirect); the first result is then current.
    void execute(const std::string& sql);

    // The current result: its columns (0 = a result without rows, such as a row count).
    int16_t columnCount();
    std::vector<std::string> columnNames();
    // Advances to the next row of the current result; false past the last one.
    bool fetch();
    // The values of the current row, typed from the columns' SQL types: whole numbers -> Long,
    // bit -> Boolean, float/real -> Double, decimal/numeric/money with at most 4 decimals ->
    // Currency (others -> Double), date/time -> Date, text -> String (UTF-8), binary -> String.
    // A fixed-length text (CHAR(n), NCHAR(n)) loses the blanks the server pads it with, so that
    // a value reads as the same text it is in the embedded engine.
    std::vector<Variant> row();
    // Rows touched by the current result when it has no columns; -1 when the driver did not say.
    int64_t rowCount();
    // Moves to the next result of the batch; false when there is none.
    bool moreResults();

    // The column names of a table, in the source's order, as SQLColumns reports them (the name
    // matched literally, not as a pattern).
    std::vector<std::string> tableColumns(const std::string& table);

  private:
    enum class ColumnKind { Integer, Boolean, Double, Currency, Date, Text, PaddedText, Binary };
    struct Column {
        std::string name;
        ColumnKind kind = ColumnKind::Text;
    };
    void describeColumns();
    Variant readValue(SQLUSMALLINT number, ColumnKind kind);
    Variant readChunks(SQLUSMALLINT number, SQLSMALLINT cType);
    void check(SQLRETURN rc) const;

    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    std::vector<Column> columns_;
    bool described_ = false;
};

}  // namespace taliv::dao::odbc
