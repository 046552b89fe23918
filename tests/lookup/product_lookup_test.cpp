// The lookup as the console wires it: the program-wide layer instance, the settings of
// servidor-tc506m.ini in the data folder and the currency symbol.
#include "lookup/product_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base_fixture.h"
#include "platform/number_format.h"

namespace taliv::lookup::tests {
namespace {

// Runs in the data folder, as the console does, and goes back afterwards.
struct NaPasta {
    explicit NaPasta(const std::filesystem::path& pasta)
        : anterior(std::filesystem::current_path()) {
        std::filesystem::current_path(pasta);
    }
    ~NaPasta() { std::filesystem::current_path(anterior); }
    std::filesystem::path anterior;
};

TEST(ProductLookupTest, InstallationSettingsAndCurrencySymbolReachTheTexts) {
    overrideRegionalSeparators(NumberSeparators{',', '.'});
    BaseFixture fixture;
    std::ofstream(fixture.pasta / "servidor-tc506m.ini")
        << "[Instalacao]\nCodigoBarrasCaixa=1\nPrecoBalcao=1\n";
    NaPasta naPasta(fixture.pasta);

    ProgramLayer camada(fixture.host, fixture.motor, fixture.programa);
    camada.instance().BASE_Definir(fixture.arquivo, ";pwd=quintajo", true, true, false, false,
                                   false, false);
    const InstallationSettings ajustes = loadInstallationSettings(installationSettingsPath());
    BuscaProduto buscar = criarBuscaProduto(fixture.host, camada, "US$ ", ajustes);
    std::string descricao, preco;
    ASSERT_TRUE(buscar("7891000200200", descricao, preco));
    EXPECT_EQ(descricao, "LEITE INTEGRAL 1L ( x 12 )");
    EXPECT_EQ(preco, "US$ 30,00 / UN");

    ASSERT_TRUE(buscar("1001", descricao, preco));
    EXPECT_EQ(preco, "US$ 25,50 / UN");  // the counter price table

    descricao = preco = "antes";
    EXPECT_FALSE(buscar("nada", descricao, preco));
    EXPECT_EQ(descricao, "antes");
    EXPECT_TRUE(fixture.host.boxes.empty());
    overrideRegionalSeparators(std::nullopt);
}

}  // namespace
}  // namespace taliv::lookup::tests
