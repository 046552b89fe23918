// The ODBC transport through the real FreeTDS driver, facing the scripted TDS server: what a SQL
// Server sends back (padded CHAR, NVARCHAR, notices before the results, errors, time-outs) and
// every way FreeTDS reports a server that closed, reset or stopped answering.
#include <gtest/gtest.h>

#include "db/engine/odbc/odbc_transport.h"
#include "tests/support/tds_server/scripted_tds_server.h"

namespace taliv::dao::odbc {
namespace {

namespace tds = taliv::tests::tds;
using Status = PassThroughReply::Status;
using tds::ColumnType;

// Two rows of an INT and a CHAR(12) column, used as the ordinary reply to SELECT batches in most
// tests.
const tds::ResultSet kProducts{{{"codigo", ColumnType::Int}, {"descricao", ColumnType::Char, 12}},
                               {{1, std::string("Café")}, {2, std::string("Pão")}}};

class TdsTransportTest : public ::testing::Test {
  protected:
    // The password supplier always returns the same text, which the login test expects the server
    // to receive. No clock or connector is set, so the pool uses its own.
    std::shared_ptr<OdbcConnectionPool> makePool() {
        OdbcPoolOptions options;
        options.password = [] { return std::string("s3nh@"); };
        return std::make_shared<OdbcConnectionPool>(std::move(options));
    }
    PassThroughRequest request(std::string sql, int timeout = 270) {
        return {server.connect(), std::move(sql), timeout, true};
    }

    tds::ScriptedTdsServer server;
};

// The second row holds one null per column type. The reply is built with languageSet(), as for a
// batch that begins with SET LANGUAGE, and the call must still succeed.
TEST_F(TdsTransportTest, ReadsWhatTheServerSendsWithTypesPaddingAndAccents) {
    server.answer("FROM tabela_pro",
                  tds::languageSet().rows(
                      {{{"codigo", ColumnType::Int},
                        {"descricao", ColumnType::Char, 10},
                        {"marca", ColumnType::VarChar, 20},
                        {"nome", ColumnType::NVarChar, 30},
                        {"preco", ColumnType::Float},
                        {"cadastro", ColumnType::DateTime}},
                       {{7, std::string("Café"), std::string("Pão"), std::string("Açúcar €"), 4.99,
                         tds::DateTimeValue{2024, 12, 25, 13, 45, 0}},
                        {{}, {}, {}, {}, {}, {}}}}));
    OdbcTransport transport(makePool());
    const std::string sql =
        " SET LANGUAGE 'English' \r\nSELECT * FROM tabela_pro WHERE descricao = 'Café'";
    PassThroughReply reply = transport.run(request(sql));
    ASSERT_EQ(reply.status, Status::Ok) << reply.diagnostics.front().message;
    // The batch reaches the server exactly as written, leading space and CRLF included.
    EXPECT_EQ(server.batches(), std::vector<std::string>{sql});  // byte for byte, accents too
    EXPECT_EQ(reply.columns, (std::vector<std::string>{"codigo", "descricao", "marca", "nome",
                                                       "preco", "cadastro"}));
    ASSERT_EQ(reply.rows.size(), 2u);
    const auto& row = reply.rows[0];
    EXPECT_EQ(row[0].type(), Variant::Type::Long);
    EXPECT_EQ(row[0].toInt32(), 7);
    EXPECT_EQ(row[1].textOrEmpty(), "Café");  // CHAR(10): the server's padding is not data
    EXPECT_EQ(row[2].textOrEmpty(), "Pão");
    EXPECT_EQ(row[3].textOrEmpty(), "Açúcar €");
    EXPECT_EQ(row[4].type(), Variant::Type::Double);
    EXPECT_DOUBLE_EQ(row[4].toDouble(), 4.99);
    EXPECT_EQ(row[5].type(), Variant::Type::Date);
    // The date is compared through its text, as Variant formats the same parts.
    EXPECT_EQ(row[5].textOrEmpty(),
              Variant(DateTime::fromParts(2024, 12, 25, 13, 45, 0)).textOrEmpty());
    for (const Variant& value : reply.rows[1])
        EXPECT_TRUE(value.isNull());
}

// Two calls and one login show that the pool kept the connection. The user and database come from
// server.connect(), and the password from the pool's supplier.
TEST_F(TdsTransportTest, LogsInOnceWithThePasswordOfTheSettings) {
    server.answer("SELECT", tds::Reply{}.rows(kProducts));
    OdbcTransport transport(makePool());
    EXPECT_EQ(transport.run(request("SELECT 1")).status, Status::Ok);
    EXPECT_EQ(transport.run(request("SELECT 2")).status, Status::Ok);
    const auto logins = server.logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].user, "taliv");
    EXPECT_EQ(logins[0].password, "s3nh@");
    EXPECT_EQ(logins[0].database, "TALIV");
    EXPECT_EQ(logins[0].tdsVersion, 0x74000004u);
}

