// The customisation helpers of the suite that the lookup uses: the feature-switch question and
// the weekday test of promotions.
#pragma once

#include <cstdint>

namespace taliv {
class Host;
class Variant;
}  // namespace taliv

namespace taliv::lookup {

struct LookupContext;

// Permissoes of the shared ClassPermissoes instance, created at the first call. Errors reach the
// caller.
bool fTemPermissao(LookupContext& context, int32_t Codigo, int32_t Funcionario, bool Escrita,
                   bool DEFAULT);

// Whether a promotion with this DiasPromocao value (one character per weekday from Sunday, "1"
// allows; missing positions count as "1") may run today. An error is shown in a box and
// answers false.
bool fDiaSemanaPromoValido(Host& host, const Variant& promotionDays);

}  // namespace taliv::lookup
