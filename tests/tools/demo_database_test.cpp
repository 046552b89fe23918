// The demo database answers the codes of docs/demo.md as the document says.
#include <gtest/gtest.h>

#include <sstream>

#include "db/layer/program_layer.h"
#include "lookup/AcharProduto.h"
#include "lookup/lookup_context.h"
#include "platform/number_format.h"
#include "platform/recording_host.h"
#include "tests/support/temp_folder.h"
#include "tools/taliv_db/demo_database.h"

namespace taliv::lookup::tests {
namespace {

TEST(DemoDatabaseTest, DocumentedCodesShowTheirTexts) {
    overrideRegionalSeparators(NumberSeparators{',', '.'});
    const taliv::tests::TempFolder pasta("taliv-demo");
    const std::string arquivo = pasta.file("TALIV.MDB");

    std::istringstream entrada;
    std::ostringstream saida, erro;
    RecordingHost host;
    dao::Engine motor(host, "R$ ");
    tools::ToolContext contexto{entrada, saida, erro, motor};
    ASSERT_EQ(tools::runTool({"demo", "--file", arquivo}, contexto), 0) << erro.str();
    EXPECT_NE(tools::runTool({"demo", "--file", arquivo}, contexto), 0);  // never overwritten

    host.now = DateTime::fromParts(2026, 12, 14, 10, 0, 0);  // a Monday
    const ProgramPaths programa;
    ProgramLayer camada(host, motor, programa);
    Camada_BaseDados& base = camada.instance();
    const auto novaCamada = [&camada] { return camada.newInstance(); };
    base.BASE_Definir(arquivo, ";pwd=quintajo", true, true, false, false, false, false);
    EXPECT_EQ(base.VersaoBase, "10");

    const struct {
        const char* codigo;
        bool caixa, balcao;
        const char* descricao;
        const char* preco;
    } casos[] = {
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
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        LookupSettings instalacao;
        instalacao.boxBarcodes = caso.caixa;
        instalacao.counterPrices = caso.balcao;
        instalacao.databaseFile = arquivo;
        instalacao.databaseConnect = ";pwd=quintajo";
        LookupContext valores(host, base, novaCamada, "R$ ", instalacao);
        std::string descricao, preco;
        const bool achou = BuscarProduto(valores, caso.codigo, descricao, preco);
        EXPECT_EQ(achou, caso.descricao != nullptr);
        if (caso.descricao) {
            EXPECT_EQ(descricao, caso.descricao);
            EXPECT_EQ(preco, caso.preco);
        }
    }
    host.now = DateTime::fromParts(2026, 12, 19, 10, 0, 0);  // a Saturday
    LookupSettings instalacao;
    instalacao.databaseFile = arquivo;
    LookupContext valores(host, base, novaCamada, "R$ ", instalacao);
    std::string descricao, preco;
    ASSERT_TRUE(BuscarProduto(valores, "2001", descricao, preco));
    EXPECT_EQ(preco, "R$ 18,90 / UN");
    EXPECT_TRUE(host.boxes.empty());

    overrideRegionalSeparators(std::nullopt);
}

}  // namespace
}  // namespace taliv::lookup::tests
