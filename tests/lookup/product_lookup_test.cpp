// The lookup as the console wires it: settings of servidor-tc506m.ini in the data folder.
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

    std::string simbolo = "R$ ";
    BuscaProduto buscar = criarBuscaProduto(fixture.host, *fixture.base, [&] { return simbolo; });
    std::string descricao, preco;
    ASSERT_TRUE(buscar("7891000200200", descricao, preco));
    EXPECT_EQ(descricao, "LEITE INTEGRAL 1L ( x 12 )");
    EXPECT_EQ(preco, "R$ 30,00 / UN");

    simbolo = "US$ ";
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
