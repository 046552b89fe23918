// ProgramPaths: where the running program finds its files, read once at start-up from the
// process (current folder, program file, the user's account) and handed to whoever needs them.
#pragma once

#include <string>

namespace taliv {

struct ProgramPaths {
    // The data folder (CaminhoPrograma): the current folder at start-up, with a trailing '\'
    // (one already ending in '/' is kept), so that dataFolder + "Dlls\\" is a usable path.
    std::string dataFolder;
    // The folder of the running program file, without a trailing separator (media, playlists,
    // the link library's working folder). $TALIV_PROGRAM_FOLDER, when set, names another one: a
    // packaged install keeps these files in its data folder, the program's own being read-only.
    std::string programFolder;
    // The program file's name without extension.
    std::string executableName;
    // The user's profile folder: $HOME, else the account's home folder.
    std::string profileFolder;
};

// The data folder's spelling of a folder: with a trailing '\' unless it ends in '\' or '/'.
std::string withTrailingSeparator(const std::string& folder);

// The variable that moves the program folder (a relative value is read from the current folder).
inline constexpr const char* kProgramFolderVariable = "TALIV_PROGRAM_FOLDER";

// The paths of this process, read now.
ProgramPaths readProgramPaths();

}  // namespace taliv
