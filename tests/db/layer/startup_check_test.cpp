// The console's start-up database check on the program-wide instance.
#include "layer_fixture.h"
#include "db/layer/program_layer.h"
#include "db/layer/startup_check.h"
#include "tools/taliv_db/schema.h"

namespace taliv::tests {
namespace {

// The program-wide instance on the test's engine, host and paths.
class VerificacaoTest : public BancoTeste {
  protected:
    void TearDown() override {
        camada.release();
        BancoTeste::TearDown();
    }
    void criar(std::initializer_list<std::string> comandos) {
        dao::Engine::CreateDatabase("TALIV.MDB", kSenha);
        auto banco = motor.OpenDatabase("TALIV.MDB", false, false, kConexao);
        for (const auto& sql : comandos)
            banco->Execute(sql, dao::dbFailOnError);
    }
    void comVersao(const std::string& versao) {
        criar({"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))",
               "INSERT INTO TABELA_CONFIG VALUES (1, '" + versao + "')"});
    }

    ProgramPaths programa;
    ProgramLayer camada{host, motor, programa};
};

TEST_F(VerificacaoTest, Version10IsAccepted) {
    comVersao("10.04.0002");
    checkDatabaseAtStartup(camada, host, kConexao);
    EXPECT_TRUE(host.boxes.empty());
    ASSERT_NE(camada.existing(), nullptr);
    EXPECT_TRUE(camada.instance().BancoDados);
    EXPECT_EQ(camada.instance().VersaoBase, "10");
    closeDatabaseAtShutdown(camada);
    EXPECT_EQ(camada.existing(), nullptr);
    EXPECT_FALSE(std::filesystem::exists("TALIV.LDB"));  // closed
}

// What `taliv-db init` makes is what the console accepts.
TEST_F(VerificacaoTest, DatabaseOfTheToolIsAccepted) {
    dao::Engine::CreateDatabase("TALIV.MDB", kSenha);
    {
        auto banco = motor.OpenDatabase("TALIV.MDB", false, false, kConexao);
        for (const auto& sql : tools::schemaStatements())
            banco->Execute(sql, dao::dbFailOnError);
        banco->Execute(tools::configurationRowStatement(), dao::dbFailOnError);
    }
    checkDatabaseAtStartup(camada, host, kConexao);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(camada.instance().VersaoCompletaBase, "10.04.0002");
    EXPECT_EQ(camada.instance().MinhaUN, 1);
}

TEST_F(VerificacaoTest, MissingFileEndsBeforeOpening) {
    EXPECT_THROW(checkDatabaseAtStartup(camada, host, kConexao), ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "O banco de dados do Taliv não foi encontrado!");
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(host.boxes[0].title, host.title);
}

TEST_F(VerificacaoTest, OtherVersionsAreRefusedAndTheInstanceReleased) {
    struct {
        const char* nome;
        std::vector<std::string> comandos;
    } casos[] = {
        {"9.5",
         {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))",
          "INSERT INTO TABELA_CONFIG VALUES (1, '9.5')"}},
        {"no TABELA_CONFIG", {"CREATE TABLE OUTRA (A INTEGER)"}},
        {"no VERSAO column", {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER)"}},
    };
    for (const auto& c : casos) {
        host.boxes.clear();
        std::filesystem::remove("TALIV.MDB");
        dao::Engine::CreateDatabase("TALIV.MDB", kSenha);
        {
            auto banco = motor.OpenDatabase("TALIV.MDB", false, false, kConexao);
            for (const auto& sql : c.comandos)
                banco->Execute(sql, dao::dbFailOnError);
        }
        EXPECT_THROW(checkDatabaseAtStartup(camada, host, kConexao), ProgramEnded) << c.nome;
        ASSERT_EQ(host.boxes.size(), 1u) << c.nome;
        EXPECT_EQ(host.boxes[0].text, "O banco de dados do TALIV não está na versão 10!");
        EXPECT_EQ(host.boxes[0].icon, MsgIcon::Critical);
        EXPECT_EQ(camada.existing(), nullptr) << c.nome;
        EXPECT_FALSE(std::filesystem::exists("TALIV.LDB")) << c.nome;
    }
}

TEST_F(VerificacaoTest, UnopenableFileEndsWithTheLayersMessage) {
    escrever("TALIV.MDB", std::string(2048, '\x01'));
    EXPECT_THROW(checkDatabaseAtStartup(camada, host, kConexao), ProgramEnded);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("A Base de dados precisa ser reparada. Erro na linha: 310"),
              std::string::npos)
        << host.boxes[0].text;
    EXPECT_EQ(host.boxes[0].text.find("versão 10"), std::string::npos);
}

}  // namespace
}  // namespace taliv::tests
