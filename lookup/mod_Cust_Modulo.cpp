/*
 * Implements the switch question over a ClassPermissoes that the context holds and creates when
 * first needed, and the weekday test of promotion days against the host's local clock.
 */
#include "lookup/mod_Cust_Modulo.h"

#include <string>

#include "lookup/lookup_context.h"
#include "platform/host.h"
#include "platform/runtime_error.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace taliv::lookup {

bool fTemPermissao(LookupContext& context, int32_t Codigo, int32_t Funcionario, bool Escrita,
                   bool DEFAULT) {
    // The first call creates the instance on the context's program-wide layer; later calls reuse
    // it together with its cached rows.
    if (!context.permissions)
        context.permissions = std::make_unique<ClassPermissoes>(context.base);
    return context.permissions->Permissoes(Codigo, Funcionario, Escrita, DEFAULT);
}

bool fDiaSemanaPromoValido(Host& host, const Variant& promotionDays) {
    try {
        // Padding with seven 1s and keeping seven characters lets missing days default to allowed,
        // e.g. "01" becomes "0111111".
        const std::string days = Left(promotionDays.textOrEmpty() + "1111111", 7);
        const int weekday = host.localNow().weekday();
        // weekday runs from 1 (Sunday) to 7 and is used as the 1-based position in the
        // seven-character text.
        return Mid(days, static_cast<size_t>(weekday), 1) == "1";
    } catch (const RuntimeError& e) {
        host.messageBox("Ocorreu o erro " + std::to_string(e.number()) + " - " + e.description() +
                            "\r\nmod_Cust_Modulo.fDiaSemanaPromoValido",
                        MsgIcon::None, MsgButtons::OK);
        return false;
    }
}

}  // namespace taliv::lookup
