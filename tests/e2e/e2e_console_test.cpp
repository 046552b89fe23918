// A scanned code travels from a virtual terminal through SC504.DLL to the console and back to the
// terminal's display: the real library, the real terminal process, the real window (in-process or
// as the servidor-tc506m process), each test on a free port in a temporary data folder.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "console/principal.h"
#include "platform/recording_host.h"

namespace taliv {
namespace {

namespace fs = std::filesystem;

// The build's program folder: servidor-tc506m, tc506m-terminal, Dlls/SC504.DLL.
fs::path pastaDoPrograma() {
    return fs::path(TALIV_PASTA_PROGRAMA);
}

int portaLivre() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
    socklen_t tamanho = sizeof endereco;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    ::close(s);
    return ntohs(endereco.sin_port);
}

// Runs the event loop until `condicao` holds or 20 seconds have passed.
bool esperar(const std::function<bool()>& condicao) {
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao()) {
        if (relogio.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class PontaAPonta : public ::testing::Test {
  protected:
    void SetUp() override {
        anterior_ = fs::current_path();
        pasta_ = fs::temp_directory_path() /
                 ("e2e_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(pasta_);
        fs::create_directories(pasta_ / "Dlls");
        fs::create_symlink(pastaDoPrograma() / "Dlls" / "SC504.DLL", pasta_ / "Dlls" / "SC504.DLL");
        fs::current_path(pasta_);
        porta_ = portaLivre();
        ambiente_ = QProcessEnvironment::systemEnvironment();
        ambiente_.insert("SC504_PORT", QString::number(porta_));
        ambiente_.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override {
        fs::current_path(anterior_);
        fs::remove_all(pasta_);
    }

    // A terminal that scans `codigos` and stays connected `permanenciaMs` afterwards.
    void iniciarTerminal(QProcess& terminal, const QStringList& codigos, int permanenciaMs) {
        QStringList argumentos = {"--server",           QString("127.0.0.1:%1").arg(porta_),
                                  "--linger-ms",        QString::number(permanenciaMs),
                                  "--scan-interval-ms", "50"};
        for (const QString& codigo : codigos)
            argumentos << "--scan" << codigo;
        terminal.setProcessEnvironment(ambiente_);
        terminal.start(QString::fromStdString((pastaDoPrograma() / "tc506m-terminal").string()),
                       argumentos);
        ASSERT_TRUE(terminal.waitForStarted());
    }

    fs::path pasta_;
    int porta_ = 0;
    QProcessEnvironment ambiente_;

  private:
    fs::path anterior_;
};

const char* const kAvisoNaoEncontrado =
    "CLEAR 271\n"
    "TEXT x=65 y=100 font=Vera.ttf size=26 fg=260 bg=271 text=Produto não encontrado!\n";

TEST_F(PontaAPonta, InProcessWindowAnswersAScanAndListsTheTerminal) {
    ::setenv("SC504_PORT", std::to_string(porta_).c_str(), 1);
    RecordingHost host;
    Principal janela(host);
    janela.Form_Load();
    ASSERT_EQ(janela.TextoLog(), "SERVIDOR INICIALIZADO COM SUCESSO!");

    QProcess terminal;
    iniciarTerminal(terminal, {"7891000100103"}, 60000);
    auto* roster = janela.findChild<QListWidget*>("listTerminais");
    QByteArray tela;
    ASSERT_TRUE(esperar([&] {
        tela += terminal.readAllStandardOutput();
        return tela.contains("text=Produto") && roster->count() == 1;
    })) << tela.toStdString()
        << janela.TextoLog();

    EXPECT_EQ(tela.toStdString(), kAvisoNaoEncontrado);
    EXPECT_EQ(roster->item(0)->text(), "127.0.0.1");
    EXPECT_NE(janela.TextoLog().find("Produto não encontrado: 7891000100103"), std::string::npos);

    EXPECT_THROW(janela.Form_Unload(), ProgramEnded);
    // The server stopped: the terminal loses its link and ends.
    EXPECT_TRUE(terminal.waitForFinished(20000));
}

TEST_F(PontaAPonta, ServerProcessAnswersScansAndEndsCleanlyOnSigterm) {
    { std::ofstream("log_dll.txt") << "old"; }
    QProcess console;
    console.setProcessEnvironment(ambiente_);
    console.setWorkingDirectory(QString::fromStdString(pasta_.string()));
    console.start(QString::fromStdString((pastaDoPrograma() / "servidor-tc506m").string()), {});
    ASSERT_TRUE(console.waitForStarted());
    QByteArray log;
    ASSERT_TRUE(esperar([&] {
        log += console.readAllStandardOutput();
        return log.contains("SERVIDOR INICIALIZADO COM SUCESSO!");
    })) << log.toStdString();

    QProcess terminal;
    iniciarTerminal(terminal, {"123", "ABÇ"}, 1500);
    ASSERT_TRUE(terminal.waitForFinished(20000));
    EXPECT_EQ(terminal.exitCode(), 0) << terminal.readAllStandardError().toStdString();
    EXPECT_EQ(terminal.readAllStandardOutput().toStdString(),
              std::string(kAvisoNaoEncontrado) + kAvisoNaoEncontrado);
    ASSERT_TRUE(esperar([&] {
        log += console.readAllStandardOutput();
        return log.contains("127.0.0.1") && log.contains("Produto não encontrado: ABÇ");
    })) << log.toStdString();
    EXPECT_TRUE(log.contains("Produto não encontrado: 123"));

    console.terminate();  // SIGTERM
    ASSERT_TRUE(console.waitForFinished(20000));
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0);
    EXPECT_FALSE(fs::exists(pasta_ / "log_dll.txt"));
}

}  // namespace
}  // namespace taliv
