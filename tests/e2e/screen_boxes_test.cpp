// The console with a screen (run under Xvfb): a notice box that answers a terminal's reply shows
// without stopping the answers to the other terminals, the ticks go on while it is open, and a
// notice already on screen is not opened a second time. The real window, the real QtHost, the
// real SC504.DLL and two real tc506m-terminal processes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "console/Principal.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "ui/qt_host.h"

namespace taliv {
namespace {

namespace fs = std::filesystem;
using tests::builtProgram;
using tests::ChildProcess;
using tests::waitUntil;
using namespace std::chrono_literals;

const char* const kAviso = "MEMÓRIA INTERNA APAGADA COM SUCESSO!";

int caixasVisiveis(const QString& texto) {
    int n = 0;
    for (QWidget* janela : QApplication::topLevelWidgets()) {
        auto* caixa = qobject_cast<QMessageBox*>(janela);
        n += caixa != nullptr && caixa->isVisible() && caixa->text() == texto;
    }
    return n;
}

long ocorrencias(const std::string& texto, const std::string& parte) {
    long n = 0;
    for (auto at = texto.find(parte); at != std::string::npos; at = texto.find(parte, at + 1))
        ++n;
    return n;
}

long linhas(const std::string& texto) {
    return std::count(texto.begin(), texto.end(), '\n');
}

class ComTela : public tests::DataFolderTest {
  protected:
    ComTela() : DataFolderTest("screen") {
        fs::create_symlink(builtProgram("Dlls/SC504.DLL"), folder_ / "Dlls" / "SC504.DLL");
        ::setenv("SC504_PORT", "0", 1);
        ::setenv("SC504_PORT_FILE", arquivoPorta_.c_str(), 1);
        opcoes_.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
    }
    ~ComTela() override {
        ::unsetenv("SC504_PORT");
        ::unsetenv("SC504_PORT_FILE");
    }

    std::string servidor() {
        EXPECT_TRUE(waitUntil([&] { return fs::exists(arquivoPorta_); }));
        return "127.0.0.1:" + std::to_string(std::stoi(tests::readFile(arquivoPorta_)));
    }

    tests::ChildOptions opcoes_;
    const fs::path arquivoPorta_ = folder_ / "sc504.port";
};

TEST_F(ComTela, NoticeBoxesDoNotStopTheAnswersAndOpenOncePerText) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs a screen (run under xvfb-run)";
    QtHost host;
    ProgramPaths caminhos = readProgramPaths();
    caminhos.programFolder = folder_.string();
    ProgramContext programa(host, caminhos, InstallationSettings{}, "R$ ");
    Principal janela(programa);
    janela.Form_Load();
    janela.show();
    ASSERT_TRUE(janela.ServerStarted());

    ChildProcess administrado(builtProgram("tc506m-terminal"),
                              {"--server", servidor(), "--bind", "127.0.0.3", "--memory-dir",
                               (folder_ / "memoria").string()},
                              opcoes_);
    auto* roster = janela.findChild<QListWidget*>("listTerminais");
    ASSERT_TRUE(waitUntil([&] { return roster->count() == 1; }));
    roster->setCurrentRow(0);
    ASSERT_TRUE(waitUntil([&] { return janela.TerminalSelecionado() == 1; }));

    auto* limpar = janela.findChild<QPushButton*>("button_limpar_mem_interna");
    limpar->click();
    ASSERT_TRUE(waitUntil([&] { return caixasVisiveis(kAviso) == 1; }));

    // With the notice on screen, another terminal's scans are answered, the roster ticks on, and
    // the same notice again does not open a second box.
    ChildProcess cliente(builtProgram("tc506m-terminal"),
                         {"--server", servidor(), "--bind", "127.0.0.2", "--scan", "1", "--scan",
                          "2", "--scan-interval-ms", "50", "--answers", "2"},
                         opcoes_);
    // The window's events run while the test waits: the console is in this process.
    std::string tela;
    EXPECT_TRUE(waitUntil([&] {
        tela += cliente.takeOutput();
        return cliente.waitExit(0ms).has_value();
    }));
    tela += cliente.takeOutput();
    EXPECT_EQ(ocorrencias(tela, "text=Produto não encontrado!"), 2) << tela;
    limpar->click();
    std::string memoria;
    EXPECT_TRUE(waitUntil([&] {
        memoria += administrado.takeOutput();
        return ocorrencias(memoria, "MEMORY cleared") == 2;
    })) << memoria;
    const long antes = linhas(janela.LogText());
    EXPECT_TRUE(waitUntil([&] { return linhas(janela.LogText()) > antes + 2; }))
        << "the roster ticks on";
    EXPECT_EQ(caixasVisiveis(kAviso), 1);

    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w))
            w->close();
    }
    janela.Timer1()->stop();
    janela.Timer2()->stop();
    janela.Link().tc_finishserver();
}

}  // namespace
}  // namespace taliv
