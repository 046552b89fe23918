#include "tools/taliv_db/commands.h"

#include <stdlib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "db/engine/engine.h"
#include "db/engine/error_numbers.h"
#include "db/engine/lock_file.h"
#include "platform/clock.h"
#include "platform/no_follow.h"
#include "platform/runtime_error.h"
#include "platform/transaction.h"
#include "platform/visible_text.h"
#include "settings/installation_settings.h"
#include "tools/taliv_db/csv_import.h"
#include "tools/taliv_db/demo_database.h"
#include "tools/taliv_db/link_commands.h"
#include "tools/taliv_db/mdb_import.h"
#include "tools/taliv_db/new_database.h"
#include "tools/taliv_db/password_input.h"
#include "tools/taliv_db/progress_line.h"
#include "tools/taliv_db/report_commands.h"
#include "tools/taliv_db/schema.h"
#include "tools/taliv_db/web_commands.h"

namespace taliv::tools {
namespace {

constexpr const char* kDefaultFile = "TALIV.MDB";
constexpr size_t kProblemsShown = 50;

struct Options {
    std::string file = kDefaultFile;
    bool force = false;
    std::vector<std::string> positional;
};

// Paths may be written with backslashes, as on the store's other machines.
std::string nativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Reads --file F (and --force where allowed); false with a message on anything else.
bool parseOptions(const std::vector<std::string>& args, bool allowForce, Options& options,
                  ToolContext& context) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--file") {
            if (i + 1 >= args.size()) {
                context.err << "taliv-db: --file precisa do nome do arquivo\n";
                return false;
            }
            options.file = nativePath(args[++i]);
        } else if (args[i].rfind("--file=", 0) == 0) {
            options.file = nativePath(args[i].substr(7));
        } else if (allowForce && args[i] == "--force") {
            options.force = true;
        } else if (args[i].rfind("--", 0) == 0 && args[i] != "--") {
            context.err << "taliv-db: opção desconhecida " << args[i] << "\n";
            return false;
        } else {
            options.positional.push_back(args[i]);
        }
    }
    return true;
}

InstallationSettings settings() {
    return loadInstallationSettings(installationSettingsPath());
}

std::unique_ptr<dao::Database> openConfigured(dao::Engine& engine, const std::string& file,
                                              bool exclusive) {
    return engine.OpenDatabase(file, exclusive, false, settings().databaseConnect());
}

int usageError(const char* name, ToolContext& context);

// A value on one line of tab-separated output: tabs, line breaks, the other control characters
// and backslashes escaped, so that one line is one row and a value reads back.
std::string cell(const Variant& value) {
    return visibleText(value.textOrEmpty(), Backslash::Double);
}

// 0 when everything written to standard output got there (a full disk or a closed pipe is a
// failure too), 1 with a message otherwise.
int outputWritten(ToolContext& context) {
    if (context.out.flush())
        return 0;
    context.err << "taliv-db: não foi possível escrever a saída\n";
    return 1;
}

int runInit(const std::vector<std::string>& args, ToolContext& context) {
    Options options;
    if (!parseOptions(args, true, options, context))
        return 2;
    if (!options.positional.empty())
        return usageError("init", context);
    const std::string& file = options.file;
    const int made = makeDatabaseFile(file, options.force, context, [](dao::Database& db) {
        Transaction transaction(db);
        for (const auto& statement : schemaStatements())
            db.Execute(statement, dao::dbFailOnError);
        db.Execute(configurationRowStatement(), dao::dbFailOnError);
        transaction.commit();
    });
    if (made != 0)
        return made;
    context.out << "Banco de dados criado: " << file << "\n";
    return 0;
}

