#include "lookup/product_lookup.h"

#include "lookup/AcharProduto.h"

namespace taliv::lookup {

ProductLookup::ProductLookup(Host& host, ProgramLayer& camada, std::string simboloMoeda,
                             InstalacaoLookup instalacao)
    : valores_(
          host, camada.instance(), [&camada] { return camada.newInstance(); },
          std::move(simboloMoeda), std::move(instalacao)) {}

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

BuscaProduto criarBuscaProduto(Host& host, ProgramLayer& camada, std::string simboloMoeda,
                               const InstallationSettings& ajustes) {
    auto busca = std::make_shared<ProductLookup>(host, camada, std::move(simboloMoeda),
                                                 lerInstalacaoLookup(ajustes));
    return [busca](const std::string& codigo, std::string& descricao, std::string& preco) {
        return (*busca)(codigo, descricao, preco);
    };
}

}  // namespace taliv::lookup
