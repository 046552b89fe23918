// taliv-db link / unlink as the installer runs them: the built tool, in a temporary data folder,
// against the stand-in server.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "db/engine/engine.h"
#include "settings/installation_settings.h"
#include "tests/db/engine/odbc/stand_in.h"
#include "tests/support/child_process.h"

namespace taliv::dao::odbc {
namespace {

using ToolRun = taliv::tests::ProgramRun;

// Both the server and a password-protected front end get tables named TABELA_CONFIG and
// tabela_pro. The tests then run link or unlink and check, through a fresh engine, whether the
// front end's tables became links.
class LinkToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.exec(
            "CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT);"
            "CREATE TABLE tabela_pro (codigo INTEGER, descricao TEXT);");
        // The tool runs in this folder, which also holds the front end and, after linking, the
        // settings file.
        dataFolder = server.folder() / "dados";
        std::filesystem::create_directory(dataFolder);
        frontEnd = (dataFolder / "TALIV.MDB").string();
        // The local TABELA_CONFIG gets a version row before any linking.
        Engine::CreateDatabase(frontEnd, "quintajo");
        SystemClock clock;
        Engine engine(clock, "R$ ");
        auto db = engine.OpenDatabase(frontEnd, false, false, ";pwd=quintajo");
        db->Execute("CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT)");
        db->Execute("INSERT INTO TABELA_CONFIG VALUES (1, '10.04.0002')");
        db->Execute("CREATE TABLE tabela_pro (codigo INTEGER, descricao TEXT)");
    }

    // Runs taliv-db in the data folder with `input` on its standard input.
    ToolRun run(const std::vector<std::string>& args, const std::string& input = {}) {
        return taliv::tests::runProgram(taliv::tests::builtProgram("taliv-db"), args,
                                        {.folder = dataFolder}, input);
    }

    // A new engine on each call, so the check reads the front end as the child left it.
    bool linked(const std::string& table) {
        SystemClock clock;
        Engine engine(clock, "R$ ");
        auto db = engine.OpenDatabase(frontEnd, false, false, ";pwd=quintajo");
        return db->TableDefs(table).IsLink();
    }

    // Carries no password. The test compares it with the Connect stored on the linked table.
    std::string serverConnect() const {
        return "ODBC;DRIVER=SQLite3;Database=" + server.file().string() + ";UID=taliv";
    }

    tests::StandInServer server;
    std::filesystem::path dataFolder;
    std::string frontEnd;
};

TEST_F(LinkToolTest, LinksWithThePasswordTypedAndKeepsItOnlyInTheSettings) {
    // The password comes on standard input, ending in a newline.
    ToolRun result = run({"link", "--connect", serverConnect()}, "Segr3do!\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(linked("TABELA_CONFIG"));
    EXPECT_TRUE(linked("tabela_pro"));

    const auto ini = dataFolder / kInstallationSettingsFileName;
    EXPECT_EQ(loadInstallationSettings(ini.string()).sqlServerPassword, "Segr3do!");
    // The settings file may only be read and written by its owner.
    EXPECT_EQ(std::filesystem::status(ini).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    {
        SystemClock clock;
        Engine engine(clock, "R$ ");
        auto db = engine.OpenDatabase(frontEnd, false, false, ";pwd=quintajo");
        EXPECT_EQ(db->TableDefs("TABELA_CONFIG").Connect(), serverConnect());
    }
    // Neither output shows the password or the server file's path.
    for (const std::string& shown : {result.out, result.err}) {
        EXPECT_EQ(shown.find("Segr3do!"), std::string::npos) << shown;
        EXPECT_EQ(shown.find(server.file().string()), std::string::npos) << shown;
    }

    // The second time the settings hold the password: nothing is asked.
    result = run({"unlink"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(linked("TABELA_CONFIG"));
    // No input is given this time, so the password must come from the settings saved by the first
    // link.
    result = run({"link", "--connect", serverConnect()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(linked("TABELA_CONFIG"));
}

TEST_F(LinkToolTest, APasswordOnTheCommandLineIsRefusedAndNotRepeated) {
    // Two spellings of a password in the connect string, and both must be refused with status 2.
    for (const std::string& connect :
         {serverConnect() + ";PWD=Segr3do!", serverConnect() + ";Password={Segr3do!}"}) {
        ToolRun result = run({"link", "--connect", connect});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("[SQLServer] Senha"), std::string::npos) << result.err;
        // The refusal must not echo the password.
        EXPECT_EQ(result.err.find("Segr3do!"), std::string::npos) << result.err;
        EXPECT_FALSE(linked("TABELA_CONFIG"));
    }
}

TEST_F(LinkToolTest, AServerThatCannotBeReachedChangesNothingAndKeepsNoPassword) {
    // The connect string names a file, x.db, that was never created, and carries NoCreat=1.
    ToolRun result =
        run({"link", "--connect",
             "ODBC;DRIVER=SQLite3;Database=" + (server.folder() / "x.db").string() + ";NoCreat=1"},
            "Segr3do!\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("não foi possível conectar"), std::string::npos) << result.err;
    // A failed link leaves no settings file, so no typed password is kept.
    EXPECT_FALSE(std::filesystem::exists(dataFolder / kInstallationSettingsFileName));
    EXPECT_FALSE(linked("TABELA_CONFIG"));
}

}  // namespace
}  // namespace taliv::dao::odbc