// The server sends its notice and the error together. The error must be first in diagnostics, so a
// caller reading diagnostics[0] sees 2627 and state 23000, not the notice 5703.
TEST_F(TdsTransportTest, AServerErrorFailsTheCallWithTheErrorBeforeTheNotices) {
    server.answerOnce("INSERT", tds::languageSet().error(
                                    2627, "Violation of PRIMARY KEY constraint 'PK_pro'.", 14));
    // answerOnce serves only the one INSERT; the later SELECT gets the lasting answer.
    server.answer("SELECT", tds::Reply{}.rows(kProducts));
    OdbcTransport transport(makePool());
    PassThroughReply reply =
        transport.run(request(" SET LANGUAGE 'English' \r\nINSERT INTO tabela_pro VALUES (1)"));
    ASSERT_EQ(reply.status, Status::CallFailed);
    ASSERT_EQ(reply.diagnostics.size(), 2u);
    EXPECT_EQ(reply.diagnostics[0].nativeError, 2627);
    EXPECT_EQ(reply.diagnostics[0].sqlState, "23000");
    EXPECT_EQ(reply.diagnostics[1].nativeError, 5703);

    // The connection is alive and serves the next call.
    EXPECT_EQ(transport.run(request("SELECT 1")).status, Status::Ok);
    EXPECT_EQ(server.logins().size(), 1u);
}

// The server stalls, so after the 1-second time-out the driver reports HYT00 and sends one
// attention to cancel the batch. The connection survives, and the next SELECT needs no second
// login.
TEST_F(TdsTransportTest, AStatementTimeOutIsACallFailureAndTheConnectionStays) {
    server.answerOnce("WAITFOR", tds::languageSet().cut(tds::Cut::Stall));
    server.answer("SELECT", tds::Reply{}.rows(kProducts));
    OdbcTransport transport(makePool());
    PassThroughReply reply = transport.run(
        request(" SET LANGUAGE 'English' \r\nWAITFOR DELAY '00:10:00'", /*timeout=*/1));
    ASSERT_EQ(reply.status, Status::CallFailed);
    ASSERT_FALSE(reply.diagnostics.empty());
    EXPECT_EQ(reply.diagnostics[0].sqlState, "HYT00");
    EXPECT_EQ(reply.diagnostics[0].nativeError, 0);
    EXPECT_EQ(reply.diagnostics.back().nativeError, 5703);  // the notice comes last
    EXPECT_EQ(server.attentions(), 1);                      // the driver cancelled the batch

    EXPECT_EQ(transport.run(request("SELECT 1")).status, Status::Ok);
    EXPECT_EQ(server.logins().size(), 1u);
}

// However the server goes away, the call fails as a lost connection, and the next call logs in
// again.
TEST_F(TdsTransportTest, EveryWayTheServerGoesAwayIsALostConnection) {
    static const struct {
        const char* name;
        tds::Reply reply;
    } cases[] = {
        {"closed mid-result", tds::languageSet().rows(kProducts).cut(tds::Cut::Close)},
        {"closed before the first result", tds::languageSet().cut(tds::Cut::Close)},
        {"reset mid-result", tds::languageSet().rows(kProducts).cut(tds::Cut::Reset)},
        {"reset before the first result", tds::languageSet().cut(tds::Cut::Reset)},
        {"silent mid-result", tds::languageSet().rows(kProducts).cut(tds::Cut::Silent)},
    };
    server.answer("SELECT", tds::Reply{}.rows(kProducts));
    OdbcTransport transport(makePool());
    // Each case starts with a good SELECT, which must log in anew after the previous case lost its
    // connection, so the expected login count rises by one per case.
    size_t logins = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(transport.run(request("SELECT 0")).status, Status::Ok) << c.name;
        EXPECT_EQ(server.logins().size(), ++logins) << c.name;
        // The failing reply is set for one use only, so the next "SELECT 0" gets the ordinary
        // answer.
        server.answerOnce("tabela_pro", c.reply);
        PassThroughReply reply = transport.run(
            request(" SET LANGUAGE 'English' \r\nSELECT * FROM tabela_pro", /*timeout=*/1));
        // Every case, including the server falling silent mid-result, must end as
        // ConnectionFailed, not as the time-out call failure of the WAITFOR test.
        EXPECT_EQ(reply.status, Status::ConnectionFailed) << c.name;
        ASSERT_FALSE(reply.diagnostics.empty()) << c.name;
        EXPECT_NE(reply.diagnostics[0].nativeError, 5703) << c.name;  // never a notice first
    }
    EXPECT_EQ(transport.run(request("SELECT 0")).status, Status::Ok);
    EXPECT_EQ(server.logins().size(), logins + 1);
}

// The server closes its sockets between calls. The first call on the dead connection fails as lost
// and the next logs in again, which makes two logins.
TEST_F(TdsTransportTest, AConnectionTheServerDroppedWhileIdleIsALostConnection) {
    server.answer("SELECT", tds::Reply{}.rows(kProducts));
    OdbcTransport transport(makePool());
    ASSERT_EQ(transport.run(request("SELECT 1")).status, Status::Ok);
    server.closeConnections();
    EXPECT_EQ(transport.run(request("SELECT 2")).status, Status::ConnectionFailed);
    EXPECT_EQ(transport.run(request("SELECT 3")).status, Status::Ok);
    EXPECT_EQ(server.logins().size(), 2u);
}

}  // namespace
}  // namespace taliv::dao::odbc
