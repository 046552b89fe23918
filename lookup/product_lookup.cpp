#include "lookup/product_lookup.h"

#include "lookup/AcharProduto.h"

namespace taliv::lookup {

ProductLookup::ProductLookup(Host& host, Camada_BaseDados& base, std::string simboloMoeda,
                             InstalacaoLookup instalacao)
    : valores_(host, base, std::move(simboloMoeda), std::move(instalacao)) {}

bool ProductLookup::operator()(const std::string& codigo, std::string& descricao,
                               std::string& preco) {
    return BuscarProduto(valores_, codigo, descricao, preco);
}

InstalacaoLookup lerInstalacaoLookup(const InstallationSettings& ajustes) {
    InstalacaoLookup instalacao;
    instalacao.codigoBarrasCaixa = ajustes.designatedForBoxBarcodes;
    instalacao.precoBalcao = ajustes.designatedForCounterPrices;
    instalacao.conexaoBanco = ajustes.databaseConnect();
    return instalacao;
}

BuscaProduto criarBuscaProduto(Host& host, Camada_BaseDados& base, std::string simboloMoeda) {
    auto busca = std::make_shared<ProductLookup>(
        host, base, std::move(simboloMoeda),
        lerInstalacaoLookup(loadInstallationSettings(installationSettingsPath())));
    return [busca](const std::string& codigo, std::string& descricao, std::string& preco) {
        return (*busca)(codigo, descricao, preco);
    };
}

BuscaProduto criarBuscaProduto(Host& host, Camada_BaseDados& base,
                               std::function<std::string()> simboloMoeda) {
    auto busca = std::make_shared<ProductLookup>(
        host, base, std::string(),
        lerInstalacaoLookup(loadInstallationSettings(installationSettingsPath())));
    return [busca, simboloMoeda = std::move(simboloMoeda)](
               const std::string& codigo, std::string& descricao, std::string& preco) {
        busca->valores().simboloMoeda = simboloMoeda();
        return (*busca)(codigo, descricao, preco);
    };
}

}  // namespace taliv::lookup
