// The ODBC transport against a real driver: the SQLite ODBC driver as a stand-in server.
#include "db/engine/odbc/odbc_transport.h"

#include <gtest/gtest.h>

#include "db/engine/odbc/connect_string.h"
#include "stand_in.h"
#include "tests/support/manual_clock.h"

namespace taliv::dao::odbc {
namespace {

using tests::ExclusiveLock;
using tests::StandInServer;
using Status = PassThroughReply::Status;

// The real connector, watched: what the driver was given and which connections were made, so a
// test can cut one as a server that goes away would.
struct WatchedConnector {
    // Every connect string the pool hands to the connector, in call order, so a test can check
    // what the driver was given, such as the appended password.
    std::vector<std::string> driverConnects;
    // Non-owning pointers to each connection made. They stay valid only while the pool keeps that
    // connection, so tests use them soon after it is made, for example to disconnect it.
    std::vector<OdbcConnection*> made;
    Connector connector() {
        // The lambda captures this, so the WatchedConnector must outlive every pool given this
        // connector; as a fixture member it does.
        return [this](const std::shared_ptr<OdbcEnvironment>& environment,
                      const std::string& driverConnect, int loginTimeout) {
            driverConnects.push_back(driverConnect);
            auto connection =
                std::make_unique<OdbcConnection>(environment, driverConnect, loginTimeout);
            made.push_back(connection.get());
            return connection;
        };
    }
};

class OdbcTransportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.exec(
            "CREATE TABLE tabela_pro (codigo INTEGER PRIMARY KEY, descricao TEXT, preco REAL, "
            "cadastro DATE, observacao TEXT);"
            "INSERT INTO tabela_pro VALUES (1, 'Açúcar cristal 1kg', 4.99, '2024-03-15', NULL);"
            "INSERT INTO tabela_pro VALUES (2, 'Café São Paulo', 12.5, '2023-12-01', 'pó');");
    }

    // Builds a pool that takes its password from the given text, its time from the manual clock
    // and its connections from the watched connector. Each call to the password lambda bumps
    // passwordRequests, so a test can count how often the pool asks for it.
    std::shared_ptr<OdbcConnectionPool> makePool(std::string password = {}) {
        OdbcPoolOptions options;
        options.password = [this, password] {
            ++passwordRequests;
            return password;
        };
        options.clock = &clock;
        options.connector = watched.connector();
        return std::make_shared<OdbcConnectionPool>(std::move(options));
    }

    // Each request names the server's file through its connect string, with a 270-second statement
    // time-out by default; the fourth field is true in every test.
    PassThroughRequest request(std::string sql, int timeout = 270) {
        return {server.connect(), std::move(sql), timeout, true};
    }

    StandInServer server;
    taliv::tests::ManualClock clock;  // for the idle limit
    WatchedConnector watched;
    int passwordRequests = 0;
};

// Column types come from the driver: INTEGER is read as Long, REAL as Double, the DATE text as a
// date and NULL as null, while accented text must come back as the same UTF-8.
TEST_F(OdbcTransportTest, ReadsRowsWithTheirTypesAndAccents) {
    OdbcTransport transport(makePool());
    PassThroughReply reply = transport.run(request(
        "SELECT codigo, descricao, preco, cadastro, observacao FROM tabela_pro ORDER BY codigo"));
    ASSERT_EQ(reply.status, Status::Ok);
    EXPECT_EQ(reply.columns,
              (std::vector<std::string>{"codigo", "descricao", "preco", "cadastro", "observacao"}));
    ASSERT_EQ(reply.rows.size(), 2u);
    const auto& first = reply.rows[0];
    EXPECT_EQ(first[0].type(), Variant::Type::Long);
    EXPECT_EQ(first[0].toInt32(), 1);
    EXPECT_EQ(first[1], Variant("Açúcar cristal 1kg"));
    EXPECT_EQ(first[2].type(), Variant::Type::Double);
    EXPECT_DOUBLE_EQ(first[2].toDouble(), 4.99);
    EXPECT_EQ(first[3], Variant(DateTime::fromParts(2024, 3, 15)));
    EXPECT_TRUE(first[4].isNull());
    EXPECT_EQ(reply.rows[1][1], Variant("Café São Paulo"));
    EXPECT_EQ(reply.rows[1][4], Variant("pó"));
}

