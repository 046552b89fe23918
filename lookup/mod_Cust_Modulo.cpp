#include "lookup/mod_Cust_Modulo.h"

#include <string>

#include "platform/text.h"
#include "lookup/lookup_context.h"
#include "platform/host.h"
#include "platform/runtime_error.h"
#include "platform/variant.h"

namespace taliv::lookup {

bool fTemPermissao(ValoresLookup& valores, int32_t Codigo, int32_t Funcionario, bool Escrita,
                   bool DEFAULT) {
    if (!valores.permissoes)
        valores.permissoes = std::make_unique<ClassPermissoes>(valores.base);
    return valores.permissoes->Permissoes(Codigo, Funcionario, Escrita, DEFAULT);
}

bool fDiaSemanaPromoValido(Host& host, const Variant& DiasPromocao) {
    try {
        const std::string dias = Left(DiasPromocao.textOrEmpty() + "1111111", 7);
        const int diaSemana = host.localNow().weekday();
        return Mid(dias, static_cast<size_t>(diaSemana), 1) == "1";
    } catch (const RuntimeError& e) {
        host.messageBox("Ocorreu o erro " + std::to_string(e.number()) + " - " + e.description() +
                            "\r\nmod_Cust_Modulo.fDiaSemanaPromoValido",
                        MsgIcon::None, MsgButtons::OK);
        return false;
    }
}

}  // namespace taliv::lookup
