/*
 * Wires the ODBC transport into an engine through one shared connection pool. It also builds a
 * password provider that rereads the settings file each time it is called.
 */
#include "db/engine/odbc/install_transport.h"

#include <filesystem>

#include "settings/installation_settings.h"

namespace taliv::dao {

std::shared_ptr<odbc::OdbcConnectionPool> installOdbcTransport(Engine& engine,
                                                               odbc::PasswordProvider password) {
    odbc::OdbcPoolOptions options;
    options.password = std::move(password);
    auto pool = std::make_shared<odbc::OdbcConnectionPool>(std::move(options));
    engine.SetTransportFactory(odbc::makeOdbcTransportFactory(pool));
    return pool;
}

odbc::PasswordProvider sqlServerPasswordFromSettings(std::string settingsPath) {
    // Made absolute now: a later change of the current folder must not lose the settings.
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(settingsPath, ignored);
    // When absolute() fails it returns an empty path and puts the error in ignored, so the path as
    // given is captured instead.
    return [path = absolute.empty() ? settingsPath : absolute.string()] {
        return loadInstallationSettings(path).sqlServerPassword;
    };
}

}  // namespace taliv::dao