TEST_F(OdbcTransportTest, SendsAccentedSqlAsUtf8) {
    OdbcTransport transport(makePool());
    PassThroughReply reply =
        transport.run(request("SELECT codigo FROM tabela_pro WHERE descricao = 'Café São Paulo'"));
    ASSERT_EQ(reply.status, Status::Ok);
    ASSERT_EQ(reply.rows.size(), 1u);
    EXPECT_EQ(reply.rows[0][0].toInt32(), 2);
}

TEST_F(OdbcTransportTest, ReadsTextsLongerThanOneBufferWhole) {
    // The value must come back equal byte for byte, so a read that stopped after its first buffer
    // would fail here.
    std::string longText;
    for (int i = 0; i < 20000; ++i)
        longText += i % 2 ? "ã" : "b";  // 30000 bytes, 20000 characters
    server.exec("INSERT INTO tabela_pro (codigo, descricao) VALUES (3, '" + longText + "')");
    OdbcTransport transport(makePool());
    PassThroughReply reply =
        transport.run(request("SELECT descricao FROM tabela_pro WHERE codigo = 3"));
    ASSERT_EQ(reply.status, Status::Ok);
    ASSERT_EQ(reply.rows.size(), 1u);
    EXPECT_EQ(reply.rows[0][0], Variant(longText));
}

// A statement without a result set gives no columns and the driver's affected-row count: 2 for the
// UPDATE over both seeded rows, 0 for a DELETE whose key matches nothing.
TEST_F(OdbcTransportTest, ACommandAnswersWithoutColumnsAndCountsItsRows) {
    OdbcTransport transport(makePool());
    PassThroughReply reply = transport.run(request("UPDATE tabela_pro SET preco = preco + 1"));
    ASSERT_EQ(reply.status, Status::Ok);
    EXPECT_TRUE(reply.columns.empty());
    EXPECT_EQ(reply.rowsAffected, 2);
    reply = transport.run(request("DELETE FROM tabela_pro WHERE codigo = 99"));
    ASSERT_EQ(reply.status, Status::Ok);
    EXPECT_EQ(reply.rowsAffected, 0);
}

// Each case checks the native number and message text of the first diagnostic record. The INSERT
// of key 1 clashes with the row SetUp seeded.
TEST_F(OdbcTransportTest, ADriverErrorIsACallFailureWithTheDriversRecords) {
    static const struct {
        const char* sql;
        int32_t native;
        const char* text;
    } cases[] = {
        {"SELECT nada FROM tabela_pro", 1, "no such column: nada"},
        {"SELECT * FROM tabela_inexistente", 1, "no such table"},
        {"INSERT INTO tabela_pro (codigo) VALUES (1)", 19, "UNIQUE constraint failed"},
        // The stand-in runs one statement per batch; SQL Server's batches are T-SQL.
        {"SELECT 1; SELECT 2", -1, "only one SQL statement allowed"},
    };
    OdbcTransport transport(makePool());
    for (const auto& c : cases) {
        PassThroughReply reply = transport.run(request(c.sql));
        EXPECT_EQ(reply.status, Status::CallFailed) << c.sql;
        ASSERT_FALSE(reply.diagnostics.empty()) << c.sql;
        EXPECT_EQ(reply.diagnostics[0].nativeError, c.native) << c.sql;
        EXPECT_NE(reply.diagnostics[0].message.find(c.text), std::string::npos)
            << c.sql << ": " << reply.diagnostics[0].message;
    }
    // A call failure leaves the connection in use.
    EXPECT_EQ(transport.run(request("SELECT 1")).status, Status::Ok);
    // One connection made across four failures and a final success shows that a call failure does
    // not discard the connection.
    EXPECT_EQ(watched.made.size(), 1u);
}

// A connection released by a destroyed transport waits idle in the pool for the next transport,
// but a transport still alive keeps its own, so the opened count goes 1, 1, 2.
TEST_F(OdbcTransportTest, OneConnectionServesEveryReadAndOutlivesItsDatabase) {
    auto pool = makePool();
    {
        OdbcTransport transport(pool);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(transport.run(request("SELECT COUNT(*) FROM tabela_pro")).status, Status::Ok);
    }
    EXPECT_EQ(pool->connectionsOpened(), 1u);
    EXPECT_EQ(pool->idleConnections(), 1u);
    // The database opened again (the local copy after the shared file) takes it over.
    OdbcTransport reopened(pool);
    ASSERT_EQ(reopened.run(request("SELECT 1")).status, Status::Ok);
    EXPECT_EQ(pool->connectionsOpened(), 1u);
    EXPECT_EQ(pool->idleConnections(), 0u);
    // Another database open at the same time has a connection of its own.
    OdbcTransport second(pool);
    ASSERT_EQ(second.run(request("SELECT 1")).status, Status::Ok);
    EXPECT_EQ(pool->connectionsOpened(), 2u);
}

