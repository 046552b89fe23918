#include "tools/taliv_db/link_commands.h"

#include <ostream>

#include "db/engine/engine.h"
#include "db/engine/odbc/connect_string.h"
#include "db/engine/odbc/front_end_links.h"
#include "db/engine/odbc/odbc_handles.h"
#include "settings/installation_settings.h"
#include "tools/taliv_db/password_input.h"

namespace taliv::tools {
namespace {

constexpr int kLoginTimeoutSeconds = 20;

struct LinkOptions {
    std::string file = "TALIV.MDB";
    std::string connect;
};

bool parseLinkOptions(const std::vector<std::string>& args, bool withConnect, LinkOptions& options,
                      ToolContext& context) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string* target = arg == "--file"                     ? &options.file
                              : withConnect && arg == "--connect" ? &options.connect
                                                                  : nullptr;
        if (target && i + 1 < args.size()) {
            *target = args[++i];
        } else if (arg.rfind("--file=", 0) == 0) {
            options.file = arg.substr(7);
        } else if (withConnect && arg.rfind("--connect=", 0) == 0) {
            options.connect = arg.substr(10);
        } else {
            // The argument is not repeated: it may be a connect string holding a password.
            context.err << "taliv-db: argumento inválido\n";
            return false;
        }
    }
    return true;
}

std::string passwordProblemForServer(const std::string& password) {
    if (password.empty())
        return "a senha do SQL Server não pode ser vazia";
    for (unsigned char c : password) {
        if (c < 0x20 || c == 0x7f)
            return "a senha não pode conter caracteres de controle";
    }
    return {};
}

void printDriverRecords(const std::vector<dao::DriverDiagnostic>& diagnostics, std::ostream& out) {
    for (const auto& record : diagnostics) {
        out << "  [" << record.sqlState << "] (" << record.nativeError << ") " << record.message
            << "\n";
    }
}

std::string serverName(const std::string& connect) {
    for (const char* key : {"SERVER", "DSN", "SERVERNAME"}) {
        if (std::string value = dao::odbc::connectValue(connect, key); !value.empty())
            return value;
    }
    return "?";
}

void printNames(const char* heading, const std::vector<std::string>& names, std::ostream& out) {
    out << heading;
    for (size_t i = 0; i < names.size(); ++i)
        out << (i ? ", " : " ") << names[i];
    out << "\n";
}

}  // namespace

int runLink(const std::vector<std::string>& args, ToolContext& context) {
    LinkOptions options;
    if (!parseLinkOptions(args, true, options, context))
        return 2;
    if (options.connect.empty()) {
        context.err << "Uso: taliv-db link " << kLinkUsage << "\n";
        return 2;
    }
    if (!dao::odbc::connectValue(options.connect, "PWD").empty() ||
        !dao::odbc::connectValue(options.connect, "PASSWORD").empty()) {
        context.err << "taliv-db: a senha do SQL Server não vai na linha de comando; ela fica em "
                    << kInstallationSettingsFileName
                    << " ([SQLServer] Senha) ou é pedida por este comando\n";
        return 2;
    }
    std::string connect = dao::odbc::withoutPassword(options.connect);
    if (connect.rfind("ODBC;", 0) != 0 && connect.rfind("odbc;", 0) != 0)
        connect = "ODBC;" + connect;
    if (dao::odbc::connectValue(connect, "DRIVER").empty() &&
        dao::odbc::connectValue(connect, "DSN").empty()) {
        context.err << "taliv-db: o texto de conexão precisa de DRIVER= (por exemplo "
                       "DRIVER=FreeTDS)\n";
        return 2;
    }

    const std::string iniPath = installationSettingsPath();
    InstallationSettings settings = loadInstallationSettings(iniPath);
    bool typed = false;
    if (settings.sqlServerPassword.empty()) {
        context.err << "Senha do SQL Server (será guardada em " << iniPath << ")\n";
        std::optional<std::string> password =
            readNewPassword(context.in, context.err, passwordProblemForServer);
        if (!password)
            return 1;
        settings.sqlServerPassword = *password;
        typed = true;
    }

    auto environment = std::make_shared<dao::odbc::OdbcEnvironment>();
    std::unique_ptr<dao::odbc::OdbcConnection> server;
    try {
        server = std::make_unique<dao::odbc::OdbcConnection>(
            environment, dao::odbc::driverConnectString(connect, settings.sqlServerPassword),
            kLoginTimeoutSeconds);
    } catch (const dao::odbc::OdbcFailure& failure) {
        context.err << "taliv-db: não foi possível conectar ao SQL Server '" << serverName(connect)
                    << "':\n";
        printDriverRecords(failure.diagnostics(), context.err);
        return 1;
    }
    // The password opened the server: keep it for the console.
    if (typed)
        saveInstallationSettings(settings, iniPath);

    dao::Engine& engine = context.engine;
    auto database = engine.OpenDatabase(options.file, true, false, settings.databaseConnect());
    dao::odbc::LinkOutcome outcome;
    try {
        outcome = dao::odbc::linkFrontEnd(*database, connect, [&server](const std::string& table) {
            dao::odbc::OdbcStatement statement(*server);
            return statement.tableColumns(table);
        });
    } catch (const dao::odbc::OdbcFailure& failure) {
        context.err << "taliv-db: o SQL Server recusou a leitura das colunas:\n";
        printDriverRecords(failure.diagnostics(), context.err);
        return 1;
    }
    if (!outcome.missingOnServer.empty()) {
        printNames("taliv-db: tabelas que não existem no SQL Server:", outcome.missingOnServer,
                   context.err);
        context.err << "taliv-db: nada foi alterado\n";
        return 1;
    }
    context.out << outcome.linked.size() << " tabelas de " << options.file
                << " vinculadas ao SQL Server '" << serverName(connect) << "'\n";
    return 0;
}

int runUnlink(const std::vector<std::string>& args, ToolContext& context) {
    LinkOptions options;
    if (!parseLinkOptions(args, false, options, context))
        return 2;
    InstallationSettings settings = loadInstallationSettings(installationSettingsPath());
    dao::Engine& engine = context.engine;
    auto database = engine.OpenDatabase(options.file, true, false, settings.databaseConnect());
    dao::odbc::UnlinkOutcome outcome = dao::odbc::unlinkFrontEnd(*database);
    context.out << outcome.restored.size() << " tabelas locais de " << options.file
                << " devolvidas\n";
    if (!outcome.withoutTable.empty()) {
        printNames("taliv-db: vínculos removidos sem tabela local guardada:", outcome.withoutTable,
                   context.err);
    }
    return 0;
}

}  // namespace taliv::tools
