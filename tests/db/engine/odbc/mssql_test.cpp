// The transport against a real SQL Server: runs when TALIV_TEST_MSSQL holds a connect string
// ("ODBC;DRIVER=FreeTDS;SERVER=...;PORT=1433;DATABASE=...;UID=...;PWD=..."), skipped otherwise.
// See docs/sql-server.md. It creates and drops one table of its own in that database.
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "db/engine/odbc/connect_string.h"
#include "db/engine/odbc/odbc_transport.h"

namespace taliv::dao::odbc {
namespace {

using Status = PassThroughReply::Status;

class SqlServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An unset or empty variable skips the whole fixture before any connection is opened.
        const char* connect = std::getenv("TALIV_TEST_MSSQL");
        if (!connect || !*connect)
            GTEST_SKIP() << "TALIV_TEST_MSSQL is not set";
        connect_ = connect;
        pool_ = std::make_shared<OdbcConnectionPool>();
        transport_ = std::make_unique<OdbcTransport>(pool_);
        // The process id in the table name keeps runs sharing one database from colliding.
        table_ = "taliv_odbc_teste_" + std::to_string(getpid());
        // A table left over from an earlier run is dropped in the same batch that creates the new
        // one. The statements are separated by CRLF.
        ASSERT_EQ(run("IF OBJECT_ID('" + table_ + "') IS NOT NULL DROP TABLE " + table_ +
                      "\r\nCREATE TABLE " + table_ +
                      " (codigo int PRIMARY KEY, descricao varchar(40) COLLATE "
                      "Latin1_General_CI_AS, preco money, cadastro datetime)")
                      .status,
                  Status::Ok);
    }
    void TearDown() override {
        // `transport_` is null when SetUp skipped, so there is nothing to drop.
        if (transport_)
            run("IF OBJECT_ID('" + table_ + "') IS NOT NULL DROP TABLE " + table_);
    }

    PassThroughReply run(const std::string& sql, int timeout = 270) {
        return transport_->run({connect_, sql, timeout, true});
    }

    // The batch the layer sends for a command.
    PassThroughReply command(const std::string& sql) {
        // With NOCOUNT on, the only row the batch returns comes from the trailing @@RowCount
        // SELECT, and it holds the number of rows the statement affected.
        return run(" SET LANGUAGE 'English' \r\n SET NOCOUNT ON \r\n" + sql +
                   "\r\n SELECT @@RowCount AS RegistroAfetados ");
    }

    std::string connect_;
    std::string table_;
    std::shared_ptr<OdbcConnectionPool> pool_;
    std::unique_ptr<OdbcTransport> transport_;
};

TEST_F(SqlServerTest, AReadPassesOverTheResultsWithoutRows) {
    // The SET statements produce results without columns. The reply is the first result that has
    // columns, so the second SELECT is ignored.
    PassThroughReply reply =
        run(" SET LANGUAGE 'English' \r\nSET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED\r\n"
            "SELECT 1 AS primeiro\r\nSELECT 2 AS segundo");
    ASSERT_EQ(reply.status, Status::Ok);
    EXPECT_EQ(reply.columns, std::vector<std::string>{"primeiro"});
    ASSERT_EQ(reply.rows.size(), 1u);
    EXPECT_EQ(reply.rows[0][0].toInt32(), 1);
}

TEST_F(SqlServerTest, ACommandCountsItsRowsAndAFailedOneIsACallFailure) {
    PassThroughReply reply =
        command("INSERT INTO " + table_ + " VALUES (1, 'Açúcar', 4.99, '2024-03-15T08:30:00')");
    ASSERT_EQ(reply.status, Status::Ok);
    ASSERT_EQ(reply.rows.size(), 1u);
    EXPECT_EQ(reply.rows[0][0].toInt32(), 1);

    // Key 1 is inserted a second time, so the batch breaks the primary key. The reply is a call
    // failure, even though the trailing SELECT would still have returned a row.
    reply = command("INSERT INTO " + table_ + " VALUES (1, 'Outro', 1, NULL)");
    EXPECT_EQ(reply.status, Status::CallFailed);
    ASSERT_FALSE(reply.diagnostics.empty());
    EXPECT_EQ(reply.diagnostics[0].nativeError, 2627);  // the primary key
}

TEST_F(SqlServerTest, CodePageTextArrivesAsUtf8AndTypesAsTheLayerReadsThem) {
    // The N'' literal is stored in a varchar column with a Latin1 collation, so the text passes
    // through a code page before it comes back as UTF-8.
    ASSERT_EQ(command("INSERT INTO " + table_ +
                      " VALUES (2, N'Café São Paulo', 12.5, '2024-03-15T08:30:00')")
                  .status,
              Status::Ok);
    PassThroughReply reply =
        run("SELECT descricao, preco, cadastro FROM " + table_ + " WHERE codigo = 2");
    ASSERT_EQ(reply.status, Status::Ok);
    ASSERT_EQ(reply.rows.size(), 1u);
    EXPECT_EQ(reply.rows[0][0], Variant("Café São Paulo"));
    // money comes back as Money and datetime as DateTime, not as text or double.
    EXPECT_EQ(reply.rows[0][1], Variant(Money::fromDecimalText("12.5")));
    EXPECT_EQ(reply.rows[0][2], Variant(DateTime::fromParts(2024, 3, 15, 8, 30, 0)));
}

TEST_F(SqlServerTest, TheStatementTimeOutEndsALongBatch) {
    // A 1-second time-out against a 5-second wait must end the batch with the ODBC time-out state
    // HYT00.
    PassThroughReply reply = run("WAITFOR DELAY '00:00:05'", 1);
    EXPECT_EQ(reply.status, Status::CallFailed);
    ASSERT_FALSE(reply.diagnostics.empty());
    EXPECT_EQ(reply.diagnostics[0].sqlState, "HYT00");
    // The same transport still works after the time-out.
    EXPECT_EQ(run("SELECT 1").status, Status::Ok);  // the connection goes on
}

TEST_F(SqlServerTest, TheServersFieldNamesAreReadForALink) {
    auto environment = std::make_shared<OdbcEnvironment>();
    OdbcConnection connection(environment, driverConnectString(connect_, {}), 20);
    OdbcStatement statement(connection);
    // Columns are listed in their declared order with the server's spelling, which is what linking
    // takes field names from.
    EXPECT_EQ(statement.tableColumns(table_),
              (std::vector<std::string>{"codigo", "descricao", "preco", "cadastro"}));
}

}  // namespace
}  // namespace taliv::dao::odbc
