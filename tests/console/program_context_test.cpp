// The console's program context as main builds it: read once from the data folder, and the one
// clock and currency symbol the database engine's SQL functions use.
#include "console/program_context.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/recording_host.h"
#include "tests/support/temp_folder.h"

namespace taliv::tests {
namespace {

namespace fs = std::filesystem;

class ProgramContextTest : public ::testing::Test {
  protected:
    taliv::tests::TempFolder temp{"program-context-test"};
    taliv::tests::InFolder inside{temp.path()};
    RecordingHost host;
};

TEST_F(ProgramContextTest, ReadsTheSettingsOfTheDataFolderAndThePaths) {
    std::ofstream(kInstallationSettingsFileName) << "[BancoDados]\nSenha=abacate\n"
                                                    "[Instalacao]\nCodigoBarrasCaixa=1\n";
    const auto program = readProgramContext(host);

    EXPECT_EQ(program->settings.databaseConnect(), ";pwd=abacate");
    EXPECT_TRUE(program->settings.designatedForBoxBarcodes);
    EXPECT_FALSE(program->settings.designatedForCounterPrices);
    EXPECT_EQ(program->paths.dataFolder, fs::current_path().string() + "\\");
    EXPECT_EQ(&program->clock, static_cast<Clock*>(&host));
    EXPECT_TRUE(host.boxes.empty());
}

// NOW(), DATE() and FORMAT(x, 'Currency') of every database the program opens answer with the
// context's clock and currency symbol.
TEST_F(ProgramContextTest, EngineAnswersWithTheContextsClockAndSymbol) {
    ProgramContext program(host, ProgramPaths{}, InstallationSettings{}, "US$ ");
    host.now = DateTime::fromParts(2026, 12, 19, 8, 15, 30);
    dao::Engine::CreateDatabase("TALIV.MDB", "quintajo");
    auto database = program.engine.OpenDatabase("TALIV.MDB", false, false, ";pwd=quintajo");
    auto rs = database->OpenRecordset(
        "SELECT NOW() AS agora, DATE() AS hoje, "
        "FORMAT(1234.5, 'CURRENCY') AS preco",
        dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields("agora").Value().toText(), "2026-12-19 08:15:30");
    EXPECT_EQ(rs->Fields("hoje").Value().toText(), "2026-12-19");
    const std::string price = rs->Fields("preco").Value().toText();
    EXPECT_EQ(price.rfind("US$ 1", 0), 0u) << price;
    rs->Close();
    database->Close();
}

}  // namespace
}  // namespace taliv::tests
