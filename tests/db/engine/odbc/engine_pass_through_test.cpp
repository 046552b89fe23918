// Pass-through queries of a front-end file reaching the stand-in server through the engine with
// the ODBC transport installed, as the console runs them: rows come back as a recordset, and a
// failure leaves the driver's records first in Errors, then the engine's own 3146 or 3151.
#include <gtest/gtest.h>

#include "db/engine/engine.h"
#include "db/engine/error_numbers.h"
#include "db/engine/odbc/install_transport.h"
#include "platform/runtime_error.h"
#include "settings/installation_settings.h"
#include "stand_in.h"

namespace taliv::dao {
namespace {

// Seeds the server table, creates and opens a front-end file, and installs the ODBC transport on
// the engine. It keeps the pool so connections can be counted, and stores one pass-through query
// aimed at the server.
class EnginePassThroughTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.exec(
            "CREATE TABLE tabela_pro (codigo INTEGER PRIMARY KEY, descricao TEXT);"
            "INSERT INTO tabela_pro VALUES (7891234, 'Pão de açúcar');");
        frontEnd = (server.folder() / "TALIV.MDB").string();
        Engine::CreateDatabase(frontEnd, "quintajo");
        // The password provider returns an empty string, so whatever the query's connect string
        // holds is left as it is.
        pool = installOdbcTransport(engine, [] { return std::string(); });
        database = engine.OpenDatabase(frontEnd, false, false, ";pwd=quintajo");
        // The SQL given here is only a placeholder, because `read` replaces it before each open.
        // ReturnsRecords makes OpenRecordset expect rows back.
        QueryDef query = database->CreateQueryDef("ConsultaPadraoservidor-tc506m",
                                                  "SELECT VERSAO FROM TABELA_CONFIG");
        query.Connect(server.connect());
        query.ReturnsRecords(true);
    }

    // Sets the stored query's text and time-out and opens it, as the layer does for every read.
    std::unique_ptr<Recordset> read(const std::string& sql) {
        // The query is looked up by name on every call, so a Connect changed through another
        // handle, as the unreachable-server test does, is the one used.
        QueryDef query = database->QueryDefs("ConsultaPadraoservidor-tc506m");
        query.SQL(sql);
        query.ODBCTimeout(270);
        return query.OpenRecordset(dbOpenSnapshot);
    }

    // Returns the RuntimeError number, or 0 when the read succeeds. Any recordset opened is thrown
    // away.
    int32_t failureOf(const std::string& sql) {
        try {
            read(sql);
        } catch (const RuntimeError& failure) {
            return failure.number();
        }
        return 0;
    }

    odbc::tests::StandInServer server;
    std::string frontEnd;
    // The clock must be declared before the engine, because members are built in declaration order
    // and the engine is built with the clock.
    SystemClock clock;
    // "R$ " is the currency symbol FORMAT's CURRENCY mask writes.
    Engine engine{clock, "R$ "};
    std::shared_ptr<odbc::OdbcConnectionPool> pool;
    std::unique_ptr<Database> database;
};

TEST_F(EnginePassThroughTest, ARecordsetComesBackFromTheServer) {
    auto rows = read("SELECT codigo, descricao FROM tabela_pro WHERE codigo = 7891234");
    ASSERT_FALSE(rows->Eof());
    EXPECT_EQ(rows->Fields("CODIGO").Value().toInt64(), 7891234);
    EXPECT_EQ(rows->Fields("descricao").Value(), Variant("Pão de açúcar"));
    rows->MoveNext();
    EXPECT_TRUE(rows->Eof());
    rows->Close();
    read("SELECT COUNT(*) FROM tabela_pro")->Close();
    // Two reads opened only one connection, so the pool reuses a connection once the recordset
    // using it is closed.
    EXPECT_EQ(pool->connectionsOpened(), 1u);
}

TEST_F(EnginePassThroughTest, ADriverFailureIs3146AfterTheDriversRecords) {
    // The server table has no `preco` column. The driver's own record therefore comes first, with
    // its native number, and the engine's call-failed error comes last.
    EXPECT_EQ(failureOf("SELECT preco FROM tabela_pro"), jet::kOdbcCallFailed);
    const ErrorCollection& errors = engine.Errors();
    ASSERT_EQ(errors.Count(), 2);
    EXPECT_EQ(errors[0].Number, 1);  // the driver's native number
    EXPECT_NE(errors[0].Description.find("no such column: preco"), std::string::npos);
    EXPECT_EQ(errors[1].Number, jet::kOdbcCallFailed);
}

TEST_F(EnginePassThroughTest, AServerThatCannotBeReachedIs3151) {
    QueryDef query = database->QueryDefs("ConsultaPadraoservidor-tc506m");
    // NoCreat=1 stops the driver creating the missing file, so the connection itself fails.
    query.Connect("ODBC;DRIVER=SQLite3;Database=" + (server.folder() / "outro.db").string() +
                  ";NoCreat=1");
    EXPECT_EQ(failureOf("SELECT 1"), jet::kOdbcConnectionFailed);
    const ErrorCollection& errors = engine.Errors();
    ASSERT_GE(errors.Count(), 2);
    EXPECT_EQ(errors[errors.Count() - 1].Number, jet::kOdbcConnectionFailed);
    // No error text may contain "Database=", which keeps the connect string out of the messages
    // shown.
    for (const auto& entry : errors.entries())
        EXPECT_EQ(entry.Description.find("Database="), std::string::npos) << entry.Description;
}

}  // namespace
}  // namespace taliv::dao

namespace taliv::dao {
namespace {

// The provider is created with a relative file name while the current folder is the test folder,
// and the folder is then restored. The second save goes to the absolute path, so "segunda" can
// only come back if the provider re-reads the file at each call, in the folder it was created in.
TEST(SqlServerPasswordFromSettings, ReadsTheSettingAtEachConnectionWhateverTheCurrentFolder) {
    odbc::tests::StandInServer folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.folder());
    InstallationSettings settings;
    settings.sqlServerPassword = "primeira";
    saveInstallationSettings(settings, kInstallationSettingsFileName);
    odbc::PasswordProvider password = sqlServerPasswordFromSettings(kInstallationSettingsFileName);
    std::filesystem::current_path(previous);

    EXPECT_EQ(password(), "primeira");
    settings.sqlServerPassword = "segunda";
    saveInstallationSettings(settings, (folder.folder() / kInstallationSettingsFileName).string());
    EXPECT_EQ(password(), "segunda");
}

TEST(SqlServerPasswordFromSettings, AnUnreadableSettingsFileFailsTheConnection) {
    odbc::tests::StandInServer server;
    odbc::OdbcPoolOptions options;
    // A provider that throws stands for a settings file that cannot be read.
    options.password = [] {
        throw RuntimeError(err::kPathFileAccess, "Não foi possível ler servidor-tc506m.ini", "");
        return std::string();
    };
    odbc::OdbcTransport transport(std::make_shared<odbc::OdbcConnectionPool>(options));
    // The transport does not let the RuntimeError escape. It reports ConnectionFailed with a
    // single diagnostic that carries the provider's message.
    PassThroughReply reply = transport.run({server.connect(), "SELECT 1", 270, true});
    EXPECT_EQ(reply.status, PassThroughReply::Status::ConnectionFailed);
    ASSERT_EQ(reply.diagnostics.size(), 1u);
    EXPECT_NE(reply.diagnostics[0].message.find("servidor-tc506m.ini"), std::string::npos);
}

}  // namespace
}  // namespace taliv::dao
