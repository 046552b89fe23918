#include "db/engine/odbc/install_transport.h"

#include "db/installation_settings.h"

namespace taliv::dao {

std::shared_ptr<odbc::OdbcConnectionPool> InstalarTransporteOdbc(Engine& engine,
                                                                 odbc::PasswordProvider senha) {
    odbc::OdbcPoolOptions options;
    options.password = std::move(senha);
    auto pool = std::make_shared<odbc::OdbcConnectionPool>(std::move(options));
    engine.SetTransportFactory(odbc::makeOdbcTransportFactory(pool));
    return pool;
}

odbc::PasswordProvider senhaSqlServerDasConfiguracoes(std::string settingsPath) {
    return [path = std::move(settingsPath)] {
        return loadInstallationSettings(path).sqlServerPassword;
    };
}

}  // namespace taliv::dao
