// Defining and opening the database: engine kind, configuration values, the SQL Server local
// copy, former passwords, and every opening failure with its step number.
#include "layer_fixture.h"
#include "db/engine/error_numbers.h"

namespace taliv::tests {
namespace {

class AberturaTest : public BancoTeste {
  protected:
    void abrirComoConsole(Camada_BaseDados& camada, const std::string& arquivo = "TALIV.MDB") {
        camada.BASE_Definir(arquivo, kConexao, false, true, false, false, false, false);
    }
};

TEST_F(AberturaTest, AccessInstallationReadsItsConfiguration) {
    criarBancoAccess();
    Camada_BaseDados& camada = novaCamada();
    EXPECT_EQ(motor.Option(dao::dbMaxLocksPerFile).toInt32(), 120000);
    EXPECT_EQ(motor.Option(dao::dbMaxBufferSize).toInt32(), 60000);
    abrirComoConsole(camada);
    ASSERT_TRUE(camada.BancoDados);
    EXPECT_EQ(camada.TipoBancoDados, 0);
    EXPECT_EQ(camada.BancoDados_Local, "TALIV.MDB");
    EXPECT_EQ(camada.BancoDados_Senha, kConexao);
    EXPECT_EQ(camada.VersaoBase, "10");
    EXPECT_EQ(camada.VersaoCompletaBase, "10.04.0002");
    EXPECT_EQ(camada.MinhaUN, 3);
    EXPECT_EQ(camada.MinhaMaquina, "99");
    EXPECT_EQ(camada.SQL_Servidor, "");
    EXPECT_EQ(camada.vBancoOriginal_Conexao, "");
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(camada.Existe_Tabela("tabela_config"));
    EXPECT_TRUE(camada.Existe_Campo("TABELA_CONFIG", "versao"));
    EXPECT_FALSE(camada.Existe_Campo("TABELA_CONFIG", "NADA"));
    EXPECT_FALSE(camada.Existe_Campo("NADA", "VERSAO"));
    EXPECT_FALSE(camada.Existe_Tabela("NADA"));
    // Opening again closes the first connection first.
    abrirComoConsole(camada);
    EXPECT_EQ(camada.VersaoBase, "10");
}

TEST_F(AberturaTest, NoDatabaseOpenAnswersFalse) {
    Camada_BaseDados& camada = novaCamada();
    EXPECT_FALSE(camada.Existe_Tabela("TABELA_CONFIG"));
    EXPECT_FALSE(camada.Existe_Campo("TABELA_CONFIG", "VERSAO"));
}

// Configuration values: the stored table -> MinhaUN, VersaoBase, VersaoCompletaBase.
TEST_F(AberturaTest, ConfigurationValuesTable) {
    struct Caso {
        const char* nome;
        std::vector<std::string> comandos;
        int16_t un;
        const char* versao;
        const char* completa;
    } casos[] = {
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
    int n = 0;
    for (const Caso& c : casos) {
        const std::string arquivo = "CASO" + std::to_string(++n) + ".MDB";
        dao::Engine::CreateDatabase(arquivo, kSenha);
        {
            auto banco = motor.OpenDatabase(arquivo, false, false, kConexao);
            for (const auto& sql : c.comandos)
                banco->Execute(sql, dao::dbFailOnError);
        }
        Camada_BaseDados& camada = novaCamada();
        abrirComoConsole(camada, arquivo);
        EXPECT_EQ(camada.TipoBancoDados, 0) << c.nome;
        EXPECT_EQ(camada.MinhaUN, c.un) << c.nome;
        EXPECT_EQ(camada.VersaoBase, c.versao) << c.nome;
        EXPECT_EQ(camada.VersaoCompletaBase, c.completa) << c.nome;
        EXPECT_EQ(camada.MinhaMaquina, "99") << c.nome;
    }
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(AberturaTest, MissingFileShowsTheComposedMessageAndEnds) {
    Camada_BaseDados& camada = novaCamada();
    EXPECT_THROW(abrirComoConsole(camada), ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    const std::string& texto = host.boxes[0].text;
    const std::string inicio = "Ocorreu o erro 3024 na base de dados (Access). ";
    ASSERT_EQ(texto.substr(0, inicio.size()), inicio);
    const std::string fim =
        "\r\n\r\nO programa não encontrou a base de dados. Para instalá-la use o CD original do "
        "Taliv. Erro na linha: 310\r\n(Base de dados = TALIV.MDB)\r\n\r\n"
        "(Camada_BaseDados.BASE_Definir)";
    ASSERT_GE(texto.size(), inicio.size() + fim.size());
    EXPECT_EQ(texto.substr(texto.size() - fim.size()), fim);
    // The engine's own description sits between the two.
    EXPECT_GT(texto.size(), inicio.size() + fim.size());
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(camada.ErroNumero, 3024);
}

TEST_F(AberturaTest, WrongPasswordShowsOneBoxAndEnds) {
    criarBancoAccess();
    Camada_BaseDados& camada = novaCamada();
    EXPECT_THROW(
        camada.BASE_Definir("TALIV.MDB", ";pwd=errada", false, true, false, false, false, false),
        ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "A base de dados do Taliv não se encontra na versão 9! Erro na linha: 310");
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(host.boxes[0].title, host.title);
    EXPECT_EQ(host.boxes[0].text.find("errada"), std::string::npos);
}

TEST_F(AberturaTest, DamagedAndLockedFilesNameStep310) {
    escrever("DANIFICADO.MDB", std::string(4096, 'x'));
    criarBancoAccess();
    auto exclusivo = motor.OpenDatabase("TALIV.MDB", true, false, kConexao);
    struct {
        const char* arquivo;
        const char* texto;
    } casos[] = {
        {"DANIFICADO.MDB",
         "A Base de dados precisa ser reparada. Erro na linha: 310\r\n(Base de dados = "
         "DANIFICADO.MDB)"},
        {"TALIV.MDB",
         "Ocorreu o erro 3356. Entre em contato com seu fornecedor, informe o número do erro para "
         "solucionar este problema. Erro na linha: 310\r\n(Base de dados = TALIV.MDB)"},
    };
    for (const auto& c : casos) {
        host.boxes.clear();
        Camada_BaseDados& camada = novaCamada();
        EXPECT_THROW(abrirComoConsole(camada, c.arquivo), ProgramEnded) << c.arquivo;
        ASSERT_EQ(host.boxes.size(), 1u) << c.arquivo;
        EXPECT_NE(host.boxes[0].text.find(c.texto), std::string::npos) << host.boxes[0].text;
        EXPECT_FALSE(camada.BancoDados);
    }
}

TEST_F(AberturaTest, CallerHandlingErrorsGetsTheEngineNumberUnreported) {
    Camada_BaseDados& camada = novaCamada();
    try {
        camada.BASE_Definir("NAOEXISTE.MDB", kConexao, true, true, false, false, false, false);
        FAIL() << "no error raised";
    } catch (const RuntimeError& erro) {
        EXPECT_EQ(erro.number(), dao::jet::kFileNotFound);
    }
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(camada.ErroNumero, 0);
}

TEST_F(AberturaTest, SqlServerWorksOnAFreshLocalCopy) {
    criarBancoSqlServer("TALIV.MDB",
                        "ODBC;DRIVER={SQL Server};SERVER=LOJA01;DATABASE=TALIV;PWD=segredo");
    responderConfiguracao();
    responderConfiguracao();
    Camada_BaseDados& camada = novaCamada();
    abrirComoConsole(camada);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(camada.TipoBancoDados, 1);
    EXPECT_EQ(camada.BancoDados_Local, pastaCopia() + "TALIV.MDB");
    EXPECT_TRUE(std::filesystem::exists(pastaCopia() + "TALIV.MDB"));
    EXPECT_EQ(camada.SQL_Servidor, "LOJA01");
    EXPECT_EQ(camada.SQL_Base, "TALIV");
    EXPECT_EQ(camada.SQL_User, "");  // no UID= in the link
    EXPECT_EQ(camada.SQL_Password, "segredo");
    EXPECT_EQ(camada.MinhaUN, 2);
    EXPECT_EQ(camada.VersaoBase, "10");
    // The configuration read went to the server through the copy's pass-through query.
    ASSERT_FALSE(transporte->sent().empty());
    EXPECT_EQ(transporte->sent().back().sql,
              " SET LANGUAGE 'English' \r\nSET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED\r\n"
              "SELECT * FROM TABELA_CONFIG");
    EXPECT_EQ(transporte->sent().back().timeoutSeconds, 10);
    EXPECT_TRUE(CamadaBaseDadosAcessoTeste::existeConsulta(camada, "ConsultaPadrao" + kExecutavel));
}

// A marker table tells which file was opened: the shared file has none.
TEST_F(AberturaTest, SqlServerLocalCopyLeftOverOrInUse) {
    criarBancoSqlServer();
    std::filesystem::create_directories(pastaCopia());
    struct {
        const char* nome;
        bool travaPresente;
        bool marcaFica;
    } casos[] = {
        {"left over, not in use: copied afresh", false, false},
        {"in use (lock file present): opened as it is", true, true},
    };
    for (const auto& c : casos) {
        std::filesystem::remove(pastaCopia() + "TALIV.MDB");
        criarBancoSqlServer(pastaCopia() + "TALIV.MDB");
        {
            auto copia = motor.OpenDatabase(pastaCopia() + "TALIV.MDB", false, false, kConexao);
            copia->Execute("CREATE TABLE MARCA (A INTEGER)", dao::dbFailOnError);
        }
        if (c.travaPresente)
            escrever(pastaCopia() + "TALIV.LDB", "");
        responderConfiguracao();
        responderConfiguracao();
        Camada_BaseDados& camada = novaCamada();
        abrirComoConsole(camada);
        EXPECT_TRUE(host.boxes.empty()) << c.nome;
        EXPECT_EQ(camada.BancoDados_Local, pastaCopia() + "TALIV.MDB") << c.nome;
        EXPECT_EQ(camada.Existe_Tabela("MARCA"), c.marcaFica) << c.nome;
        camada.BancoDados.reset();
        std::filesystem::remove(pastaCopia() + "TALIV.LDB");
    }
}

TEST_F(AberturaTest, SqlServerLockFileWithoutCopyEndsWith3024OnTheCopy) {
    criarBancoSqlServer();
    std::filesystem::create_directories(pastaCopia());
    escrever(pastaCopia() + "TALIV.LDB", "");
    responderConfiguracao();
    Camada_BaseDados& camada = novaCamada();
    EXPECT_THROW(abrirComoConsole(camada), ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    const std::string& texto = host.boxes[0].text;
    EXPECT_EQ(texto.rfind("Ocorreu o erro 3024 na base de dados (SQL Server). ", 0), 0u) << texto;
    EXPECT_NE(
        texto.find("Taliv. Erro na linha: 310\r\n(Base de dados = " + pastaCopia() + "TALIV.MDB)"),
        std::string::npos)
        << texto;
    EXPECT_FALSE(std::filesystem::exists(pastaCopia() + "TALIV.MDB"));
    // Nothing secret reaches the box.
    EXPECT_EQ(texto.find("segredo"), std::string::npos);
    EXPECT_EQ(texto.find("quintajo"), std::string::npos);
}

TEST_F(AberturaTest, ForcedLocalCopyIsOpenedWithoutCopying) {
    criarBancoSqlServer();
    std::filesystem::create_directories(pastaCopia());
    criarBancoSqlServer(pastaCopia() + "TALIV.MDB");
    {
        auto copia = motor.OpenDatabase(pastaCopia() + "TALIV.MDB", false, false, kConexao);
        copia->Execute("CREATE TABLE MARCA (A INTEGER)", dao::dbFailOnError);
    }
    responderConfiguracao();
    Camada_BaseDados& camada = novaCamada();
    camada.BASE_Definir("\\servidor\\dados\\TALIV.MDB", kConexao, false, true, false, false, false,
                        true);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(camada.BancoDados_Local, pastaCopia() + "TALIV.MDB");
    EXPECT_TRUE(camada.Existe_Tabela("MARCA"));
    EXPECT_EQ(camada.TipoBancoDados, 1);
    EXPECT_EQ(camada.vBancoOriginal_Conexao, "");  // the shared file's data were not recorded
}

// Opening the local copy itself, with the shared file's data already recorded: a copy whose link
// no longer matches the one recorded when it was made is refreshed from the shared file.
TEST_F(AberturaTest, StaleLocalCopyIsRefreshedFromTheSharedFile) {
    criarBancoSqlServer();
    responderConfiguracao();
    responderConfiguracao();
    Camada_BaseDados& camada = novaCamada();
    abrirComoConsole(camada);
    ASSERT_EQ(camada.BancoDados_Local, pastaCopia() + "TALIV.MDB");
    camada.BancoDados.reset();

    std::filesystem::remove(pastaCopia() + "TALIV.MDB");
    criarBancoSqlServer(pastaCopia() + "TALIV.MDB", "ODBC;DRIVER={SQL Server};SERVER=ANTIGO");
    {
        auto copia = motor.OpenDatabase(pastaCopia() + "TALIV.MDB", false, false, kConexao);
        copia->Execute("CREATE TABLE MARCA (A INTEGER)", dao::dbFailOnError);
    }
    responderConfiguracao();
    responderConfiguracao();
    camada.BASE_Definir(pastaCopia() + "TALIV.MDB", kConexao, false, true, true, false, false,
                        false);
    EXPECT_TRUE(host.boxes.empty());
    ASSERT_TRUE(camada.BancoDados);
    EXPECT_FALSE(camada.Existe_Tabela("MARCA"));
    EXPECT_EQ(camada.BancoDados->TableDefs("TABELA_CONFIG").Connect(), kLinkServidor);
}

TEST_F(AberturaTest, FormerPasswordIsReplaced) {
    criarBanco("TALIV.MDB", {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))"},
               "gustrela");
    Camada_BaseDados& camada = novaCamada();
    camada.BASE_Definir("TALIV.MDB", kConexao, false, true, false, true, false, false);
    EXPECT_TRUE(host.boxes.empty());
    ASSERT_TRUE(camada.BancoDados);
    camada.BancoDados.reset();
    EXPECT_NO_THROW(motor.OpenDatabase("TALIV.MDB", false, false, kConexao));
}

TEST_F(AberturaTest, UnknownFormerPasswordEndsTheProgram) {
    criarBanco("TALIV.MDB", {}, "outra");
    Camada_BaseDados& camada = novaCamada();
    camada.setFormerConnects({";pwd=fenirado"});
    EXPECT_THROW(camada.BASE_Definir("TALIV.MDB", kConexao, false, true, false, true, false, false),
                 ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "A base de dados do Taliv não se encontra na versão 9!");
}

TEST_F(AberturaTest, FileHelpers) {
    Camada_BaseDados& camada = novaCamada();
    escrever("A.TXT", "x");
    EXPECT_TRUE(camada.Outros_Arquivos_ExisteArquivo("A.TXT"));
    EXPECT_GT(host.pumps, 0);
    EXPECT_FALSE(camada.Outros_Arquivos_ExisteArquivo("B.TXT"));
    EXPECT_FALSE(camada.Outros_Arquivos_ExisteArquivo("perfil"));
    EXPECT_TRUE(camada.Outros_Arquivos_ExisteDiretorio("perfil"));
    EXPECT_FALSE(camada.Outros_Arquivos_ExisteDiretorio("A.TXT"));
    EXPECT_EQ(Camada_BaseDados::Outros_Arquivos_RetornaBanco("C:\\Taliv\\TALIV.MDB"), "TALIV.MDB");
    EXPECT_EQ(Camada_BaseDados::Outros_Arquivos_RetornaBanco("/dados/TALIV.MDB"), "TALIV.MDB");
    EXPECT_EQ(Camada_BaseDados::Outros_Arquivos_RetornaBanco("TALIV.MDB"), "TALIV.MDB");
}

}  // namespace
}  // namespace taliv::tests
