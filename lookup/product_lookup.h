// ProductLookup: the product lookup as the console wires it - the lookup contract of the price
// display (a cleaned scanned code in; description and price texts out; true when found). It
// holds the lookup's program-wide values, so the console makes one at start-up from its program
// context (the layer, the currency symbol, the installation's settings) and keeps it for the run.
// Errors of a price query propagate as RuntimeError for the console's Consulta to log.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "db/layer/program_layer.h"
#include "lookup/lookup_context.h"
#include "settings/installation_settings.h"

namespace taliv::lookup {

using ProductSearch =
    std::function<bool(const std::string& code, std::string& description, std::string& price)>;

class ProductLookup {
  public:
    // Reads through the layer's program-wide instance; configBASE gets an instance of its own.
    ProductLookup(Host& host, ProgramLayer& layer, std::string currencySymbol,
                  LookupSettings settings);

    // BuscarProduto: true when found, and then both texts are set; false leaves them as they were.
    bool operator()(const std::string& code, std::string& description, std::string& price);

    LookupContext& context() { return context_; }

  private:
    LookupContext context_;
};

// The installation's lookup settings: [Instalacao] CodigoBarrasCaixa and PrecoBalcao of the
// server's settings file, and the database opening the console itself uses.
LookupSettings readLookupSettings(const InstallationSettings& installation);

// The lookup contract for the console.
ProductSearch makeProductSearch(Host& host, ProgramLayer& layer, std::string currencySymbol,
                                const InstallationSettings& installation);

}  // namespace taliv::lookup
