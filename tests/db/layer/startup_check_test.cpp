// The console's start-up database check on the program-wide instance.
#include "db/layer/startup_check.h"
#include "db/layer/program_layer.h"
#include "layer_fixture.h"
#include "tools/taliv_db/schema.h"

namespace taliv::tests {
namespace {

// The program-wide instance on the test's engine, host and paths.
class StartupCheckTest : public LayerTest {
  protected:
    // Releases the program-wide instance before the base fixture runs its own teardown.
    void TearDown() override {
        layer.release();
        LayerTest::TearDown();
    }
    // Creates a fresh TALIV.MDB with the test password and runs each statement, failing on any
    // error. The database is closed when the local handle goes out of scope.
    void create(std::initializer_list<std::string> statements) {
        dao::Engine::CreateDatabase("TALIV.MDB", kPassword);
        auto database = engine.OpenDatabase("TALIV.MDB", false, false, kConnect);
        for (const auto& sql : statements)
            database->Execute(sql, dao::dbFailOnError);
    }
    void withVersion(const std::string& version) {
        // Builds the configuration table with one row whose MINHA_UN is 1. The version is pasted
        // into the literal as it is, so it must not contain an apostrophe.
        create({"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))",
                "INSERT INTO TABELA_CONFIG VALUES (1, '" + version + "')"});
    }

    ProgramPaths paths;
    // This is declared after paths because it is built from paths. host and engine belong to the
    // base fixture and already exist at this point.
    ProgramLayer layer{host, engine, paths};
};

// The full version "10.04.0002" is accepted, and VersaoBase keeps only "10". Shutdown then drops
// the instance, and the lock file is gone.
TEST_F(StartupCheckTest, Version10IsAccepted) {
    withVersion("10.04.0002");
    checkDatabaseAtStartup(layer, host, kConnect);
    EXPECT_TRUE(host.boxes.empty());
    ASSERT_NE(layer.existing(), nullptr);
    EXPECT_TRUE(layer.instance().BancoDados);
    EXPECT_EQ(layer.instance().VersaoBase, "10");
    closeDatabaseAtShutdown(layer);
    EXPECT_EQ(layer.existing(), nullptr);
    EXPECT_FALSE(std::filesystem::exists("TALIV.LDB"));  // closed
}

// What `taliv-db init` makes is what the console accepts.
TEST_F(StartupCheckTest, DatabaseOfTheToolIsAccepted) {
    // The tool's schema and configuration row are written inside a scope, so the database is
    // closed before the check opens it.
    dao::Engine::CreateDatabase("TALIV.MDB", kPassword);
    {
        auto database = engine.OpenDatabase("TALIV.MDB", false, false, kConnect);
        for (const auto& sql : tools::schemaStatements())
            database->Execute(sql, dao::dbFailOnError);
        database->Execute(tools::configurationRowStatement(), dao::dbFailOnError);
    }
    checkDatabaseAtStartup(layer, host, kConnect);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(layer.instance().VersaoCompletaBase, "10.04.0002");
    EXPECT_EQ(layer.instance().MinhaUN, 1);
}

// No file is created, so the check ends the program with a single critical box under the host's
// title.
TEST_F(StartupCheckTest, MissingFileEndsBeforeOpening) {
    EXPECT_THROW(checkDatabaseAtStartup(layer, host, kConnect), ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "O banco de dados do Taliv não foi encontrado!");
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(host.boxes[0].title, host.title);
}

// Each case starts from a freshly made file. A wrong version, a missing table and a missing column
// all get the same version message, and the instance is released with its lock file removed.
TEST_F(StartupCheckTest, OtherVersionsAreRefusedAndTheInstanceReleased) {
    struct {
        const char* name;
        std::vector<std::string> statements;
    } cases[] = {
        {"9.5",
         {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))",
          "INSERT INTO TABELA_CONFIG VALUES (1, '9.5')"}},
        {"no TABELA_CONFIG", {"CREATE TABLE OUTRA (A INTEGER)"}},
        {"no VERSAO column", {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER)"}},
    };
    for (const auto& c : cases) {
        host.boxes.clear();
        std::filesystem::remove("TALIV.MDB");
        dao::Engine::CreateDatabase("TALIV.MDB", kPassword);
        {
            auto database = engine.OpenDatabase("TALIV.MDB", false, false, kConnect);
            for (const auto& sql : c.statements)
                database->Execute(sql, dao::dbFailOnError);
        }
        EXPECT_THROW(checkDatabaseAtStartup(layer, host, kConnect), ProgramEnded) << c.name;
        ASSERT_EQ(host.boxes.size(), 1u) << c.name;
        EXPECT_EQ(host.boxes[0].text, "O banco de dados do TALIV não está na versão 10!");
        EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
        EXPECT_EQ(layer.existing(), nullptr) << c.name;
        EXPECT_FALSE(std::filesystem::exists("TALIV.LDB")) << c.name;
    }
}

TEST_F(StartupCheckTest, UnopenableFileEndsWithTheLayersMessage) {
    // 2048 bytes of 0x01 cannot be opened as a database. The layer's own repair message is shown,
    // not the version message.
    writeFile("TALIV.MDB", std::string(2048, '\x01'));
    EXPECT_THROW(checkDatabaseAtStartup(layer, host, kConnect), ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("A Base de dados precisa ser reparada. Erro na linha: 310"),
              std::string::npos)
        << host.boxes[0].text;
    EXPECT_EQ(host.boxes[0].text.find("versão 10"), std::string::npos);
}

}  // namespace
}  // namespace taliv::tests
