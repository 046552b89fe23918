// Linking a front-end file to the stand-in server and back.
#include "db/engine/odbc/front_end_links.h"

#include <gtest/gtest.h>

#include "db/engine/engine.h"
#include "db/engine/odbc/connect_string.h"
#include "db/engine/odbc/install_transport.h"
#include "stand_in.h"

namespace taliv::dao::odbc {
namespace {

// The server's TABELA_CONFIG has an extra SERVIDOR_SO column and MINHA_UN 3, while the local one
// has MINHA_UN 1. Tests can therefore tell whether a read reached the server or the local table.
class FrontEndLinksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.exec(
            "CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT, SERVIDOR_SO INTEGER);"
            "INSERT INTO TABELA_CONFIG VALUES (3, '10.04.0002', 1);"
            "CREATE TABLE tabela_pro (codigo INTEGER, descricao TEXT);"
            "INSERT INTO tabela_pro VALUES (789, 'Feijão');");
        frontEnd = (server.folder() / "TALIV.MDB").string();
        Engine::CreateDatabase(frontEnd, "quintajo");
        installOdbcTransport(engine, [] { return std::string(); });
        database = engine.OpenDatabase(frontEnd, false, false, ";pwd=quintajo");
        database->Execute("CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT)");
        database->Execute("INSERT INTO TABELA_CONFIG VALUES (1, '10.04.0001')");
        database->Execute("CREATE TABLE tabela_pro (codigo INTEGER, descricao TEXT)");
    }

    // Each call opens its own environment and connection, with a time-out of 20 and no password,
    // to list the columns of one server table.
    ServerColumns columnsOnTheServer() {
        return [this](const std::string& table) {
            auto environment = std::make_shared<OdbcEnvironment>();
            OdbcConnection connection(environment, driverConnectString(server.connect(), {}), 20);
            OdbcStatement statement(connection);
            return statement.tableColumns(table);
        };
    }

    tests::StandInServer server;
    std::string frontEnd;
    SystemClock clock;
    Engine engine{clock, "R$ "};
    std::unique_ptr<Database> database;
};

TEST_F(FrontEndLinksTest, LinkedTablesAreSeenAsLinksAndReadFromTheServer) {
    LinkOutcome outcome =
        linkFrontEnd(*database, server.connect() + ";UID=taliv;PWD=segredo", columnsOnTheServer());
    EXPECT_TRUE(outcome.missingOnServer.empty());
    EXPECT_EQ(outcome.linked, (std::vector<std::string>{"TABELA_CONFIG", "tabela_pro"}));

    TableDef config = database->TableDefs("tabela_config");
    EXPECT_TRUE(config.IsLink());
    EXPECT_EQ(config.Connect(), server.connect() + ";UID=taliv");  // the password is not kept
    EXPECT_EQ(config.SourceTableName(), "TABELA_CONFIG");
    // The link takes its fields from the server table, so a column that exists only there can be
    // looked up, ignoring case, under the server's spelling.
    EXPECT_EQ(config.Fields("servidor_so").Name(), "SERVIDOR_SO");  // the server's fields

    auto rows = database->OpenRecordset("TABELA_CONFIG", dbOpenSnapshot);
    ASSERT_FALSE(rows->Eof());
    // 3 is the server's row, so the linked table is read from the server and not from the local
    // copy.
    EXPECT_EQ(rows->Fields("MINHA_UN").Value().toInt32(), 3);
}

TEST_F(FrontEndLinksTest, UnlinkingPutsTheLocalTablesBackWithTheirRows) {
    linkFrontEnd(*database, server.connect(), columnsOnTheServer());
    UnlinkOutcome outcome = unlinkFrontEnd(*database);
    EXPECT_EQ(outcome.restored, (std::vector<std::string>{"TABELA_CONFIG", "tabela_pro"}));
    EXPECT_TRUE(outcome.withoutTable.empty());
    EXPECT_FALSE(database->TableDefs("TABELA_CONFIG").IsLink());
    // After unlinking, only the two original tables are listed, with no extra tables left behind.
    EXPECT_EQ(database->TableDefNames(), (std::vector<std::string>{"TABELA_CONFIG", "tabela_pro"}));
    auto rows = database->OpenRecordset("TABELA_CONFIG", dbOpenSnapshot);
    ASSERT_FALSE(rows->Eof());
    // "10.04.0001" is the local value, so unlinking brings back the front end's own rows rather
    // than copying the server's.
    EXPECT_EQ(rows->Fields("VERSAO").Value(), Variant("10.04.0001"));
}

TEST_F(FrontEndLinksTest, LinkingAgainMovesTheLinksToTheNewServer) {
    linkFrontEnd(*database, server.connect(), columnsOnTheServer());
    // Linking an already-linked front end again replaces each link's Connect with the new one.
    linkFrontEnd(*database, server.connect() + ";UID=outro", columnsOnTheServer());
    EXPECT_EQ(database->TableDefs("tabela_pro").Connect(), server.connect() + ";UID=outro");
    UnlinkOutcome outcome = unlinkFrontEnd(*database);
    // Both local tables can still be restored after relinking, so the second link kept the local
    // copies from the first.
    EXPECT_EQ(outcome.restored.size(), 2u);
}

// TABELA_HABILITA exists only locally, and its absence on the server must leave every table
// unlinked. Linking here is all or nothing.
TEST_F(FrontEndLinksTest, ATableMissingOnTheServerChangesNothing) {
    database->Execute("CREATE TABLE TABELA_HABILITA (ID TEXT, HABILITADO INTEGER)");
    LinkOutcome outcome = linkFrontEnd(*database, server.connect(), columnsOnTheServer());
    EXPECT_EQ(outcome.missingOnServer, std::vector<std::string>{"TABELA_HABILITA"});
    EXPECT_TRUE(outcome.linked.empty());
    for (const auto& name : database->TableDefNames())
        EXPECT_FALSE(database->TableDefs(name).IsLink()) << name;
    // Nothing was added or dropped: the three local tables are all still there.
    EXPECT_EQ(database->TableDefNames().size(), 3u);
}

}  // namespace
}  // namespace taliv::dao::odbc
