// The lookup as the console wires it: the program-wide layer instance, the settings of
// servidor-tc506m.ini in the data folder and the currency symbol.
#include "lookup/product_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base_fixture.h"
#include "tests/support/scoped_separators.h"

namespace taliv::lookup::tests {
namespace {

TEST(ProductLookupTest, InstallationSettingsAndCurrencySymbolReachTheTexts) {
    const taliv::tests::ScopedSeparators brazilian(taliv::tests::kBrazilianSeparators);
    BaseFixture fixture;
    std::ofstream(fixture.folder / "servidor-tc506m.ini")
        << "[Instalacao]\nCodigoBarrasCaixa=1\nPrecoBalcao=1\n";
    taliv::tests::InFolder inFolder(fixture.folder);  // the data folder, as the console runs

    ProgramLayer layer(fixture.host, fixture.engine, fixture.paths);
    layer.instance().BASE_Definir(fixture.file, ";pwd=quintajo", true, true, false, false, false,
                                  false);
    const InstallationSettings installation = loadInstallationSettings(installationSettingsPath());
    ProductSearch search = makeProductSearch(fixture.host, layer, "US$ ", installation);
    std::string description, price;
    ASSERT_TRUE(search("7891000200200", description, price));
    EXPECT_EQ(description, "LEITE INTEGRAL 1L ( x 12 )");
    EXPECT_EQ(price, "US$ 30,00 / UN");

    ASSERT_TRUE(search("1001", description, price));
    EXPECT_EQ(price, "US$ 25,50 / UN");  // the counter price table

    description = price = "antes";
    EXPECT_FALSE(search("nada", description, price));
    EXPECT_EQ(description, "antes");
    EXPECT_TRUE(fixture.host.boxes.empty());
}

}  // namespace
}  // namespace taliv::lookup::tests
