#include "console/console_options.h"

#include <QCommandLineParser>
#include <iostream>

namespace taliv {

std::optional<int> answerCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Servidor Taliv TC506M: serve os preços aos terminais; inicia sem argumentos, na pasta "
        "de dados.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const bool parsed = parser.parse(arguments);
    if (!parsed || !parser.positionalArguments().isEmpty()) {
        const QString problem =
            parsed ? "argumento desconhecido '" + parser.positionalArguments().first() + "'"
                   : parser.errorText();
        std::cerr << "servidor-tc506m: " << problem.toStdString() << "\n"
                  << parser.helpText().toStdString();
        return 2;
    }
    if (parser.isSet(help) || parser.isSet("help-all")) {
        std::cout << parser.helpText().toStdString();
        return 0;
    }
    if (parser.isSet(version)) {
        std::cout << "servidor-tc506m " << TALIV_VERSION << "\n";
        return 0;
    }
    return std::nullopt;
}

}  // namespace taliv
