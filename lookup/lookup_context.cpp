/*
 * Builds the LookupContext by storing the given references and moving in the symbol, settings and
 * layer factory; the permission and config instances start empty and are made on first use.
 */
#include "lookup/lookup_context.h"

#include "db/layer/Camada_BaseDados.h"

namespace taliv::lookup {

LookupContext::LookupContext(Host& host, Camada_BaseDados& base, LayerFactory newLayer,
                             std::string currencySymbol, LookupSettings settings)
    : host(host),
      base(base),
      currencySymbol(std::move(currencySymbol)),
      settings(std::move(settings)),
      newLayer(std::move(newLayer)) {}

}  // namespace taliv::lookup
