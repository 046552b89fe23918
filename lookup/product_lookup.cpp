/*
 * Wires the lookup for the console. ProductLookup owns the LookupContext built from the program
 * layer. makeProductSearch wraps one shared instance in a std::function, so the contract can be
 * copied while every copy queries through the same context and its cached permission and config
 * instances.
 */
#include "lookup/product_lookup.h"

#include "lookup/AcharProduto.h"

namespace taliv::lookup {

ProductLookup::ProductLookup(Host& host, ProgramLayer& layer, std::string currencySymbol,
                             LookupSettings settings)
    : context_(
          host, layer.instance(), [&layer] { return layer.newInstance(); },
          std::move(currencySymbol), std::move(settings)) {}

bool ProductLookup::operator()(const std::string& code, std::string& description,
                               std::string& price) {
    return BuscarProduto(context_, code, description, price);
}

LookupSettings readLookupSettings(const InstallationSettings& installation) {
    LookupSettings settings;
    settings.boxBarcodes = installation.designatedForBoxBarcodes;
    settings.counterPrices = installation.designatedForCounterPrices;
    // databaseFile is not set here and keeps the default from LookupSettings.
    settings.databaseConnect = installation.databaseConnect();
    return settings;
}

ProductSearch makeProductSearch(Host& host, ProgramLayer& layer, std::string currencySymbol,
                                const InstallationSettings& installation) {
    // The shared_ptr keeps the one ProductLookup alive for as long as any copy of the returned
    // function exists.
    auto search = std::make_shared<ProductLookup>(host, layer, std::move(currencySymbol),
                                                  readLookupSettings(installation));
    return [search](const std::string& code, std::string& description, std::string& price) {
        return (*search)(code, description, price);
    };
}

}  // namespace taliv::lookup
