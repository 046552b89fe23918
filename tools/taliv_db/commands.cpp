/*
 * Implements the taliv-db command-line tool. runTool lets CLI11 take the program-level options,
 * matches the first remaining word against the commands() table and hands the rest of the words to
 * that row's handler. It turns a RuntimeError or std::exception thrown by a handler into a message
 * and exit status 1. Each handler reads its words through parseOptions into an Options value and
 * returns 2 on a usage problem. It opens the database through the shared ToolContext engine with
 * the connect string from the installation settings. init, and export-csv to a named file, build
 * the new file beside the target and rename it over the target, so a failure leaves the target as
 * it was.
 */
#include "tools/taliv_db/commands.h"

#include <stdlib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "db/engine/engine.h"
#include "db/engine/error_numbers.h"
#include "db/engine/lock_file.h"
#include "platform/clock.h"
#include "platform/no_follow.h"
#include "platform/replace_file.h"
#include "platform/runtime_error.h"
#include "platform/text.h"
#include "platform/transaction.h"
#include "platform/visible_text.h"
#include "settings/installation_settings.h"
#include "tools/taliv_db/csv_export.h"
#include "tools/taliv_db/csv_import.h"
#include "tools/taliv_db/demo_database.h"
#include "tools/taliv_db/link_commands.h"
#include "tools/taliv_db/password_input.h"
#include "tools/taliv_db/report_commands.h"
#include "tools/taliv_db/schema.h"
#include "tools/taliv_db/web_commands.h"