int runSql(const std::vector<std::string>& args, ToolContext& context) {
    Options options;
    if (!parseOptions(args, false, options, context))
        return 2;
    if (options.positional.size() != 1)
        return usageError("sql", context);
    dao::Engine& engine = context.engine;
    auto db = openConfigured(engine, options.file, false);
    std::unique_ptr<dao::Recordset> rs;
    try {
        rs = db->OpenRecordset(options.positional[0], dao::dbOpenSnapshot);
    } catch (const RuntimeError& error) {
        if (error.number() != dao::jet::kInvalidOperation)
            throw;
        db->Execute(options.positional[0], dao::dbFailOnError);  // not a query: a command
        context.out << db->RecordsAffected() << "\n";
        return outputWritten(context);
    }
    std::vector<std::string> names = rs->FieldNames();
    for (size_t i = 0; i < names.size(); ++i)
        context.out << (i ? "\t" : "") << names[i];
    context.out << "\n";
    for (; !rs->Eof(); rs->MoveNext()) {
        for (int32_t i = 0; i < rs->FieldCount(); ++i) {
            context.out << (i ? "\t" : "") << cell(rs->Fields(i).Value());
        }
        context.out << "\n";
    }
    return outputWritten(context);
}

int runPasswd(const std::vector<std::string>& args, ToolContext& context) {
    Options options;
    if (!parseOptions(args, false, options, context))
        return 2;
    if (!options.positional.empty())
        return usageError("passwd", context);
    const std::string iniPath = installationSettingsPath();
    InstallationSettings configured = loadInstallationSettings(iniPath);

    std::optional<std::string> newPassword =
        readNewPassword(context.in, context.err, passwordProblem);
    if (!newPassword)
        return 1;

    dao::Engine& engine = context.engine;
    const std::string oldPassword = configured.databasePassword;
    {
        auto db = engine.OpenDatabase(options.file, true, false, configured.databaseConnect());
        db->NewPassword(oldPassword, *newPassword);
    }
    configured.databasePassword = *newPassword;
    try {
        saveInstallationSettings(configured, iniPath);
    } catch (const RuntimeError&) {
        // The file must stay openable with what the settings say: put the old password back.
        auto db = engine.OpenDatabase(options.file, true, false, ";pwd=" + *newPassword);
        db->NewPassword(*newPassword, oldPassword);
        throw;
    }
    context.out << "Senha do banco de dados alterada; " << iniPath << " atualizado.\n";
    return 0;
}

int runImportCsv(const std::vector<std::string>& args, ToolContext& context) {
    Options options;
    if (!parseOptions(args, false, options, context))
        return 2;
    if (options.positional.size() != 2)
        return usageError("import-csv", context);
    const std::string& table = options.positional[0];
    const std::string& csvPath = options.positional[1];
    if (refusedAsLink(options.file, context))
        return 1;
    std::ifstream in(csvPath, std::ios::binary);
    if (!in) {
        context.err << "taliv-db: não foi possível ler o arquivo '" << csvPath << "'\n";
        return 1;
    }
    std::error_code sizeUnknown;
    const auto fileSize = std::filesystem::file_size(csvPath, sizeUnknown);

    dao::Engine& engine = context.engine;
    auto db = openConfigured(engine, options.file, false);
    ProgressLine progress(context.err, sizeUnknown ? 0 : static_cast<int64_t>(fileSize));
    ImportResult result = importCsv(*db, table, in, std::ref(progress));
    progress.finish();
    if (!result.problems.empty()) {
        size_t shown = 0;
        for (const auto& problem : result.problems) {
            if (++shown > kProblemsShown)
                break;
            context.err << "taliv-db: " << csvPath;
            if (problem.line > 0)
                context.err << ", linha " << problem.line;
            if (problem.column > 0)
                context.err << ", coluna " << problem.column;
            context.err << ": " << problem.message << "\n";
        }
        if (int64_t more = static_cast<int64_t>(result.problems.size()) -
                           static_cast<int64_t>(kProblemsShown) + result.problemsNotKept;
            more > 0) {
            context.err << "taliv-db: ... e mais " << more << " problemas\n";
        }
        context.err << "taliv-db: nada foi importado\n";
        return 1;
    }
    context.out << result.rowsLoaded << " linhas importadas em " << table << "\n";
    return 0;
}

