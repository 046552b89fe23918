// ProductLookup: the product lookup as the console wires it - the lookup contract of the price
// display (a cleaned scanned code in; description and price texts out; true when found). It
// holds the lookup's program-wide values, so the console makes one at start-up, after the
// database is open and the currency symbol is known, and keeps it for the run.
// Errors of a price query propagate as RuntimeError for the console's Consulta to log.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "db/settings/installation_settings.h"
#include "lookup/lookup_context.h"

namespace taliv::lookup {

using BuscaProduto =
    std::function<bool(const std::string& codigo, std::string& descricao, std::string& preco)>;

class ProductLookup {
  public:
    ProductLookup(Host& host, Camada_BaseDados& base, std::string simboloMoeda,
                  InstalacaoLookup instalacao);

    // BuscarProduto: true when found, and then both texts are set; false leaves them as they were.
    bool operator()(const std::string& codigo, std::string& descricao, std::string& preco);

    ValoresLookup& valores() { return valores_; }

  private:
    ValoresLookup valores_;
};

// The installation's lookup settings: [Instalacao] CodigoBarrasCaixa and PrecoBalcao of the
// server's settings file, and the database opening the console itself uses.
InstalacaoLookup lerInstalacaoLookup(const InstallationSettings& ajustes);

// The lookup contract for the console, with the settings of servidor-tc506m.ini in the current
// folder (read once, here).
BuscaProduto criarBuscaProduto(Host& host, Camada_BaseDados& base, std::string simboloMoeda);
// The same, for a console that reads its currency symbol at start-up, after wiring the lookup:
// the symbol is asked of `simboloMoeda` at every scan (e.g. the window's SimboloMoeda).
BuscaProduto criarBuscaProduto(Host& host, Camada_BaseDados& base,
                               std::function<std::string()> simboloMoeda);

}  // namespace taliv::lookup
