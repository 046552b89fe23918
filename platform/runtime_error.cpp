/*
 * Maps run-time error numbers to their Portuguese catalogue descriptions and builds RuntimeError
 * from a number, a description and the raising routine. The catalogue constructor delegates to the
 * full one. The full one also passes the description to std::runtime_error, so what() and
 * description() give the same text.
 */
#include "platform/runtime_error.h"

#include <utility>

namespace taliv {

std::string errorDescription(int32_t number) {
    switch (number) {
        case err::kInvalidCall: return "Chamada de procedimento ou argumento inválido";
        case err::kOverflow: return "Estouro";
        case err::kOutOfMemory: return "Memória insuficiente";
        case err::kSubscriptOutOfRange: return "Subscrito fora do intervalo";
        case err::kDivisionByZero: return "Divisão por zero";
        case err::kTypeMismatch: return "Tipos incompatíveis";
        case err::kFileNotLoaded: return "Erro ao carregar a DLL";
        case err::kBadFileNameOrNumber: return "Nome ou número de arquivo incorreto";
        case err::kFileNotFound: return "Arquivo não encontrado";
        case err::kFileAlreadyOpen: return "Arquivo já aberto";
        case err::kDeviceIo: return "Erro de E/S no dispositivo";
        case err::kFileAlreadyExists: return "Arquivo já existe";
        case err::kDiskFull: return "Disco cheio";
        case err::kTooManyFiles: return "Arquivos demais";
        case err::kPermissionDenied: return "Permissão negada";
        case err::kPathFileAccess: return "Erro de acesso ao caminho/arquivo";
        case err::kPathNotFound: return "Caminho não encontrado";
        case err::kObjectNotSet: return "Variável de objeto ou variável de bloco With não definida";
        case err::kInvalidUseOfNull: return "Uso inválido de Null";
        case err::kEntryPointNotFound: return "Ponto de entrada de DLL não encontrado";
        case err::kItemNotFound: return "Item não encontrado nesta coleção.";
        // Every number without a case above gets this generic description.
        default: return "Erro definido pelo aplicativo ou pelo objeto";
    }
}

// RuntimeError(err::kOverflow, "Format") carries number 6, description "Estouro" and source
// "Format".
RuntimeError::RuntimeError(int32_t number, std::string source)
    : RuntimeError(number, errorDescription(number), std::move(source)) {}

// The base is built from description before the member initializers run, so the move into
// description_ comes only after the base has its copy.
RuntimeError::RuntimeError(int32_t number, std::string description, std::string source)
    : std::runtime_error(description),
      number_(number),
      description_(std::move(description)),
      source_(std::move(source)) {}

}  // namespace taliv
