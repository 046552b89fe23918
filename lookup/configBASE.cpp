#include "lookup/configBASE.h"

#include <optional>

#include "db/layer/Camada_BaseDados.h"
#include "lookup/layer_reads.h"
#include "lookup/lookup_context.h"
#include "lookup/mod_Cust_Modulo.h"
#include "platform/runtime_error.h"

namespace taliv::lookup {

namespace {

// Every step of the construction runs with errors ignored: a step that fails is skipped.
template <typename Step>
void ignoringErrors(Step&& step) {
    try {
        step();
    } catch (const RuntimeError&) {
    }
}

}  // namespace

configBASE::configBASE(LookupContext& context) : context_(context) {
    // The row set of tabela_config is read right away and closed, so that no read stays open on
    // the second connection while the switch question may write through the first one.
    bool noRow = true;
    std::optional<Variant> startDigit, codeDigits, priceDigits;
    ignoringErrors([&] {
        AbrirConfiguracao();
        OwnedRecordset config = query(*base_, "SELECT * FROM tabela_config", false);
        struct Closer {
            OwnedRecordset& rs;
            ~Closer() {
                ignoringErrors([&] { closeRecordset(rs); });
            }
        } closeOnExit{config};
        noRow = !hasRow(config);
        ignoringErrors([&] { startDigit = fieldValue(config, "DigitosInicio"); });
        ignoringErrors([&] { codeDigits = fieldValue(config, "DigitosCodigo"); });
        ignoringErrors([&] { priceDigits = fieldValue(config, "DigitosPreco"); });
    });
    // An empty table, or a failed read: the defaults row. It takes effect from the next run.
    ignoringErrors([&] {
        if (!noRow || !base_)
            return;
        base_->EDITAR_CampoValor("digitosinicio", 2, 1);
        base_->EDITAR_CampoValor("digitoscodigo", 4, 1);
        base_->EDITAR_CampoValor("digitospreco", 7, 1);
        base_->EDITAR_Executar_INSERT("tabela_config", true, false, false);
    });
    ignoringErrors([&] { Balanca = fTemPermissao(context_, 9009, 0, false, false); });
    // A digit setting that could not be read (no row, no such column) stays 0.
    ignoringErrors([&] {
        if (startDigit)
            DigitoInicial = startDigit->isNull() ? int16_t{2} : startDigit->toInt16();
    });
    ignoringErrors([&] {
        if (codeDigits)
            DigitosCodigo = codeDigits->isNull() ? int16_t{0} : codeDigits->toInt16();
    });
    ignoringErrors([&] {
        if (priceDigits)
            DigitosPreco = priceDigits->isNull() ? int16_t{0} : priceDigits->toInt16();
    });
    ignoringErrors([&] { Pode_Usar_BOX_v11 = fPodeUsarBox(); });
    base_.reset();
}

configBASE::~configBASE() = default;

void configBASE::AbrirConfiguracao() {
    base_ = context_.newLayer();
    base_->BASE_Definir(context_.settings.databaseFile, context_.settings.databaseConnect, false,
                        true, false, false, false, false);
}

bool configBASE::fPodeUsarBox() {
    if (!base_)
        return false;
    if (!base_->Existe_Campo("TABELA_CODIGO", "QUANTIDADE"))
        return false;
    if (!base_->Existe_Campo("TABELA_CODIGO", "PRECO_VENDA"))
        return false;
    return context_.settings.boxBarcodes;
}

configBASE& defaultConfig(LookupContext& context) {
    if (!context.config)
        context.config = std::make_unique<configBASE>(context);
    return *context.config;
}

}  // namespace taliv::lookup
