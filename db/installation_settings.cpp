/*
 * Builds the former password connect strings and the path of the installation settings file.
 */
#include "db/installation_settings.h"

#include "platform/runtime_error.h"

namespace taliv {

std::vector<std::string> InstallationSettings::formerDatabaseConnects() const {
    std::vector<std::string> connects;
    // Each former password becomes ";pwd=" followed by the password, in the settings' order.
    for (const auto& password : formerDatabasePasswords)
        connects.push_back(";pwd=" + password);
    return connects;
}

std::string installationSettingsPath(const std::string& folder) {
    if (folder.empty())
        return kInstallationSettingsFileName;
    // A slash is added only when the folder lacks one, so "cfg" and "cfg/" give the same path. An
    // empty folder gives the bare file name.
    return folder + (folder.back() == '/' ? "" : "/") + kInstallationSettingsFileName;
}

InstallationSettings loadInstallationSettings(const std::string&) {
    return {};
}

void saveInstallationSettings(const InstallationSettings&, const std::string& path) {
    throw RuntimeError(err::kPathFileAccess, "Não foi possível gravar " + path, "taliv-db");
}

}  // namespace taliv
