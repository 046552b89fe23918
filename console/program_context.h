// ProgramContext: the console's program-wide values, built once in main and handed down to the
// window, the database layer, the product lookup and the theme - the program's paths, the
// installation's settings (servidor-tc506m.ini, read once), the regional currency symbol, the
// clock, the database engine and the program-wide layer instance. Nothing of it lives in a
// static. Window thread only; the host must outlive it.
#pragma once

#include <memory>
#include <string>

#include "db/engine/engine.h"
#include "db/layer/program_layer.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/program_paths.h"
#include "settings/installation_settings.h"

namespace taliv {

struct ProgramContext {
    ProgramContext(Host& host, ProgramPaths paths, InstallationSettings settings,
                   std::string currencySymbol);
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    Host& host;
    // Every time the program reads: the host's clock.
    Clock& clock;
    const ProgramPaths paths;
    const InstallationSettings settings;
    // SimboloMoeda: the currency symbol with its trailing blank, in front of every price text.
    const std::string currencySymbol;
    // The engine every database of the program is opened with.
    dao::Engine engine;
    // The program-wide Camada_BaseDados instance, on `engine`.
    ProgramLayer layer;
};

// The context of this process: its paths, the settings file in the data folder and the
// locale's currency symbol. A settings file that cannot be read raises RuntimeError 75.
std::unique_ptr<ProgramContext> readProgramContext(Host& host);

}  // namespace taliv