// A connect that fails is reported as ConnectionFailed with the driver's records rather than
// thrown. The third string aims at port 1, where nothing listens.
TEST_F(OdbcTransportTest, AConnectionThatCannotBeMadeIsAConnectionFailure) {
    static const char* connects[] = {
        "ODBC;DRIVER=SQLite3;Database=/nonexistent/folder/servidor.db;NoCreat=1",
        "ODBC;DRIVER=DriverQueNaoExiste;SERVER=ninguem",
        // The real SQL Server driver, with nothing listening on the port.
        "ODBC;DRIVER=FreeTDS;SERVER=127.0.0.1;PORT=1;DATABASE=TALIV;UID=taliv",
    };
    OdbcTransport transport(makePool());
    for (const char* connect : connects) {
        PassThroughReply reply = transport.run({connect, "SELECT 1", 270, true});
        EXPECT_EQ(reply.status, Status::ConnectionFailed) << connect;
        EXPECT_FALSE(reply.diagnostics.empty()) << connect;
    }
    // Only the refused TCP connect is checked with isConnectionLoss: its records must be classed
    // as a lost connection.
    PassThroughReply reply = transport.run({connects[2], "SELECT 1", 270, true});
    ASSERT_FALSE(reply.diagnostics.empty());
    EXPECT_TRUE(isConnectionLoss(reply.diagnostics)) << reply.diagnostics[0].sqlState;
}

TEST_F(OdbcTransportTest, ALostConnectionFailsItsCallAndIsReopenedOnTheNextUse) {
    auto pool = makePool();
    OdbcTransport transport(pool);
    ASSERT_EQ(transport.run(request("SELECT 1")).status, Status::Ok);
    ASSERT_EQ(watched.made.size(), 1u);

    // made[0] is still the pool's live connection here, so cutting it leaves the pool holding a
    // dead handle.
    watched.made[0]->disconnect();  // the server went away under the open connection
    PassThroughReply reply = transport.run(request("SELECT COUNT(*) FROM tabela_pro"));
    EXPECT_EQ(reply.status, Status::ConnectionFailed);
    ASSERT_FALSE(reply.diagnostics.empty());
    // 08003, connection not open, is among the states the ConnectionLoss test classes as lost.
    EXPECT_EQ(reply.diagnostics[0].sqlState, "08003");

    // The next call replaces the dead connection: a second connection is opened, and the query
    // counts both seeded rows.
    reply = transport.run(request("SELECT COUNT(*) FROM tabela_pro"));
    ASSERT_EQ(reply.status, Status::Ok);
    EXPECT_EQ(reply.rows[0][0].toInt32(), 2);
    EXPECT_EQ(pool->connectionsOpened(), 2u);
}

// The pool measures idle time on its clock, so advancing the manual clock ages the connection.
// After 599 s it is reused; after a further 601 s the pool opens a new one before running the
// call.
TEST_F(OdbcTransportTest, AConnectionIdleForTooLongIsReplacedBeforeItsNextUse) {
    auto pool = makePool();
    OdbcTransport transport(pool);
    ASSERT_EQ(transport.run(request("SELECT 1")).status, Status::Ok);
    clock.advance(std::chrono::seconds(599));
    ASSERT_EQ(transport.run(request("SELECT 1")).status, Status::Ok);
    EXPECT_EQ(pool->connectionsOpened(), 1u);
    clock.advance(std::chrono::seconds(601));
    ASSERT_EQ(transport.run(request("SELECT 1")).status, Status::Ok);
    EXPECT_EQ(pool->connectionsOpened(), 2u);
}

