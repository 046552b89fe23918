// Fixture of the layer's tests: a temporary folder that is the current folder and the profile
// folder's parent (<tmp>/perfil), a real database file made through the engine, a
// recording host, and - for SQL Server mode - a scripted transport at the server boundary.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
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
class LayerPrivateAccess {
  public:
    static void wait(Camada_BaseDados& c, double seconds) { c.pAguardarSegundos(seconds); }
    static bool queryExists(Camada_BaseDados& c, const std::string& name) {
        return c.Existe_Consulta(name);
    }
};

namespace tests {

inline const std::string kPassword = "quintajo";
inline const std::string kConnect = ";pwd=quintajo";
inline const std::string kExecutable = "servidor-tc506m";
inline const std::string kServerLink =
    "ODBC;DRIVER={SQL Server};SERVER=LOJA01;DATABASE=TALIV;UID=taliv;PWD=segredo";

class LayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(folder / "perfil");
        engine.SetTransportFactory([this] { return transport; });
    }
    void TearDown() override { layers.clear(); }

    // A new layer instance on this test's engine and host, named as the console's executable,
    // with the profile folder <tmp>/perfil.
    Camada_BaseDados& newLayer() {
        ProgramPaths paths;
        paths.executableName = kExecutable;
        paths.profileFolder = (folder / "perfil").string();
        layers.push_back(std::make_unique<Camada_BaseDados>(host, engine, paths));
        return *layers.back();
    }

    // Creates `file` with the password and runs the statements on it.
    void createDatabase(const std::string& file, std::initializer_list<std::string> statements,
                        const std::string& password = kPassword) {
        dao::Engine::CreateDatabase(file, password);
        auto database = engine.OpenDatabase(file, false, false, ";pwd=" + password);
        for (const std::string& sql : statements)
            database->Execute(sql, dao::dbFailOnError);
        database->Close();
    }
    // An Access installation: TABELA_CONFIG local, with the given version and business unit.
    void createAccessDatabase(const std::string& version = "'10.04.0002'",
                              const std::string& unit = "3") {
        createDatabase("TALIV.MDB",
                       {"CREATE TABLE TABELA_CONFIG (MINHA_UN INTEGER, VERSAO TEXT(20))",
                        "INSERT INTO TABELA_CONFIG (MINHA_UN, VERSAO) VALUES (" + unit + ", " +
                            version + ")"});
    }
    // A SQL Server installation's front end: TABELA_CONFIG and tabela_pro linked to the server.
    void createSqlServerFrontEnd(const std::string& file = "TALIV.MDB",
                                 const std::string& link = kServerLink) {
        createDatabase(file, {});
        auto database = engine.OpenDatabase(file, false, false, kConnect);
        database->CreateTableLink("TABELA_CONFIG", link, "TABELA_CONFIG", {"MINHA_UN", "VERSAO"});
        database->CreateTableLink("tabela_pro", link, "tabela_pro", {"CODIGO", "DESCRICAO"});
        database->Close();
    }
    // The reply the server gives to the configuration read.
    void answerConfiguration(const Variant& unit = Variant(2),
                             const Variant& version = Variant("10.04.0002")) {
        transport->queueRows({"MINHA_UN", "VERSAO"}, {{unit, version}});
    }
    std::string copyFolder() const {
        return (folder / "perfil" / "Temp" / kExecutable).string() + "/";
    }
    // The text of the first field of the first row of an Access-form SELECT.
    std::string readValue(Camada_BaseDados& layer, const std::string& sql) {
        auto rs = layer.CONSULTA_Carregar(sql, false, true, 270);
        std::string value =
            rs->Fields(0).Value().isNull() ? "NULL" : rs->Fields(0).Value().toText();
        rs->Close();
        return value;
    }

    taliv::tests::TempFolder temp{"taliv-camada"};
    std::filesystem::path folder = temp.path();
    taliv::tests::InFolder inside{folder};
    RecordingHost host;
    dao::Engine engine{host, "R$ "};
    std::shared_ptr<dao::tests::ScriptedTransport> transport =
        std::make_shared<dao::tests::ScriptedTransport>();
    std::vector<std::unique_ptr<Camada_BaseDados>> layers;
};

}  // namespace tests
}  // namespace taliv
