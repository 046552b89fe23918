/*
 * Maps the engine's error numbers to Portuguese descriptions and raises engine failures. describe
 * looks a number up in a fixed table and falls back to errorDescription for numbers it lacks;
 * describeFile puts a file path into the text of six file errors and otherwise defers to describe.
 * EngineState::raise first replaces the shared error collection with the new entries and then
 * throws the last of them, so after a failure Errors holds that failure's entries with the thrown
 * error at the end. ErrorCollection::Item is the range-checked read of that collection.
 */
#include <map>
#include <utility>

#include "db/engine/detail/engine_state.h"
#include "db/engine/error_numbers.h"
#include "platform/runtime_error.h"

namespace taliv::dao {

// Indices are 0-based: a negative index, or one equal to or beyond Count(), raises 3265 with
// source "DAO.Errors" instead of reading outside the vector. With two entries, Item(1) is the last
// one and Item(2) raises.
const ErrorEntry& ErrorCollection::Item(int32_t index) const {
    if (index < 0 || index >= Count()) {
        throw RuntimeError(jet::kItemNotFound, jet::describe(jet::kItemNotFound), "DAO.Errors");
    }
    return entries_[static_cast<size_t>(index)];
}

std::string jet::describe(int32_t number) {
    // The table is built once, on the first call, and shared by every later call; C++ makes that
    // first initialisation thread-safe.
    static const std::map<int32_t, std::string> texts = {
        {kReserved, "Erro reservado; não há mensagem para este erro."},
        {kTableLockedExclusively, "A tabela já está aberta exclusivamente por outro usuário."},
        {kTableExists, "A tabela já existe."},
        {kObjectAlreadyExists, "O objeto já existe."},
        {kNoCurrentRecord, "Nenhum registro atual."},
        {kDuplicateKey,
         "As alterações solicitadas para a tabela não tiveram êxito porque criariam valores "
         "duplicados no índice, chave primária ou relação. Altere os dados no campo ou nos campos "
         "que contêm os dados duplicados, remova o índice ou redefina o índice para permitir "
         "entradas duplicadas e tente novamente."},
        {kFileNotFound, "Não foi possível encontrar o arquivo."},
        {kTransactionNotStarted,
         "Você tentou confirmar ou reverter uma transação sem antes iniciá-la."},
        {kInvalidPath, "O caminho não é válido."},
        {kAmbiguousField,
         "O campo especificado pode se referir a mais de uma tabela listada na cláusula FROM da "
         "instrução SQL."},
        {kInsertSyntax, "Erro de sintaxe na instrução INSERT INTO."},
        {kUpdateSyntax, "Erro de sintaxe na instrução UPDATE."},
        {kValidationRule,
         "Um ou mais valores foram proibidos pela regra de validação definida para a tabela."},
        {kValueCountMismatch,
         "O número de valores da consulta e o número de campos de destino não coincidem."},
        {kIndexExists, "A tabela já tem um índice com este nome."},
        {kFieldInIndex,
         "Não é possível excluir um campo que faz parte de um índice ou é necessário ao sistema "
         "de relacionamentos."},
        {kReadOnlyDatabase, "Não é possível atualizar. Banco de dados ou objeto somente leitura."},
        {kNotValidPassword, "Senha inválida."},
        {kDiskOrNetworkError, "Erro de disco ou de rede."},
        {kDiskFull, "Não há espaço suficiente no disco."},
        {kFieldTooSmall,
         "O campo é pequeno demais para aceitar a quantidade de dados que você tentou adicionar. "
         "Tente inserir ou colar menos dados."},
        {kCannotOpenDatabase,
         "Não é possível abrir o banco de dados. Talvez ele não seja um banco de dados reconhecido "
         "pelo seu aplicativo ou o arquivo esteja corrompido."},
        {kCannotOpenFile,
         "O mecanismo de banco de dados não pode abrir o arquivo. Ele já está aberto "
         "exclusivamente por outro usuário, ou você precisa de permissão para ver seus dados."},
        {kTooFewParameters, "Parâmetros insuficientes. Eram esperados 1."},
        {kCannotExecuteSelect, "Não é possível executar uma consulta seleção."},
        {kSyntaxError, "Erro de sintaxe na expressão de consulta."},
        {kTableNotFound,
         "O mecanismo de banco de dados não pôde encontrar a tabela ou consulta de entrada. "
         "Verifique se ela existe e se o nome foi digitado corretamente."},
        {kUndefinedFunction, "Função indefinida na expressão."},
        {kCharactersAfterEnd, "Caracteres encontrados após o fim da instrução SQL."},
        {kOdbcCallFailed, "ODBC--falha na chamada."},
        {kOdbcConnectionFailed, "ODBC--falha na conexão."},
        {kDatabaseAlreadyExists, "O banco de dados já existe."},
        {kInvalidOperation, "Operação inválida."},
        {kOperationNotSupported, "A operação não é suportada para este tipo de objeto."},
        {kLockedByUser, "Não foi possível atualizar; bloqueado no momento."},
        {kItemNotFound, "Item não encontrado nesta coleção."},
        {kFieldCannotBeNull, "O campo não pode conter um valor nulo."},
        {kUnrecognizedFormat, "Formato de banco de dados não reconhecido."},
        {kOpenedExclusively,
         "Você tentou abrir um banco de dados que já está aberto exclusivamente por outro "
         "usuário. Tente novamente quando o banco de dados estiver disponível."},
        {kObjectInvalid, "Objeto inválido ou não mais definido."},
        {kDataTypeMismatch, "Tipo de dados incompatível na expressão de critério."},
        {kNeedsExclusiveAccess,
         "Não é possível alterar a senha em um banco de dados compartilhado aberto."},
    };
    auto found = texts.find(number);
    // Example: describe(3021) gives "Nenhum registro atual."; a number with no entry here gets
    // errorDescription(number) instead.
    return found != texts.end() ? found->second : errorDescription(number);
}

std::string jet::describeFile(int32_t number, const std::string& path) {
    // The text before and after the file's name.
    static const std::map<int32_t, std::pair<std::string, std::string>> texts = {
        {kFileNotFound, {"Não foi possível encontrar o arquivo '", "'."}},
        {kInvalidPath,
         {"'",
          "' não é um caminho válido. Verifique se o nome do caminho está digitado "
          "corretamente."}},
        {kCannotOpenDatabase,
         {"Não é possível abrir o banco de dados '",
          "'. Talvez ele não seja um banco de dados reconhecido pelo seu aplicativo ou o arquivo "
          "esteja corrompido."}},
        {kCannotOpenFile,
         {"O mecanismo de banco de dados não pode abrir o arquivo '",
          "'. Ele já está aberto exclusivamente por outro usuário, ou você precisa de permissão "
          "para ver seus dados."}},
        {kUnrecognizedFormat, {"Formato de banco de dados não reconhecido '", "'."}},
        {kDatabaseAlreadyExists, {"O banco de dados '", "' já existe."}},
    };
    // Example: describeFile(3204, "dados.mdb") gives "O banco de dados 'dados.mdb' já existe."; a
    // number outside these six, such as 3021, gives describe(3021), and the path is dropped.
    auto found = texts.find(number);
    return found != texts.end() ? found->second.first + path + found->second.second
                                : describe(number);
}

std::string jet::describeCreationFailure(const std::string& path, const std::string& reason) {
    // The reason is put in as given, inside parentheses: ("dados.mdb", "disk I/O error") gives
    // "Não foi possível criar o banco de dados 'dados.mdb' (disk I/O error)."
    return "Não foi possível criar o banco de dados '" + path + "' (" + reason + ").";
}

namespace detail {

void EngineState::raise(int32_t number, std::string description, std::string source) {
    // Wraps the single error in a one-entry list, so an ordinary failure also replaces the whole
    // collection rather than adding to it.
    raise({ErrorEntry{number, std::move(description), std::move(source)}});
}

void EngineState::raise(std::vector<ErrorEntry> entries) {
    // The last entry is copied before the vector is moved into the collection, because entries is
    // a moved-from vector afterwards. entries must not be empty: back() on an empty vector is
    // undefined.
    ErrorEntry last = entries.back();
    errors.replace(std::move(entries));
    // The thrown error repeats the last entry, so when a pass-through query fails the caller
    // catches 3146 or 3151 while the driver's entries before it stay readable through Errors.
    throw RuntimeError(last.Number, last.Description, last.Source);
}

}  // namespace detail
}  // namespace taliv::dao
