// File tests and copies around the database file and its per-user local copy. Paths accept
// '\' and '/'; every test answers false on any failure.
#include <filesystem>

#include "db/layer/Camada_BaseDados.h"
#include "db/layer/sql_text.h"
#include "platform/modulo.h"
#include "platform/text.h"

namespace taliv {

namespace fs = std::filesystem;

bool Camada_BaseDados::Outros_Arquivos_ExisteDiretorio(const std::string& vDiretorio) {
    return ExistePasta(vDiretorio);
}

bool Camada_BaseDados::Outros_Arquivos_ExisteArquivo(const std::string& vPath) {
    return ExisteArquivo(host_, vPath);
}

std::string Camada_BaseDados::Outros_Arquivos_RetornaBanco(const std::string& vLocalBanco) {
    auto pos = vLocalBanco.find_last_of("\\/");
    return pos == std::string::npos ? vLocalBanco : vLocalBanco.substr(pos + 1);
}

void Camada_BaseDados::pExcluirArquivoLocal(const std::string& vArquivo) {
    std::error_code error;
    fs::remove(nativePath(vArquivo), error);
}

// Copies over any file at the target, never through a link there; raises RuntimeError 75
// naming the target on failure.
void Camada_BaseDados::copyFile(const std::string& source, const std::string& target) {
    try {
        copyFileOver(nativePath(source), nativePath(target));
    } catch (const RuntimeError& error) {
        throw RuntimeError(
            err::kPathFileAccess,
            "Erro de acesso ao caminho/arquivo: " + target + " (" + error.description() + ")",
            "Camada_BaseDados");
    }
}

// The folder of the local copy, by the program's identity: the price-check terminals' program,
// the suite's main program, or any other program in a folder of its own executable name.
std::string Camada_BaseDados::copyFolder() const {
    const std::string temp = profileFolder_ + "/Temp/";
    if (sql_text::contains(UCase(host_.programTitle()), "BUSCA PREÇO"))
        return temp + "Terminais/";
    if (UCase(executableName_) == "TALIV")
        return temp;
    return temp + executableName_ + "/";
}

}  // namespace taliv
