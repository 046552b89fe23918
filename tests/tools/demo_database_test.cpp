// The demo database answers the codes of docs/demo.md as the document says.
#include <gtest/gtest.h>

#include <sstream>

#include "db/layer/program_layer.h"
#include "lookup/AcharProduto.h"
#include "lookup/lookup_context.h"
#include "platform/recording_host.h"
#include "tests/support/scoped_separators.h"
#include "tests/support/temp_folder.h"
#include "tools/taliv_db/demo_database.h"

namespace taliv::lookup::tests {
namespace {

TEST(DemoDatabaseTest, DocumentedCodesShowTheirTexts) {
    // Brazilian separators for this test only, so prices read "27,90".
    const taliv::tests::ScopedSeparators brazilian(taliv::tests::kBrazilianSeparators);
    const taliv::tests::TempFolder folder("taliv-demo");
    const std::string file = folder.file("TALIV.MDB");

    std::istringstream in;
    std::ostringstream out, err;
    RecordingHost host;
    dao::Engine engine(host, "R$ ");
    tools::ToolContext context{in, out, err, engine};
    ASSERT_EQ(tools::runTool({"demo", "--file", file}, context), 0) << err.str();
    // A second run on the same file must fail.
    EXPECT_NE(tools::runTool({"demo", "--file", file}, context), 0);  // never overwritten

    // A Monday, on which 2001 costs 15,90. The Saturday check at the end expects 18,90.
    host.now = DateTime::fromParts(2026, 12, 14, 10, 0, 0);  // a Monday
    const ProgramPaths paths;
    ProgramLayer layer(host, engine, paths);
    Camada_BaseDados& base = layer.instance();
    const auto newLayer = [&layer] { return layer.newInstance(); };
    // Opens the demo file through the program layer, and the version it reads must be "10".
    base.BASE_Definir(file, ";pwd=quintajo", true, true, false, false, false, false);
    EXPECT_EQ(base.VersaoBase, "10");

    // box sets boxBarcodes: 17891000053505 gives the unit at 4,99 without it and the box of 12 at
    // 30,00 with it. counter sets counterPrices, which gives 1001 at 25,50 instead of 27,90. The
    // code of zeros must find nothing.
    const struct {
        const char* code;
        bool box, counter;
        const char* description;
        const char* price;
    } cases[] = {
        {"1001", false, false, "ARROZ TIPO 1 5KG", "R$ 27,90 / UN"},
        {"123", false, false, "CAMISA POLO", "R$ 49,90 / UN"},
        {"7891000053508", false, false, "LEITE INTEGRAL 1L", "R$ 4,99 / UN"},
        {"17891000053505", false, false, "LEITE INTEGRAL 1L", "R$ 4,99 / UN"},
        {"17891000053505", true, false, "LEITE INTEGRAL 1L ( x 12 )", "R$ 30,00 / UN"},
        {"7890000123002", false, false, "CAMISA POLO PRETO G", "R$ 49,90 / UN"},
        {"123001M", false, false, "CAMISA POLO AZUL M", "R$ 59,90 / UN"},
        {"123002g", false, false, "CAMISA POLO PRETO G", "R$ 49,90 / UN"},
        {"TAP150200045", false, false, "TAPETE SALA 1,50 x 2,00 Forn. 045", "R$ 89,90 / M2"},
        {"SER000123", false, false, "RELOGIO DIGITAL", "R$ 120,00 / UN"},
        {"2004200012502", false, false, "QUEIJO MINAS KG", "R$ 12,50"},
        {"2001", false, false, "CAFE TORRADO 500G", "R$ 15,90 / UN"},
        {"1001", false, true, "ARROZ TIPO 1 5KG", "R$ 25,50 / UN"},
        {"3001", false, false, "TOALHA DE BANHO GIGANTE 100% ALGODAO EGIPCIO", "R$ 89,90 / UN"},
        {"0000000000000", false, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        LookupSettings installation;
        installation.boxBarcodes = c.box;
        installation.counterPrices = c.counter;
        installation.databaseFile = file;
        installation.databaseConnect = ";pwd=quintajo";
        // Built anew for each case, so one case's settings never reach the next.
        LookupContext values(host, base, newLayer, "R$ ", installation);
        std::string description, price;
        const bool found = BuscarProduto(values, c.code, description, price);
        EXPECT_EQ(found, c.description != nullptr);
        if (c.description) {
            EXPECT_EQ(description, c.description);
            EXPECT_EQ(price, c.price);
        }
    }
    host.now = DateTime::fromParts(2026, 12, 19, 10, 0, 0);  // a Saturday
    LookupSettings installation;
    installation.databaseFile = file;
    LookupContext values(host, base, newLayer, "R$ ", installation);
    std::string description, price;
    ASSERT_TRUE(BuscarProduto(values, "2001", description, price));
    EXPECT_EQ(price, "R$ 18,90 / UN");
    // No lookup raised a message box on the host.
    EXPECT_TRUE(host.boxes.empty());
}

}  // namespace
}  // namespace taliv::lookup::tests
