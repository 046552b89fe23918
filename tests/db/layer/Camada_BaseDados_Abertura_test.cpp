// Defining and opening the database: engine kind, configuration values, the SQL Server local
// copy, former passwords, and every opening failure with its step number.
#include "db/engine/error_numbers.h"
#include "layer_fixture.h"

namespace taliv::tests {
namespace {

class OpeningTest : public LayerTest {
  protected:
    // Passes kConnect with every flag false except the fourth, the set most tests here use; tests
    // that need another flag call BASE_Definir directly with all eight arguments.
    void openAsConsole(Camada_BaseDados& layer, const std::string& file = "TALIV.MDB") {
        layer.BASE_Definir(file, kConnect, false, true, false, false, false, false);
    }
};

// VersaoBase keeps only the text before the first dot of the full version: "10.04.0002" gives
// "10", as "9.5" gives "9" in the table test below.
TEST_F(OpeningTest, AccessInstallationReadsItsConfiguration) {
    createAccessDatabase();
    Camada_BaseDados& layer = newLayer();
    // These engine options already hold their values after newLayer and before any opening.
    EXPECT_EQ(engine.Option(dao::dbMaxLocksPerFile).toInt32(), 120000);
    EXPECT_EQ(engine.Option(dao::dbMaxBufferSize).toInt32(), 60000);
    openAsConsole(layer);
    ASSERT_TRUE(layer.BancoDados);
    // TipoBancoDados 0 is the kind every Access case expects; the SQL Server tests below expect 1,
    // and only they fill SQL_Servidor.
    EXPECT_EQ(layer.TipoBancoDados, 0);
    EXPECT_EQ(layer.BancoDados_Local, "TALIV.MDB");
    EXPECT_EQ(layer.BancoDados_Senha, kConnect);
    EXPECT_EQ(layer.VersaoBase, "10");
    EXPECT_EQ(layer.VersaoCompletaBase, "10.04.0002");
    EXPECT_EQ(layer.MinhaUN, 3);
    EXPECT_EQ(layer.MinhaMaquina, "99");
    EXPECT_EQ(layer.SQL_Servidor, "");
    EXPECT_EQ(layer.vBancoOriginal_Conexao, "");
    EXPECT_TRUE(host.boxes.empty());
    // Table and field lookups ignore case: "tabela_config" and "versao" are found in TABELA_CONFIG
    // with its VERSAO column.
    EXPECT_TRUE(layer.Existe_Tabela("tabela_config"));
    EXPECT_TRUE(layer.Existe_Campo("TABELA_CONFIG", "versao"));
    EXPECT_FALSE(layer.Existe_Campo("TABELA_CONFIG", "NADA"));
    EXPECT_FALSE(layer.Existe_Campo("NADA", "VERSAO"));
    EXPECT_FALSE(layer.Existe_Tabela("NADA"));
    // Opening again closes the first connection first.
    openAsConsole(layer);
    EXPECT_EQ(layer.VersaoBase, "10");
}

// With no opened database, both lookups answer false rather than raising an error.
TEST_F(OpeningTest, NoDatabaseOpenAnswersFalse) {
    Camada_BaseDados& layer = newLayer();
    EXPECT_FALSE(layer.Existe_Tabela("TABELA_CONFIG"));
    EXPECT_FALSE(layer.Existe_Campo("TABELA_CONFIG", "VERSAO"));
}

// Configuration values: the stored table -> MinhaUN, VersaoBase, VersaoCompletaBase.
TEST_F(OpeningTest, ConfigurationValuesTable) {
    // Each row builds one TABELA_CONFIG shape and gives the unit and versions expected after
    // opening; any missing table, column or row leaves the defaults 1, "" and "".
    struct Case {
        const char* name;
        std::vector<std::string> statements;
        int16_t unit;
        const char* version;
        const char* fullVersion;
    } cases[] = {
        {"9.5",
         {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))",
          "INSERT INTO TABELA_CONFIG VALUES (NULL, '9.5')"},
         1,
         "9",
         "9.5"},
        {"1",
         {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))",
          "INSERT INTO TABELA_CONFIG VALUES (7, '1')"},
         7,
         "1",
         "1"},
        {"null version",
         {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))",
          "INSERT INTO TABELA_CONFIG VALUES (4, NULL)"},
         4,
         "",
         ""},
        {"empty table",
         {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))"},
         1,
         "",
         ""},
        {"no MINHA_UN",
         {"CREATE TABLE TABELA_CONFIG (VERSAO TEXT(20))",
          "INSERT INTO TABELA_CONFIG VALUES ('10.1')"},
         1,
         "",
         ""},
        {"no VERSAO",
         {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER)", "INSERT INTO TABELA_CONFIG VALUES (5)"},
         1,
         "",
         ""},
        {"no TABELA_CONFIG", {"CREATE TABLE OUTRA (A INTEGER)"}, 1, "", ""},
    };
    // n numbers the files CASO1.MDB, CASO2.MDB and so on, so each case starts from its own fresh
    // file made with kPassword.
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = "CASO" + std::to_string(++n) + ".MDB";
        dao::Engine::CreateDatabase(file, kPassword);
        {
            // The inner scope closes this engine connection before the layer opens the same file.
            auto database = engine.OpenDatabase(file, false, false, kConnect);
            for (const auto& sql : c.statements)
                database->Execute(sql, dao::dbFailOnError);
        }
        // A new layer for each case, so no value from the previous case carries over.
        Camada_BaseDados& layer = newLayer();
        openAsConsole(layer, file);
        EXPECT_EQ(layer.TipoBancoDados, 0) << c.name;
        EXPECT_EQ(layer.MinhaUN, c.unit) << c.name;
        EXPECT_EQ(layer.VersaoBase, c.version) << c.name;
        EXPECT_EQ(layer.VersaoCompletaBase, c.fullVersion) << c.name;
        // MinhaMaquina is "99" whatever the table holds, even when there is no table at all.
        EXPECT_EQ(layer.MinhaMaquina, "99") << c.name;
    }
    EXPECT_TRUE(host.boxes.empty());
}