TEST_F(OdbcTransportTest, ALockedFileFailsTheCallOnceTheDriverStopsWaiting) {
    // The stand-in ignores SQL_ATTR_QUERY_TIMEOUT; its own busy wait (Timeout=, in ms) ends the
    // call instead. SQL Server's drivers answer the statement time-out with HYT00.
    OdbcTransport transport(makePool());
    // The lock holds for the whole test, so the driver's 100 ms busy wait from server.connect(100)
    // runs out and the call fails with SQLite's busy code.
    ExclusiveLock lock(server.file());
    PassThroughReply reply =
        transport.run({server.connect(100), "SELECT COUNT(*) FROM tabela_pro", 1, true});
    EXPECT_EQ(reply.status, Status::CallFailed);
    ASSERT_FALSE(reply.diagnostics.empty());
    EXPECT_EQ(reply.diagnostics[0].nativeError, 5);  // SQLITE_BUSY
    EXPECT_NE(reply.diagnostics[0].message.find("locked"), std::string::npos);
}

// The request's connect string has no PWD. The pool asks for the password once, when connecting,
// and adds it in braces so the ';' inside stays part of the value. The "ODBC;" prefix is dropped
// before the driver sees the string.
TEST_F(OdbcTransportTest, ThePasswordJoinsOnlyTheDriversConnectString) {
    auto pool = makePool("s3gr;do");
    OdbcTransport transport(pool);
    PassThroughRequest withoutPassword = request("SELECT 1");
    ASSERT_EQ(withoutPassword.connect.find("PWD"), std::string::npos);
    ASSERT_EQ(transport.run(withoutPassword).status, Status::Ok);
    ASSERT_EQ(watched.driverConnects.size(), 1u);
    const std::string& given = watched.driverConnects[0];
    EXPECT_NE(given.find(";PWD={s3gr;do}"), std::string::npos);
    // rfind from position 0 tests only for a prefix.
    EXPECT_EQ(given.rfind("ODBC;", 0), std::string::npos);
    EXPECT_EQ(passwordRequests, 1);
    ASSERT_EQ(transport.run(withoutPassword).status, Status::Ok);
    EXPECT_EQ(passwordRequests, 1);  // asked when connecting only
}

TEST_F(OdbcTransportTest, TheColumnsOfATableAreReadWithTheNameTakenLiterally) {
    // '_' is a wildcard to SQLColumns: tabelaXpro must not lend its columns to tabela_pro.
    server.exec("CREATE TABLE tabelaXpro (intrusa INTEGER)");
    // OdbcStatement is driven here without a pool; driverConnectString turns the stored connect
    // string into the driver's, with no password. The capitalised "TABELA_PRO" still finds the
    // lower-case table, and a missing table gives an empty list.
    auto environment = std::make_shared<OdbcEnvironment>();
    OdbcConnection connection(environment, driverConnectString(server.connect(), {}), 20);
    OdbcStatement statement(connection);
    EXPECT_EQ(statement.tableColumns("TABELA_PRO"),
              (std::vector<std::string>{"codigo", "descricao", "preco", "cadastro", "observacao"}));
    OdbcStatement another(connection);
    EXPECT_TRUE(another.tableColumns("tabela_que_nao_existe").empty());
}

// isConnectionLoss takes a list of records, and each case passes one. The 08 states, HYT01 and
// some native numbers reported under other states count as lost. A query time-out, a constraint
// violation, a deadlock or a notice remain call failures.
TEST(ConnectionLoss, ClassifiesTheDriversRecords) {
    static const struct {
        DriverDiagnostic diagnostic;
        bool lost;
    } cases[] = {
        {{0, "08S01", "Communication link failure"}, true},
        {{0, "08001", "Unable to connect to data source"}, true},
        {{0, "08003", "Connection not open"}, true},
        {{0, "HYT01", "Connection timeout expired"}, true},
        {{10054, "HY000", "Connection reset by peer"}, true},
        {{20017, "01000", "Unexpected EOF from the server"}, true},
        {{20004, "08S01", "Read from the server failed"}, true},
        {{20006, "HY000", "Write to the server failed"}, true},
        {{0, "HY000", "Unknown error"}, false},  // lost only when the connection says it is dead
        {{5703, "01000", "Changed language setting to us_english."}, false},
        {{0, "HYT00", "Query timeout expired"}, false},
        {{2627, "23000", "Violation of PRIMARY KEY constraint"}, false},
        {{1205, "40001", "deadlock victim"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isConnectionLoss({c.diagnostic}), c.lost)
            << c.diagnostic.sqlState << " " << c.diagnostic.nativeError;
}

}  // namespace
}  // namespace taliv::dao::odbc
