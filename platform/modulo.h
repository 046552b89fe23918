// File routines shared by the console's start-up, the database check, the database layer's local
// copy and the theme loader. Paths accept '\' and '/' as separators; relative paths are resolved
// against the current folder. Window thread only: ExisteArquivo and ApagarArquivo let pending
// window events run.
#pragma once

#include <string>

#include "platform/host.h"

namespace taliv {

// The program folder: the current folder at start-up with a trailing backslash. Set once by the
// console's start-up, before OrganizarArquivos first runs.
const std::string& CaminhoPrograma();
void DefinirCaminhoPrograma(const std::string& folder);

// Converts a system path ("Dlls\SC504.DLL", "C:\x" style separators) to a native one.
std::string caminhoNativo(const std::string& path);

bool ExisteArquivo(Host& host, const std::string& path);
bool ExistePasta(const std::string& path);
void CriarPasta(const std::string& path);  // raises the creation's error; one level only
void ApagarArquivo(Host& host, const std::string& path);
void CopiarArquivo(Host& host, const std::string& source, const std::string& target,
                   bool apagarOrigem);
void OrganizarArquivos(Host& host, const std::string& extensao, const std::string& subpasta);

}  // namespace taliv
