// File routines shared by the console's start-up, the database check, the database layer's local
// copy and the theme loader. Paths accept '\' and '/' as separators; relative paths are resolved
// against the current folder. Window thread only: ExisteArquivo and ApagarArquivo let pending
// window events run.
#pragma once

#include <string>

#include "platform/host.h"

namespace taliv {

// Converts a system path ("Dlls\SC504.DLL", "C:\x" style separators) to a native one: every '\'
// becomes '/' and a run of separators becomes one.
std::string nativePath(const std::string& path);

bool ExisteArquivo(Host& host, const std::string& path);
bool ExistePasta(const std::string& path);
// Raises the creation's error: 76 when the parent is missing, 75 over a file or where access is
// refused. One level only.
void CriarPasta(const std::string& path);
void ApagarArquivo(Host& host, const std::string& path);
// Nothing when the source is missing or is the target itself; a copy error reaches the caller and
// leaves no partial target, and a failed move keeps its source.
void CopiarArquivo(Host& host, const std::string& source, const std::string& target,
                   bool deleteSource);
// Copies `source` over `target` (made or emptied), keeping the source's permissions and
// modification time. A link in the target's place is refused (75, naming it), never written
// through; a copy onto the source itself raises 75. Any failure raises its run-time error and
// leaves no partial target. Native paths.
void copyFileOver(const std::string& source, const std::string& target);
// Moves every file of the extension in `dataFolder` (ProgramPaths::dataFolder) into its
// subfolder. Errors are gathered; one information box at the end when any step failed.
void OrganizarArquivos(Host& host, const std::string& dataFolder, const std::string& extension,
                       const std::string& subfolder);

}  // namespace taliv
