/*
 * Gathers the values the console hands around and builds the database engine and layer on them.
 * readProgramContext reads the paths, the settings file and the currency symbol.
 */
#include "console/program_context.h"

#include "platform/currency_symbol.h"

namespace taliv {

ProgramContext::ProgramContext(Host& host, ProgramPaths paths, InstallationSettings settings,
                               std::string currencySymbol)
    : host(host),
      clock(host),
      paths(std::move(paths)),
      settings(std::move(settings)),
      currencySymbol(std::move(currencySymbol)),
      engine(clock, this->currencySymbol),
      layer(host, engine, this->paths) {}

std::unique_ptr<ProgramContext> readProgramContext(Host& host) {
    ProgramPaths paths = readProgramPaths();
    // The installation's settings live beside the database, in the data folder.
    InstallationSettings settings = loadInstallationSettings(installationSettingsPath());
    return std::make_unique<ProgramContext>(host, std::move(paths), std::move(settings),
                                            readCurrencySymbol());
}

}  // namespace taliv
