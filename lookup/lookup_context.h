// The program-wide values of the product lookup, kept in one place: what the lookup takes from
// the program (the host, the program-wide layer instance, the currency symbol and the
// installation's settings) and the two instances it creates on first use and keeps for the
// run - the shared ClassPermissoes of fTemPermissao and the default configBASE. The console
// holds one for the whole run (through ProductLookup); tests make their own. Window thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lookup/ClassPermissoes.h"
#include "lookup/configBASE.h"

namespace taliv {
class Camada_BaseDados;
class Host;
}  // namespace taliv

namespace taliv::lookup {

// Settings of this installation that the lookup needs ([Instalacao] of servidor-tc506m.ini and
// the opening arguments of the database).
struct LookupSettings {
    // Barcode rows may carry their own box quantity and box price (CodigoBarrasCaixa=1).
    bool boxBarcodes = false;
    // Prices come from the price table "Balcão" (PrecoBalcao=1).
    bool counterPrices = false;
    // What configBASE passes to BASE_Definir for its own connection: the console's own opening.
    std::string databaseFile = "TALIV.MDB";
    std::string databaseConnect;
};

// Makes a layer instance of its own, on the program's engine.
using LayerFactory = std::function<std::unique_ptr<Camada_BaseDados>()>;

struct LookupContext {
    LookupContext(Host& host, Camada_BaseDados& base, LayerFactory newLayer,
                  std::string currencySymbol, LookupSettings settings);

    Host& host;
    // The program-wide layer instance: every read of the lookup and of the switches.
    Camada_BaseDados& base;
    // Currency symbol with its trailing blank, in front of every price text.
    std::string currencySymbol;
    LookupSettings settings;
    // Makes configBASE's own layer instance (a second connection to the same database).
    LayerFactory newLayer;

    // Created on first use, kept until the program ends.
    std::unique_ptr<ClassPermissoes> permissions;
    std::unique_ptr<configBASE> config;
};

}  // namespace taliv::lookup
