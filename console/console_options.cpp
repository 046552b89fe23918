/*
 * Parses the console's arguments and decides whether the program ends at once. Usage errors write
 * the problem and the help text to standard error and return 2. --help and --version print to
 * standard output and return 0. Otherwise only the --servico flag goes into the options, and
 * nullopt lets the console start.
 */
#include "console/console_options.h"

#include <QCommandLineParser>
#include <iostream>

namespace taliv {

std::optional<int> answerCommandLine(const QStringList& arguments, ConsoleOptions& options) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Servidor Taliv TC506M: serve os preços aos terminais; inicia sem argumentos, na pasta "
        "de dados.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption service(
        "servico",
        "Como serviço do systemd: a saída padrão leva os eventos (início, fim, terminais, "
        "consultas, erros), cada um com sua prioridade, em vez do espelho do painel de log.");
    parser.addOption(service);
    // parse rather than process, so the parser never ends the program itself; any leftover
    // positional argument is refused, and the first one is named.
    const bool parsed = parser.parse(arguments);
    if (!parsed || !parser.positionalArguments().isEmpty()) {
        const QString problem =
            parsed ? "argumento desconhecido '" + parser.positionalArguments().first() + "'"
                   : parser.errorText();
        std::cerr << "servidor-tc506m: " << problem.toStdString() << "\n"
                  << parser.helpText().toStdString();
        return 2;
    }
    // help-all is tested by name, since no option object here refers to it.
    if (parser.isSet(help) || parser.isSet("help-all")) {
        std::cout << parser.helpText().toStdString();
        return 0;
    }
    if (parser.isSet(version)) {
        std::cout << "servidor-tc506m " << TALIV_VERSION << "\n";
        return 0;
    }
    options.service = parser.isSet(service);
    return std::nullopt;
}

}  // namespace taliv
