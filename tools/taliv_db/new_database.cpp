#include "tools/taliv_db/new_database.h"

#include <stdlib.h>

#include <filesystem>
#include <ostream>

#include "db/engine/engine.h"
#include "db/engine/lock_file.h"
#include "platform/no_follow.h"
#include "settings/installation_settings.h"

namespace taliv::tools {

bool refusedAsLink(const std::string& file, ToolContext& context) {
    if (!isPlantedLink(file))
        return false;
    context.err << "taliv-db: " << linkRefusal(file) << "\n";
    return true;
}

int makeDatabaseFile(const std::string& file, bool force, ToolContext& context,
                     const std::function<void(dao::Database& db)>& fill) {
    if (refusedAsLink(file, context))
        return 1;
    InstallationSettings configured = loadInstallationSettings(installationSettingsPath());

    // Replacing a file in use would pull it from under its users.
    dao::LockFile inUse;
    bool exists = std::filesystem::exists(file);
    if (exists && !force) {
        context.err << "taliv-db: o arquivo '" << file
                    << "' já existe; use --force para substituí-lo\n";
        return 1;
    }
    if (exists && inUse.acquire(file, true) != dao::LockFile::Result::Acquired) {
        context.err << "taliv-db: o arquivo '" << file
                    << "' está em uso; feche os programas que o usam e tente novamente\n";
        return 1;
    }

    // Built in a private folder made beside the target (no one else can plant a file or a link
    // in it) and renamed over the target, so a failure leaves nothing half made.
    std::filesystem::path target(file);
    std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
    std::string folderTemplate = (parent / ".taliv-db-init-XXXXXX").string();
    if (!mkdtemp(folderTemplate.data())) {
        context.err << "taliv-db: não foi possível criar o arquivo '" << file << "'\n";
        return 1;
    }
    const std::filesystem::path privateFolder(folderTemplate);
    const std::string temporary = (privateFolder / "TALIV.MDB").string();
    try {
        dao::Engine::CreateDatabase(temporary, configured.databasePassword);
        dao::Engine& engine = context.engine;
        auto db = engine.OpenDatabase(temporary, true, false, configured.databaseConnect());
        fill(*db);
        db->Close();  // the last one out folds the write-ahead log into the file
        // A log left beside the old file by a program that died would be replayed into the new
        // one: it goes first (the old file is not in use, its lock file is ours).
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            std::filesystem::remove(file + suffix);
        std::filesystem::rename(temporary, target);
        std::filesystem::remove_all(privateFolder);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(privateFolder, ignored);
        throw;
    }
    return 0;
}

}  // namespace taliv::tools
