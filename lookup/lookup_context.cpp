#include "lookup/lookup_context.h"

#include "db/layer/Camada_BaseDados.h"

namespace taliv::lookup {

ValoresLookup::ValoresLookup(Host& host, Camada_BaseDados& base, FabricaCamada novaCamada,
                             std::string simboloMoeda, InstalacaoLookup instalacao)
    : host(host),
      base(base),
      simboloMoeda(std::move(simboloMoeda)),
      instalacao(std::move(instalacao)),
      novaCamada(std::move(novaCamada)) {}

}  // namespace taliv::lookup
