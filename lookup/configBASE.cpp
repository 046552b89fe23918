#include "lookup/configBASE.h"

#include <optional>

#include "db/layer/Camada_BaseDados.h"
#include "lookup/layer_reads.h"
#include "lookup/mod_Cust_Modulo.h"
#include "lookup/lookup_context.h"
#include "platform/runtime_error.h"

namespace taliv::lookup {

namespace {

// Every step of the construction runs with errors ignored: a step that fails is skipped.
template <typename Passo>
void ignorandoErros(Passo&& passo) {
    try {
        passo();
    } catch (const RuntimeError&) {
    }
}

}  // namespace

configBASE::configBASE(ValoresLookup& valores) : valores_(valores) {
    // The row set of tabela_config is read right away and closed, so that no read stays open on
    // the second connection while the switch question may write through the first one.
    bool semLinha = true;
    std::optional<Variant> inicio, codigo, preco;
    ignorandoErros([&] {
        AbrirConfiguracao();
        OwnedRecordset config = consultar(*base_, "SELECT * FROM tabela_config", false);
        struct Closer {
            OwnedRecordset& rs;
            ~Closer() {
                ignorandoErros([&] { fechar(rs); });
            }
        } fecharAoSair{config};
        semLinha = !temLinha(config);
        ignorandoErros([&] { inicio = valor(config, "DigitosInicio"); });
        ignorandoErros([&] { codigo = valor(config, "DigitosCodigo"); });
        ignorandoErros([&] { preco = valor(config, "DigitosPreco"); });
    });
    // An empty table, or a failed read: the defaults row. It takes effect from the next run.
    ignorandoErros([&] {
        if (!semLinha || !base_)
            return;
        base_->EDITAR_CampoValor("digitosinicio", 2, 1);
        base_->EDITAR_CampoValor("digitoscodigo", 4, 1);
        base_->EDITAR_CampoValor("digitospreco", 7, 1);
        base_->EDITAR_Executar_INSERT("tabela_config", true, false, false);
    });
    ignorandoErros([&] { Balanca = fTemPermissao(valores_, 9009, 0, false, false); });
    // A digit setting that could not be read (no row, no such column) stays 0.
    ignorandoErros([&] {
        if (inicio)
            DigitoInicial = inicio->isNull() ? int16_t{2} : inicio->toInt16();
    });
    ignorandoErros([&] {
        if (codigo)
            DigitosCodigo = codigo->isNull() ? int16_t{0} : codigo->toInt16();
    });
    ignorandoErros([&] {
        if (preco)
            DigitosPreco = preco->isNull() ? int16_t{0} : preco->toInt16();
    });
    ignorandoErros([&] { Pode_Usar_BOX_v11 = fPodeUsarBox(); });
    base_.reset();
}

configBASE::~configBASE() = default;

void configBASE::AbrirConfiguracao() {
    base_ = valores_.novaCamada();
    base_->BASE_Definir(valores_.instalacao.localBanco, valores_.instalacao.conexaoBanco, false,
                        true, false, false, false, false);
}

bool configBASE::fPodeUsarBox() {
    if (!base_)
        return false;
    if (!base_->Existe_Campo("TABELA_CODIGO", "QUANTIDADE"))
        return false;
    if (!base_->Existe_Campo("TABELA_CODIGO", "PRECO_VENDA"))
        return false;
    return valores_.instalacao.codigoBarrasCaixa;
}

configBASE& configPadrao(ValoresLookup& valores) {
    if (!valores.config)
        valores.config = std::make_unique<configBASE>(valores);
    return *valores.config;
}

}  // namespace taliv::lookup
