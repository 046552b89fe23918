// Fixture of the layer's tests: a temporary folder that is the current folder and the profile
// folder's parent (<tmp>/perfil), a real database file made through the engine, a
// recording host, and - for SQL Server mode - a scripted transport at the server boundary.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "db/engine/engine.h"
#include "db/engine/scripted_transport.h"
#include "db/layer/Camada_BaseDados.h"
#include "platform/recording_host.h"
#include "tests/support/temp_folder.h"

namespace taliv {

// Grants the tests the layer's private waits and tests.
class CamadaBaseDadosAcessoTeste {
  public:
    static void aguardar(Camada_BaseDados& c, double segundos) { c.pAguardarSegundos(segundos); }
    static bool existeConsulta(Camada_BaseDados& c, const std::string& nome) {
        return c.Existe_Consulta(nome);
    }
};

namespace tests {

inline const std::string kSenha = "quintajo";
inline const std::string kConexao = ";pwd=quintajo";
inline const std::string kExecutavel = "servidor-tc506m";
inline const std::string kLinkServidor =
    "ODBC;DRIVER={SQL Server};SERVER=LOJA01;DATABASE=TALIV;UID=taliv;PWD=segredo";

class BancoTeste : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(pasta / "perfil");
        motor.SetTransportFactory([this] { return transporte; });
    }
    void TearDown() override {
        camadas.clear();
    }

    // A new layer instance on this test's engine and host, named as the console's executable,
    // with the profile folder <tmp>/perfil.
    Camada_BaseDados& novaCamada() {
        ProgramPaths programa;
        programa.executableName = kExecutavel;
        programa.profileFolder = (pasta / "perfil").string();
        camadas.push_back(std::make_unique<Camada_BaseDados>(host, motor, programa));
        return *camadas.back();
    }

    // Creates `arquivo` with the password and runs the statements on it.
    void criarBanco(const std::string& arquivo, std::initializer_list<std::string> comandos,
                    const std::string& senha = kSenha) {
        dao::Engine::CreateDatabase(arquivo, senha);
        auto banco = motor.OpenDatabase(arquivo, false, false, ";pwd=" + senha);
        for (const std::string& sql : comandos)
            banco->Execute(sql, dao::dbFailOnError);
        banco->Close();
    }
    // An Access installation: TABELA_CONFIG local, with the given version and business unit.
    void criarBancoAccess(const std::string& versao = "'10.04.0002'", const std::string& un = "3") {
        criarBanco("TALIV.MDB", {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))",
                                 "INSERT INTO TABELA_CONFIG (MINHA_UN, VERSAO) VALUES (" + un +
                                     ", " + versao + ")"});
    }
    // A SQL Server installation's front end: TABELA_CONFIG and tabela_pro linked to the server.
    void criarBancoSqlServer(const std::string& arquivo = "TALIV.MDB",
                             const std::string& link = kLinkServidor) {
        criarBanco(arquivo, {});
        auto banco = motor.OpenDatabase(arquivo, false, false, kConexao);
        banco->CreateTableLink("TABELA_CONFIG", link, "TABELA_CONFIG", {"MINHA_UN", "VERSAO"});
        banco->CreateTableLink("tabela_pro", link, "tabela_pro", {"CODIGO", "DESCRICAO"});
        banco->Close();
    }
    // The reply the server gives to the configuration read.
    void responderConfiguracao(const Variant& un = Variant(2),
                               const Variant& versao = Variant("10.04.0002")) {
        transporte->queueRows({"MINHA_UN", "VERSAO"}, {{un, versao}});
    }
    std::string pastaCopia() const {
        return (pasta / "perfil" / "Temp" / kExecutavel).string() + "/";
    }
    static void escrever(const std::filesystem::path& arquivo, const std::string& conteudo) {
        std::ofstream(arquivo, std::ios::binary) << conteudo;
    }
    // The text of the first field of the first row of an Access-form SELECT.
    std::string lerValor(Camada_BaseDados& camada, const std::string& sql) {
        auto rs = camada.CONSULTA_Carregar(sql, false, true, 270);
        std::string valor =
            rs->Fields(0).Value().isNull() ? "NULL" : rs->Fields(0).Value().toText();
        rs->Close();
        return valor;
    }

    taliv::tests::TempFolder temp{"taliv-camada"};
    std::filesystem::path pasta = temp.path();
    taliv::tests::InFolder dentro{pasta};
    RecordingHost host;
    dao::Engine motor{host, "R$ "};
    std::shared_ptr<dao::tests::ScriptedTransport> transporte =
        std::make_shared<dao::tests::ScriptedTransport>();
    std::vector<std::unique_ptr<Camada_BaseDados>> camadas;
};

}  // namespace tests
}  // namespace taliv
