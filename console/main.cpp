// servidor-tc506m: the price-checker server's console window.
#include <QApplication>
#include <exception>
#include <iostream>

#include "console/encerramento_por_sinal.h"
#include "console/principal.h"
#include "platform/runtime_error.h"
#include "ui/qt_host.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    taliv::QtHost host;
    taliv::Principal janela(host);
    taliv::InstalarEncerramentoPorSinal(&janela, [&janela] { janela.close(); });
    try {
        janela.Form_Load();
    } catch (const taliv::RuntimeError& erro) {
        host.messageBox("Erro " + std::to_string(erro.number()) + " - " + erro.description(),
                        taliv::MsgIcon::Critical);
        host.endProgram(1);
    }
    janela.show();
    return app.exec();
}