// The box is composed of the error number with the engine kind, then the engine's own description,
// then the layer's message with step 310, the file name and the method; ProgramEnded is thrown
// after it is shown.
TEST_F(OpeningTest, MissingFileShowsTheComposedMessageAndEnds) {
    Camada_BaseDados& layer = newLayer();
    EXPECT_THROW(openAsConsole(layer), ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    const std::string& text = host.boxes[0].text;
    const std::string start = "Ocorreu o erro 3024 na base de dados (Access). ";
    ASSERT_EQ(text.substr(0, start.size()), start);
    const std::string end =
        "\r\n\r\nO programa não encontrou a base de dados. Para instalá-la use o CD original do "
        "Taliv. Erro na linha: 310\r\n(Base de dados = TALIV.MDB)\r\n\r\n"
        "(Camada_BaseDados.BASE_Definir)";
    // Checked first so the substr below cannot start before the text: text.size() - end.size() on
    // a shorter text would wrap around.
    ASSERT_GE(text.size(), start.size() + end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    // The engine's own description sits between the two.
    EXPECT_GT(text.size(), start.size() + end.size());
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
    // ErroNumero keeps 3024 here, while a caller that handles errors itself leaves it 0, as a
    // later test shows.
    EXPECT_EQ(layer.ErroNumero, 3024);
}

// A wrong password shows one fixed text with step 310 and no engine description.
TEST_F(OpeningTest, WrongPasswordShowsOneBoxAndEnds) {
    createAccessDatabase();
    Camada_BaseDados& layer = newLayer();
    EXPECT_THROW(
        layer.BASE_Definir("TALIV.MDB", ";pwd=errada", false, true, false, false, false, false),
        ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "A base de dados do Taliv não se encontra na versão 9! Erro na linha: 310");
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(host.boxes[0].title, host.title);
    // The password given in the connect string must not appear in the box.
    EXPECT_EQ(host.boxes[0].text.find("errada"), std::string::npos);
}

// Two failures at the same step: a file of 4096 'x' bytes gets the repair message, while
// TALIV.MDB, held open by exclusive for the whole loop, gets error 3356 with the generic text.
TEST_F(OpeningTest, DamagedAndLockedFilesNameStep310) {
    writeFile("DANIFICADO.MDB", std::string(4096, 'x'));
    createAccessDatabase();
    auto exclusive = engine.OpenDatabase("TALIV.MDB", true, false, kConnect);
    struct {
        const char* file;
        const char* text;
    } cases[] = {
        {"DANIFICADO.MDB",
         "A Base de dados precisa ser reparada. Erro na linha: 310\r\n(Base de dados = "
         "DANIFICADO.MDB)"},
        {"TALIV.MDB",
         "Ocorreu o erro 3356. Entre em contato com seu fornecedor, informe o número do erro para "
         "solucionar este problema. Erro na linha: 310\r\n(Base de dados = TALIV.MDB)"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so a box count of 1 counts only this case's box.
        host.boxes.clear();
        Camada_BaseDados& layer = newLayer();
        EXPECT_THROW(openAsConsole(layer, c.file), ProgramEnded) << c.file;
        ASSERT_EQ(host.boxes.size(), 1u) << c.file;
        EXPECT_NE(host.boxes[0].text.find(c.text), std::string::npos) << host.boxes[0].text;
        // After a failed opening, BancoDados stays empty.
        EXPECT_FALSE(layer.BancoDados);
    }
}

// With the third argument true, the layer shows nothing and leaves ErroNumero 0; the engine's
// file-not-found number reaches the caller inside a RuntimeError.
TEST_F(OpeningTest, CallerHandlingErrorsGetsTheEngineNumberUnreported) {
    Camada_BaseDados& layer = newLayer();
    try {
        layer.BASE_Definir("NAOEXISTE.MDB", kConnect, true, true, false, false, false, false);
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), dao::jet::kFileNotFound);
    }
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(layer.ErroNumero, 0);
}

// The shared file links to the server; opening copies it into copyFolder() and works on that copy,
// not on the shared file.
TEST_F(OpeningTest, SqlServerWorksOnAFreshLocalCopy) {
    createSqlServerFrontEnd("TALIV.MDB",
                            "ODBC;DRIVER={SQL Server};SERVER=LOJA01;DATABASE=TALIV;PWD=segredo");
    answerConfiguration();
    answerConfiguration();
    Camada_BaseDados& layer = newLayer();
    openAsConsole(layer);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(layer.TipoBancoDados, 1);
    EXPECT_EQ(layer.BancoDados_Local, copyFolder() + "TALIV.MDB");
    EXPECT_TRUE(std::filesystem::exists(copyFolder() + "TALIV.MDB"));
    // The link is split into its parts: SERVER=LOJA01 gives SQL_Servidor, DATABASE=TALIV gives
    // SQL_Base, PWD=segredo gives SQL_Password.
    EXPECT_EQ(layer.SQL_Servidor, "LOJA01");
    EXPECT_EQ(layer.SQL_Base, "TALIV");
    EXPECT_EQ(layer.SQL_User, "");  // no UID= in the link
    EXPECT_EQ(layer.SQL_Password, "segredo");
    // These values were read through the server.
    EXPECT_EQ(layer.MinhaUN, 2);
    EXPECT_EQ(layer.VersaoBase, "10");
    // The configuration read went to the server through the copy's pass-through query.
    ASSERT_FALSE(transport->sent().empty());
    // The configuration query goes out prefixed with the language and isolation settings and
    // carries a 10-second time-out.
    EXPECT_EQ(transport->sent().back().sql,
              " SET LANGUAGE 'English' \r\nSET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED\r\n"
              "SELECT * FROM TABELA_CONFIG");
    EXPECT_EQ(transport->sent().back().timeoutSeconds, 10);
    // The copy holds a pass-through query named ConsultaPadrao followed by kExecutable.
    EXPECT_TRUE(LayerPrivateAccess::queryExists(layer, "ConsultaPadrao" + kExecutable));
}

// A marker table tells which file was opened: the shared file has none.
TEST_F(OpeningTest, SqlServerLocalCopyLeftOverOrInUse) {
    // Each case puts a MARCA table into the copy: a copy made afresh loses it, and a copy opened
    // as it is keeps it.
    createSqlServerFrontEnd();
    std::filesystem::create_directories(copyFolder());
    struct {
        const char* name;
        bool lockPresent;
        bool markStays;
    } cases[] = {
        {"left over, not in use: copied afresh", false, false},
        {"in use (lock file present): opened as it is", true, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(copyFolder() + "TALIV.MDB");
        createSqlServerFrontEnd(copyFolder() + "TALIV.MDB");
        {
            auto copy = engine.OpenDatabase(copyFolder() + "TALIV.MDB", false, false, kConnect);
            copy->Execute("CREATE TABLE MARCA (A INTEGER)", dao::dbFailOnError);
        }
        // An empty TALIV.LDB next to the copy is enough to count as in use.
        if (c.lockPresent)
            writeFile(copyFolder() + "TALIV.LDB", "");
        answerConfiguration();
        answerConfiguration();
        Camada_BaseDados& layer = newLayer();
        openAsConsole(layer);
        EXPECT_TRUE(host.boxes.empty()) << c.name;
        EXPECT_EQ(layer.BancoDados_Local, copyFolder() + "TALIV.MDB") << c.name;
        EXPECT_EQ(layer.Existe_Tabela("MARCA"), c.markStays) << c.name;
        // Releases the copy and removes the lock file, so the next case starts with neither.
        layer.BancoDados.reset();
        std::filesystem::remove(copyFolder() + "TALIV.LDB");
    }
}

// With a lock file but no copy, the layer copies nothing, tries the missing copy, and ends with
// 3024 on the copy's path under the SQL Server kind.
TEST_F(OpeningTest, SqlServerLockFileWithoutCopyEndsWith3024OnTheCopy) {
    createSqlServerFrontEnd();
    std::filesystem::create_directories(copyFolder());
    writeFile(copyFolder() + "TALIV.LDB", "");
    answerConfiguration();
    Camada_BaseDados& layer = newLayer();
    EXPECT_THROW(openAsConsole(layer), ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    const std::string& text = host.boxes[0].text;
    EXPECT_EQ(text.rfind("Ocorreu o erro 3024 na base de dados (SQL Server). ", 0), 0u) << text;
    EXPECT_NE(
        text.find("Taliv. Erro na linha: 310\r\n(Base de dados = " + copyFolder() + "TALIV.MDB)"),
        std::string::npos)
        << text;
    // The failed opening left no copy behind.
    EXPECT_FALSE(std::filesystem::exists(copyFolder() + "TALIV.MDB"));
    // Nothing secret reaches the box.
    EXPECT_EQ(text.find("segredo"), std::string::npos);
    EXPECT_EQ(text.find("quintajo"), std::string::npos);
}

// With the eighth argument true, the copy in copyFolder() is opened as it is, even though a server
// path was given; MARCA survives.
TEST_F(OpeningTest, ForcedLocalCopyIsOpenedWithoutCopying) {
    createSqlServerFrontEnd();
    std::filesystem::create_directories(copyFolder());
    createSqlServerFrontEnd(copyFolder() + "TALIV.MDB");
    {
        auto copy = engine.OpenDatabase(copyFolder() + "TALIV.MDB", false, false, kConnect);
        copy->Execute("CREATE TABLE MARCA (A INTEGER)", dao::dbFailOnError);
    }
    answerConfiguration();
    Camada_BaseDados& layer = newLayer();
    layer.BASE_Definir("\\servidor\\dados\\TALIV.MDB", kConnect, false, true, false, false, false,
                       true);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(layer.BancoDados_Local, copyFolder() + "TALIV.MDB");
    EXPECT_TRUE(layer.Existe_Tabela("MARCA"));
    EXPECT_EQ(layer.TipoBancoDados, 1);
    EXPECT_EQ(layer.vBancoOriginal_Conexao, "");  // the shared file's data were not recorded
}

// Opening the local copy itself, with the shared file's data already recorded: a copy whose link
// no longer matches the one recorded when it was made is refreshed from the shared file.
TEST_F(OpeningTest, StaleLocalCopyIsRefreshedFromTheSharedFile) {
    // A first opening makes the copy and records the shared file's data; then the copy is replaced
    // by one linking to SERVER=ANTIGO and holding MARCA.
    createSqlServerFrontEnd();
    answerConfiguration();
    answerConfiguration();
    Camada_BaseDados& layer = newLayer();
    openAsConsole(layer);
    ASSERT_EQ(layer.BancoDados_Local, copyFolder() + "TALIV.MDB");
    layer.BancoDados.reset();

    std::filesystem::remove(copyFolder() + "TALIV.MDB");
    createSqlServerFrontEnd(copyFolder() + "TALIV.MDB", "ODBC;DRIVER={SQL Server};SERVER=ANTIGO");
    {
        auto copy = engine.OpenDatabase(copyFolder() + "TALIV.MDB", false, false, kConnect);
        copy->Execute("CREATE TABLE MARCA (A INTEGER)", dao::dbFailOnError);
    }
    answerConfiguration();
    answerConfiguration();
    // With the fifth argument true and the copy's own path, the differing link makes the layer
    // copy again: MARCA is gone and TABELA_CONFIG links to kServerLink.
    layer.BASE_Definir(copyFolder() + "TALIV.MDB", kConnect, false, true, true, false, false,
                       false);
    EXPECT_TRUE(host.boxes.empty());
    ASSERT_TRUE(layer.BancoDados);
    EXPECT_FALSE(layer.Existe_Tabela("MARCA"));
    EXPECT_EQ(layer.BancoDados->TableDefs("TABELA_CONFIG").Connect(), kServerLink);
}

// The file is made with a password other than kConnect's; with the sixth argument true, the layer
// opens it and sets the new password, so a plain open with kConnect succeeds afterwards.
TEST_F(OpeningTest, FormerPasswordIsReplaced) {
    createDatabase("TALIV.MDB", {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))"},
                   "gustrela");
    Camada_BaseDados& layer = newLayer();
    layer.BASE_Definir("TALIV.MDB", kConnect, false, true, false, true, false, false);
    EXPECT_TRUE(host.boxes.empty());
    ASSERT_TRUE(layer.BancoDados);
    layer.BancoDados.reset();
    EXPECT_NO_THROW(engine.OpenDatabase("TALIV.MDB", false, false, kConnect));
}

TEST_F(OpeningTest, UnknownFormerPasswordEndsTheProgram) {
    createDatabase("TALIV.MDB", {}, "outra");
    Camada_BaseDados& layer = newLayer();
    // Only this former connect is tried, and it does not match the file's password, so the opening
    // ends with the version message, this time without the step suffix.
    layer.setFormerConnects({";pwd=fenirado"});
    EXPECT_THROW(layer.BASE_Definir("TALIV.MDB", kConnect, false, true, false, true, false, false),
                 ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "A base de dados do Taliv não se encontra na versão 9!");
}

TEST_F(OpeningTest, FileHelpers) {
    Camada_BaseDados& layer = newLayer();
    writeFile("A.TXT", "x");
    // Checking for a file also pumps the host's messages.
    EXPECT_TRUE(layer.Outros_Arquivos_ExisteArquivo("A.TXT"));
    EXPECT_GT(host.pumps, 0);
    EXPECT_FALSE(layer.Outros_Arquivos_ExisteArquivo("B.TXT"));
    EXPECT_FALSE(layer.Outros_Arquivos_ExisteArquivo("perfil"));
    // Files and directories are told apart: "perfil" is a directory and A.TXT a file.
    EXPECT_TRUE(layer.Outros_Arquivos_ExisteDiretorio("perfil"));
    EXPECT_FALSE(layer.Outros_Arquivos_ExisteDiretorio("A.TXT"));
    // RetornaBanco keeps what follows the last backslash or slash, or the whole name when there is
    // neither.
    EXPECT_EQ(Camada_BaseDados::Outros_Arquivos_RetornaBanco("C:\\Taliv\\TALIV.MDB"), "TALIV.MDB");
    EXPECT_EQ(Camada_BaseDados::Outros_Arquivos_RetornaBanco("/dados/TALIV.MDB"), "TALIV.MDB");
    EXPECT_EQ(Camada_BaseDados::Outros_Arquivos_RetornaBanco("TALIV.MDB"), "TALIV.MDB");
}

}  // namespace
}  // namespace taliv::tests