int runHelp(const std::vector<std::string>&, ToolContext& context);

void printUsage(std::ostream& out) {
    out << "Uso: taliv-db COMANDO [ARGUMENTOS]\n\nComandos:\n";
    for (const auto& command : commands()) {
        out << "  taliv-db " << command.name << " " << command.usage << "\n      "
            << command.summary << "\n";
    }
    out << "\nA senha do banco é a de " << kInstallationSettingsFileName
        << " na pasta atual ([BancoDados] Senha), ou a padrão.\n";
}

int usageError(const char* name, ToolContext& context) {
    for (const auto& command : commands()) {
        if (std::string(command.name) == name) {
            context.err << "Uso: taliv-db " << command.name << " " << command.usage << "\n";
        }
    }
    return 2;
}

int runHelp(const std::vector<std::string>&, ToolContext& context) {
    printUsage(context.out);
    return 0;
}

}  // namespace

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"init", "[--file ARQUIVO] [--force]",
         "cria o banco de dados (padrão TALIV.MDB) com todas as tabelas e a linha de "
         "configuração",
         runInit},
        {"sql", "[--file ARQUIVO] \"INSTRUÇÃO\"",
         "executa uma instrução: SELECT mostra as linhas separadas por tabulação; as demais, o "
         "número de linhas afetadas",
         runSql},
        {"passwd", "[--file ARQUIVO]",
         "troca a senha do banco; a nova senha vem do terminal (sem eco) ou da entrada padrão",
         runPasswd},
        {"import-csv", "[--file ARQUIVO] TABELA ARQUIVO.csv",
         "carrega um CSV (UTF-8, cabeçalho com os nomes das colunas) numa transação; com "
         "qualquer valor inválido nada é carregado",
         runImportCsv},
        {"import-mdb", kImportMdbUsage, kImportMdbSummary, runImportMdb},
        {"demo", "[--file ARQUIVO]", "cria um banco de demonstração (códigos em docs/demo.md)",
         runDemo},
        {"link", kLinkUsage, kLinkSummary, runLink},
        {"unlink", kUnlinkUsage, kUnlinkSummary, runUnlink},
        {"report", kReportUsage, kReportSummary, runReport},
        {"web-passwd", kWebPasswdUsage, kWebPasswdSummary, runWebPasswd},
        {"help", "", "mostra esta ajuda", runHelp},
    };
    return table;
}

int runTool(const std::vector<std::string>& arguments, ToolContext& context) {
    // The program's own options come before the command; the command's words are its own.
    CLI::App app("", "taliv-db");
    app.set_version_flag("--version", std::string("taliv-db ") + TALIV_VERSION);
    app.prefix_command();
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        printUsage(context.out);
        return 0;
    } catch (const CLI::CallForVersion&) {
        context.out << app.version() << "\n";
        return 0;
    }
    const std::vector<std::string> args = app.remaining();
    if (args.empty()) {
        printUsage(context.err);
        return 2;
    }
    if (args[0].size() > 1 && args[0][0] == '-') {
        context.err << "taliv-db: opção desconhecida '" << args[0] << "'\n";
        printUsage(context.err);
        return 2;
    }
    for (const auto& command : commands()) {
        if (args[0] != command.name)
            continue;
        try {
            return command.run(std::vector<std::string>(args.begin() + 1, args.end()), context);
        } catch (const RuntimeError& error) {
            context.err << "taliv-db: erro " << error.number() << ": " << error.description()
                        << "\n";
        } catch (const std::exception& error) {
            context.err << "taliv-db: " << error.what() << "\n";
        }
        return 1;
    }
    context.err << "taliv-db: comando desconhecido '" << args[0] << "'\n";
    printUsage(context.err);
    return 2;
}

}  // namespace taliv::tools
