/*
 * Reads the running program's paths from the process: the current folder, the program file through
 * /proc/self/exe, the folder named by kProgramFolderVariable, and the user's home. Each helper
 * returns an empty text or path when its source fails, so readProgramPaths itself never fails.
 */
#include "platform/program_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace taliv {
namespace {

std::string currentFolder() {
    std::error_code failed;
    const auto folder = std::filesystem::current_path(failed);
    return failed ? std::string() : folder.string();
}

std::filesystem::path programFile() {
    std::error_code failed;
    const auto file = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::filesystem::path() : file;
}

std::string programFolder(const std::filesystem::path& file) {
    const char* moved = std::getenv(kProgramFolderVariable);
    if (!moved || !*moved)
        return file.parent_path().string();
    // A relative value is resolved against the current folder. A trailing slash leaves an empty
    // file name, so "/opt/x/" becomes "/opt/x", while "/" stays as it is.
    std::filesystem::path folder = std::filesystem::absolute(moved).lexically_normal();
    if (!folder.has_filename() && folder != folder.root_path())
        folder = folder.parent_path();
    return folder.string();
}

std::string profileFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir)
        return account->pw_dir;
    return {};
}

}  // namespace

std::string withTrailingSeparator(const std::string& folder) {
    // An empty folder stays empty; "/srv/data" becomes "/srv/data\".
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        return folder + '\\';
    return folder;
}

ProgramPaths readProgramPaths() {
    const std::filesystem::path file = programFile();
    ProgramPaths paths;
    paths.dataFolder = withTrailingSeparator(currentFolder());
    paths.programFolder = programFolder(file);
    paths.executableName = file.stem().string();
    paths.profileFolder = profileFolder();
    return paths;
}

}  // namespace taliv