namespace taliv::tools {
namespace {

// The database file each command opens when no --file is given.
constexpr const char* kDefaultFile = "TALIV.MDB";
// reportProblems prints at most this many problems and sums up the rest in one closing line.
constexpr size_t kProblemsShown = 50;

// What parseOptions makes of a command's words. file keeps the last --file given. A repeated
// --name VALUE keeps its last value. Words not starting with "--", and a lone "--", go to
// positional in the order given.
struct Options {
    std::string file = kDefaultFile;
    bool force = false;
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;  // the command's own --name VALUE options
    std::set<std::string> flags;                // and its own --name flags
};

// A command's own options besides --file and --force.
struct OwnOptions {
    // withValue names take their value as --name=V or as the next word; flags must match the whole
    // word.
    std::vector<std::string> withValue;
    std::vector<std::string> flags;
};

// Paths may be written with backslashes, as on the store's other machines.
std::string nativePath(std::string path) {
    // For example DADOS\TALIV.MDB becomes DADOS/TALIV.MDB; nothing else in the path changes.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Reads --file F (and --force where allowed, and the command's own options); false with a message
// on anything else.
bool parseOptions(const std::vector<std::string>& args, bool allowForce, Options& options,
                  ToolContext& context, const OwnOptions& own = {}) {
    const auto isIn = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (size_t i = 0; i < args.size(); ++i) {
        // name is the word up to '=', so "--modo=inserir" matches "--modo"; a word without '=' is
        // compared whole.
        const size_t equals = args[i].find('=');
        const std::string name = args[i].substr(0, equals);
        if (isIn(own.withValue, name)) {
            if (equals != std::string::npos) {
                options.values[name] = args[i].substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next word is taken whatever it is, so "--modo --verificar" gives --modo the
                // value "--verificar".
                options.values[name] = args[++i];
            } else {
                context.err << "taliv-db: " << name << " precisa de um valor\n";
                return false;
            }
            continue;
        }
        // Matched against the whole word, so "--excel=1" is not this flag and ends as an unknown
        // option below.
        if (isIn(own.flags, args[i])) {
            options.flags.insert(args[i]);
            continue;
        }
        if (args[i] == "--file") {
            if (i + 1 >= args.size()) {
                context.err << "taliv-db: --file precisa do nome do arquivo\n";
                return false;
            }
            // The next word is taken even if it starts with "--".
            options.file = nativePath(args[++i]);
        } else if (args[i].rfind("--file=", 0) == 0) {
            // 7 is the length of "--file=".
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

// Read anew from disk on each call, so every open sees the settings file as it is now.
InstallationSettings settings() {
    return loadInstallationSettings(installationSettingsPath());
}

std::unique_ptr<dao::Database> openConfigured(dao::Engine& engine, const std::string& file,
                                              bool exclusive) {
    // The connect string, with the password, comes from the installation settings, not from the
    // command line.
    return engine.OpenDatabase(file, exclusive, false, settings().databaseConnect());
}

// Declared ahead because the handlers below call it, and it reads commands(), which is defined
// further down.
int usageError(const char* name, ToolContext& context);

// init and import write the whole file: not through a link in its place (the console may open a
// link that an installer made; these write only the file itself). True with a message on one.
bool refusedAsLink(const std::string& file, ToolContext& context) {
    if (!isPlantedLink(file))
        return false;
    context.err << "taliv-db: " << linkRefusal(file) << "\n";
    return true;
}

// A value on one line of tab-separated output: tabs, line breaks, the other control characters
// and backslashes escaped, so that one line is one row and a value reads back.
std::string cell(const Variant& value) {
    return visibleText(value.textOrEmpty(), Backslash::Double);
}

// 0 when everything written to standard output got there (a full disk or a closed pipe is a
// failure too), 1 with a message otherwise.
int outputWritten(ToolContext& context) {
    // The stream's state keeps an earlier failed write, so this also catches failures before the
    // final flush.
    if (context.out.flush())
        return 0;
    context.err << "taliv-db: não foi possível escrever a saída\n";
    return 1;
}

int runInit(const std::vector<std::string>& args, ToolContext& context) {
    Options options;
    if (!parseOptions(args, true, options, context))
        return 2;
    // init takes no positional words, only --file and --force.
    if (!options.positional.empty())
        return usageError("init", context);
    const std::string& file = options.file;
    if (refusedAsLink(file, context))
        return 1;
    // Read before the file is made so the new database gets the configured password.
    InstallationSettings configured = settings();

    // Replacing a file in use would pull it from under its users.
    dao::LockFile inUse;
    // Without --force an existing file is left alone; with it, the file must also be free of other
    // users.
    bool exists = std::filesystem::exists(file);
    if (exists && !options.force) {
        context.err << "taliv-db: o arquivo '" << file
                    << "' já existe; use --force para substituí-lo\n";
        return 1;
    }
    // The lock is only sought when there is a file to replace. inUse lives until the function
    // returns, across the build and the rename.
    if (exists && inUse.acquire(file, true) != dao::LockFile::Result::Acquired) {
        context.err << "taliv-db: o arquivo '" << file
                    << "' está em uso; feche os programas que o usam e tente novamente\n";
        return 1;
    }

    // Built in a private folder made beside the target (no one else can plant a file or a link
    // in it) and renamed over the target, so a failure leaves nothing half made.
    std::filesystem::path target(file);
    // A bare name such as TALIV.MDB has an empty parent path, so the folder is made in the current
    // directory.
    std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
    std::string folderTemplate = (parent / ".taliv-db-init-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the string's own buffer is
    // passed; folderTemplate then holds the real folder name.
    if (!mkdtemp(folderTemplate.data())) {
        context.err << "taliv-db: não foi possível criar o arquivo '" << file << "'\n";
        return 1;
    }
    const std::filesystem::path privateFolder(folderTemplate);
    const std::string temporary = (privateFolder / "TALIV.MDB").string();
    try {
        // Created with the configured password so that later opens with the settings' connect
        // string succeed.
        dao::Engine::CreateDatabase(temporary, configured.databasePassword);
        dao::Engine& engine = context.engine;
        auto db = engine.OpenDatabase(temporary, true, false, configured.databaseConnect());
        {
            // The schema and the configuration row are committed together. A throwing statement
            // skips the commit and goes to the catch below.
            Transaction transaction(*db);
            for (const auto& statement : schemaStatements())
                db->Execute(statement, dao::dbFailOnError);
            db->Execute(configurationRowStatement(), dao::dbFailOnError);
            transaction.commit();
        }
        db->Close();  // the last one out folds the write-ahead log into the file
        // A log left beside the old file by a program that died would be replayed into the new
        // one: it goes first (the old file is not in use, its lock file is ours).
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            std::filesystem::remove(file + suffix);
        // The folder was made in the target's own directory, so this rename stays on one file
        // system.
        std::filesystem::rename(temporary, target);
        std::filesystem::remove_all(privateFolder);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(privateFolder, ignored);
        throw;
    }
    context.out << "Banco de dados criado: " << file << "\n";
    return 0;
}

int runSql(const std::vector<std::string>& args, ToolContext& context) {
    Options options;
    if (!parseOptions(args, false, options, context))
        return 2;
    // Exactly one positional word: the SQL statement, quoted as a single argument.
    if (options.positional.size() != 1)
        return usageError("sql", context);
    dao::Engine& engine = context.engine;
    auto db = openConfigured(engine, options.file, false);
    std::unique_ptr<dao::Recordset> rs;
    try {
        // Tried first as a query. The engine answering kInvalidOperation is taken to mean the
        // statement returns no rows; any other error number goes on to runTool.
        rs = db->OpenRecordset(options.positional[0], dao::dbOpenSnapshot);
    } catch (const RuntimeError& error) {
        if (error.number() != dao::jet::kInvalidOperation)
            throw;
        db->Execute(options.positional[0], dao::dbFailOnError);  // not a query: a command
        // For a command only the affected-row count is printed, on one line.
        context.out << db->RecordsAffected() << "\n";
        return outputWritten(context);
    }
    // A header line of the field names, then one line per row, all separated by tabs.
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
    // The path is kept so the new password is saved to the same file and named in the closing
    // message.
    const std::string iniPath = installationSettingsPath();
    InstallationSettings configured = loadInstallationSettings(iniPath);

    std::optional<std::string> newPassword =
        readNewPassword(context.in, context.err, passwordProblem);
    // No password read means nothing is changed, in the database or in the settings.
    if (!newPassword)
        return 1;

    dao::Engine& engine = context.engine;
    const std::string oldPassword = configured.databasePassword;
    {
        // Opened exclusively with the old password. The scope ends the connection before the
        // settings are written, so the undo below can open the file exclusively again.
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

// "12345 linhas, 40%" on one line of a terminal, rewritten in place, once the import has taken
// more than a second; nothing when standard error is not a terminal.
class ProgressLine {
  public:
    // onTerminal_ and start_ are fixed at construction, so the one-second wait counts from the
    // start of the import.
    ProgressLine(std::ostream& err, int64_t totalBytes)
        : err_(err),
          totalBytes_(totalBytes),
          onTerminal_(isatty(STDERR_FILENO) == 1),
          start_(systemClock().monotonicNow()) {}

    void operator()(int64_t rows, int64_t bytes) {
        // Off a terminal, or within the first second, a call prints nothing. "\r" returns to the
        // start of the line so each call overwrites the last.
        if (!onTerminal_ || systemClock().monotonicNow() - start_ < std::chrono::seconds(1))
            return;
        err_ << "\r" << rows << " linhas";
        if (totalBytes_ > 0)
            err_ << ", " << std::min<int64_t>(100, bytes * 100 / totalBytes_) << "%";
        err_ << std::flush;
        shown_ = true;
    }
    // Ends the line only if something was drawn, so later messages start on a line of their own.
    // Clearing shown_ makes a second call print nothing.
    void finish() {
        if (shown_)
            err_ << "\n";
        shown_ = false;
    }

  private:
    std::ostream& err_;
    int64_t totalBytes_;
    bool onTerminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
};

// --codificacao and --decimal, shared by import-csv and export-csv; false with a message when a
// value is not one of theirs.
bool readDialectOptions(const Options& options, CsvEncoding& encoding,
                        std::optional<DecimalMark>& decimal, ToolContext& context) {
    // Compared after lowerAscii, so "UTF-8" and "Windows-1252" are accepted. Without the option,
    // encoding keeps the caller's default.
    if (auto given = options.values.find("--codificacao"); given != options.values.end()) {
        const std::string value = lowerAscii(given->second);
        if (value == "utf-8" || value == "utf8") {
            encoding = CsvEncoding::Utf8;
        } else if (value == "cp1252" || value == "windows-1252") {
            encoding = CsvEncoding::Cp1252;
        } else {
            context.err << "taliv-db: --codificacao aceita utf-8 ou cp1252\n";
            return false;
        }
    }
    // Without --decimal, decimal stays nullopt. import-csv then accepts either mark, and
    // export-csv keeps its style's own mark.
    if (auto given = options.values.find("--decimal"); given != options.values.end()) {
        if (given->second == ",") {
            decimal = DecimalMark::Comma;
        } else if (given->second == ".") {
            decimal = DecimalMark::Point;
        } else {
            context.err << "taliv-db: --decimal aceita , ou .\n";
            return false;
        }
    }
    return true;
}

void reportProblems(const std::string& csvPath, const std::vector<CsvProblem>& problems,
                    int64_t notKept, ToolContext& context) {
    size_t shown = 0;
    for (const auto& problem : problems) {
        // shown counts from 1, so the loop stops at the fifty-first problem.
        if (++shown > kProblemsShown)
            break;
        context.err << "taliv-db: " << csvPath;
        // A line or column of 0 means none is known, and it is left out of the message.
        if (problem.line > 0)
            context.err << ", linha " << problem.line;
        if (problem.column > 0)
            context.err << ", coluna " << problem.column;
        context.err << ": " << problem.message << "\n";
    }
    // Example: 60 problems kept and 10 only counted gives 60 - 50 + 10 = 20 more.
    if (int64_t more =
            static_cast<int64_t>(problems.size()) - static_cast<int64_t>(kProblemsShown) + notKept;
        more > 0) {
        context.err << "taliv-db: ... e mais " << more << " problemas\n";
    }
}

int runImportCsv(const std::vector<std::string>& args, ToolContext& context) {
    Options options;
    // Its own options are --codificacao, --decimal and --modo with values, and the --verificar
    // flag.
    if (!parseOptions(args, false, options, context,
                      {{"--codificacao", "--decimal", "--modo"}, {"--verificar"}}))
        return 2;
    if (options.positional.size() != 2)
        return usageError("import-csv", context);
    ImportOptions import;
    std::optional<DecimalMark> decimal;
    if (!readDialectOptions(options, import.dialect.encoding, decimal, context))
        return 2;
    import.decimal = decimal.value_or(DecimalMark::Either);
    // Mode names are matched exactly, lower case only.
    static const std::map<std::string, ImportMode> modes = {{"inserir", ImportMode::Insert},
                                                            {"atualizar", ImportMode::Update},
                                                            {"substituir", ImportMode::Replace}};
    if (auto given = options.values.find("--modo"); given != options.values.end()) {
        auto mode = modes.find(given->second);
        if (mode == modes.end()) {
            context.err << "taliv-db: --modo aceita inserir, atualizar ou substituir\n";
            return 2;
        }
        import.mode = mode->second;
    }
    import.dryRun = options.flags.count("--verificar") > 0;
    const std::string& table = options.positional[0];
    const std::string& csvPath = options.positional[1];
    // The database file is refused when it is a link, as in init.
    if (refusedAsLink(options.file, context))
        return 1;
    // Binary, so the reader sees the file's bytes untouched, line ends and encoding included.
    std::ifstream in(csvPath, std::ios::binary);
    if (!in) {
        context.err << "taliv-db: não foi possível ler o arquivo '" << csvPath << "'\n";
        return 1;
    }
    std::error_code sizeUnknown;
    // The error_code form means an unknown size only turns off the percentage (ProgressLine gets
    // 0) instead of throwing.
    const auto fileSize = std::filesystem::file_size(csvPath, sizeUnknown);

    dao::Engine& engine = context.engine;
    auto db = openConfigured(engine, options.file, false);
    ProgressLine progress(context.err, sizeUnknown ? 0 : static_cast<int64_t>(fileSize));
    // std::ref makes importCsv call this very object, so finish below sees whether a line was
    // drawn.
    ImportResult result = importCsv(*db, table, in, import, std::ref(progress));
    progress.finish();
    // Any problem, kept or only counted, means importCsv returned without committing, so the
    // answer is 1.
    if (!result.problems.empty() || result.problemsNotKept > 0) {
        reportProblems(csvPath, result.problems, result.problemsNotKept, context);
        context.err << "taliv-db: nada foi importado\n";
        return 1;
    }
    const char* const notWritten = "; nada foi gravado (--verificar)";
    // Insert mode has only an inserted count; atualizar and substituir report all four counts.
    if (import.mode == ImportMode::Insert) {
        context.out << result.inserted
                    << (import.dryRun ? " linhas seriam importadas em " : " linhas importadas em ")
                    << table << (import.dryRun ? notWritten : "") << "\n";
    } else {
        context.out << result.inserted << " inseridas, " << result.updated << " atualizadas, "
                    << result.unchanged << " sem alteração, " << result.deleted << " excluídas em "
                    << table << (import.dryRun ? notWritten : "") << "\n";
    }
    return 0;
}

// Writes a file through `write` without following a link in its place: into a new file made
// beside it, renamed over it once whole. 0, or 1 with a message.
int writeFileSafely(const std::string& path, const std::function<bool(std::ostream&)>& write,
                    ToolContext& context) {
    // Refused before anything is created.
    if (isPlantedLink(path)) {
        context.err << "taliv-db: " << linkRefusal(path) << "\n";
        return 1;
    }
    std::filesystem::path target(path);
    const std::string folder =
        target.parent_path().empty() ? std::string(".") : target.parent_path().string();
    std::string temporary;
    // The temporary gets a name starting with "." plus the target's name, in the target's folder,
    // so the rename stays in one directory.
    const int fd =
        createExclusiveFile(folder, "." + target.filename().string() + ".", 0644, temporary);
    if (fd < 0) {
        context.err << "taliv-db: não foi possível criar o arquivo '" << path << "'\n";
        return 1;
    }
    // The stdio_filebuf wraps the descriptor in an ostream; closing the buffer closes the
    // descriptor.
    __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::out | std::ios::binary);
    std::ostream out(&buffer);
    bool written = false;
    try {
        // Success needs write's own true, a flush and an fsync, so the data is on disk before the
        // rename replaces the old file.
        written = write(out) && out.flush() && fsync(fd) == 0;
    } catch (...) {
        std::filesystem::remove(temporary);
        throw;
    }
    buffer.close();
    // When write itself returns false, no message is given here; the caller reports the export's
    // problem. A failed flush, fsync or rename gets the message.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::filesystem::remove(temporary);
        if (written)
            context.err << "taliv-db: não foi possível gravar o arquivo '" << path << "'\n";
        return 1;
    }
    return 0;
}

int runExportCsv(const std::vector<std::string>& args, ToolContext& context) {
    Options options;
    if (!parseOptions(args, false, options, context, {{"--codificacao", "--decimal"}, {"--excel"}}))
        return 2;
    // Table, then an optional output path; a missing path means "-", standard output.
    if (options.positional.empty() || options.positional.size() > 2)
        return usageError("export-csv", context);
    ExportOptions exportOptions;
    // --excel replaces the whole style; the options read below then adjust it.
    if (options.flags.count("--excel"))
        exportOptions.style = journal::kExcelCsv;
    CsvEncoding encoding = CsvEncoding::Utf8;
    std::optional<DecimalMark> decimal;
    if (!readDialectOptions(options, encoding, decimal, context))
        return 2;
    exportOptions.cp1252 = encoding == CsvEncoding::Cp1252;
    // A CP1252 file never gets a byte order mark, even with --excel.
    exportOptions.style.byteOrderMark = exportOptions.style.byteOrderMark && !exportOptions.cp1252;
    if (decimal)
        exportOptions.style.decimalComma = *decimal == DecimalMark::Comma;
    const std::string& table = options.positional[0];
    const std::string csvPath = options.positional.size() == 2 ? options.positional[1] : "-";

    auto db = openConfigured(context.engine, options.file, false);
    ExportResult result;
    // The lambda keeps exportCsv's result where both the standard-output and the file path can
    // read it.
    auto write = [&](std::ostream& out) {
        result = exportCsv(*db, table, out, exportOptions);
        return !result.problem;
    };
    int status = 0;
    if (csvPath == "-") {
        // To standard output the flush is checked only when the export finished. A stopped export
        // may already have written part of its rows there.
        write(context.out);
        if (!result.problem)
            status = outputWritten(context);
    } else {
        status = writeFileSafely(nativePath(csvPath), write, context);
    }
    if (result.problem) {
        // The file name is "-" in the message when the output went to standard output.
        reportProblems(csvPath, {*result.problem}, 0, context);
        context.err << "taliv-db: nada foi exportado\n";
        return 1;
    }
    // The summary goes only to a named file's run, so output sent to standard output holds only
    // the CSV.
    if (status == 0 && csvPath != "-")
        context.out << result.rows << " linhas exportadas de " << table << " para " << csvPath
                    << "\n";
    return status;
}

int runHelp(const std::vector<std::string>&, ToolContext& context);

void printUsage(std::ostream& out) {
    out << "Uso: taliv-db COMANDO [ARGUMENTOS]\n\nComandos:\n";
    // One entry per row of the table, in table order.
    for (const auto& command : commands()) {
        out << "  taliv-db " << command.name << " " << command.usage << "\n      "
            << command.summary << "\n";
    }
    out << "\nA senha do banco é a de " << kInstallationSettingsFileName
        << " na pasta atual ([BancoDados] Senha), ou a padrão.\n";
}

int usageError(const char* name, ToolContext& context) {
    // Prints the matching row's usage line and always returns 2, the usage status.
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
    // Built once on first use. The order here is the help order, and runTool runs the first row
    // whose name matches.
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
        {"import-csv",
         "[--file ARQUIVO] [--modo inserir|atualizar|substituir] [--verificar] "
         "[--codificacao utf-8|cp1252] [--decimal ,|.] TABELA ARQUIVO.csv",
         "carrega um CSV (separado por vírgula, ponto e vírgula ou tabulação; UTF-8 ou CP1252; "
         "cabeçalho com os nomes das colunas) numa transação; com qualquer valor inválido nada "
         "é carregado. atualizar: muda as linhas de chave existente e insere as novas; "
         "substituir: a tabela fica com as linhas do arquivo; --verificar: só mostra o resumo",
         runImportCsv},
        {"export-csv",
         "[--file ARQUIVO] [--excel] [--codificacao utf-8|cp1252] [--decimal ,|.] TABELA "
         "[ARQUIVO.csv|-]",
         "grava a tabela num CSV que import-csv lê de volta (padrão: vírgulas, UTF-8, na saída "
         "padrão); --excel: ponto e vírgula, UTF-8 com BOM e vírgula decimal, como o Excel abre",
         runExportCsv},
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
    // With prefix_command, CLI11 stops at the first word that is not its own option and leaves
    // that word and all after it in remaining().
    app.prefix_command();
    // CLI11's vector form of parse reads its arguments in reverse order.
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
    // No command at all is a usage error: the usage goes to standard error with status 2.
    if (args.empty()) {
        printUsage(context.err);
        return 2;
    }
    // A dash word that CLI11 left over is an option it does not know. A lone "-" falls through and
    // is reported as an unknown command.
    if (args[0].size() > 1 && args[0][0] == '-') {
        context.err << "taliv-db: opção desconhecida '" << args[0] << "'\n";
        printUsage(context.err);
        return 2;
    }
    for (const auto& command : commands()) {
        if (args[0] != command.name)
            continue;
        try {
            // A handler's own status, such as 2 for usage, is returned as it is. Only a thrown
            // error is turned into 1 below.
            return command.run(std::vector<std::string>(args.begin() + 1, args.end()), context);
        } catch (const RuntimeError& error) {
            // Engine errors are shown with their number and description.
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
