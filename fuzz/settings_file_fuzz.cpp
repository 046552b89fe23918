// The reader of the installation's settings file (servidor-tc506m.ini), on any bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "settings/installation_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    taliv::InstallationSettings settings = taliv::readInstallationSettings(in);
    (void)settings.databaseConnect();
    (void)settings.formerDatabaseConnects();
    return 0;
}
