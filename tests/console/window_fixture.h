// Fixture of the window tests: a temporary data folder as the current folder, the recording host,
// a program context over them (program folder /opt/taliv/Mídias, currency symbol "R$ "), the fake
// link library and a Principal wired to them.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "console/Principal.h"
#include "fake_link.h"
#include "platform/recording_host.h"
#include "tests/support/temp_folder.h"

namespace taliv::tests {

namespace fs = std::filesystem;

// The log after a start with a library that gives no wake-up descriptor: the start and its mode.
inline constexpr const char* kInicioPorTimer =
    "SERVIDOR INICIALIZADO COM SUCESSO!\r\nEventos dos terminais a cada 10 ms (Timer2): a "
    "biblioteca de comunicação não dá descritor de despertar.";

class JanelaTeste : public ::testing::Test {
  protected:
    void SetUp() override {
        ProgramPaths caminhos;
        caminhos.dataFolder = withTrailingSeparator(fs::current_path().string());
        caminhos.programFolder = "/opt/taliv/Mídias";
        programa =
            std::make_unique<ProgramContext>(host, caminhos, InstallationSettings{}, "R$ ");
        janela = std::make_unique<Principal>(*programa);
        janela->DefinirCarregadorBiblioteca([this] {
            ++carregamentos;
            return link.tabela();
        });
    }
    void TearDown() override {
        janela.reset();
        programa.reset();
    }

    template <typename T>
    T* controle(const char* nome) {
        T* widget = janela->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(widget, nullptr) << nome;
        return widget;
    }
    QListWidget* roster() { return controle<QListWidget>("listTerminais"); }
    QTabWidget* painel() { return controle<QTabWidget>("SSTab1"); }

    // Form_Load with the server started and the timers stopped again, so that only the test
    // drives the ticks.
    void carregar() {
        janela->Form_Load();
        janela->Timer1()->stop();
        janela->Timer2()->stop();
    }

    RecordingHost host;
    FakeLink link;
    std::unique_ptr<ProgramContext> programa;
    std::unique_ptr<Principal> janela;
    int carregamentos = 0;
    taliv::tests::TempFolder temp_{"console-test"};
    const fs::path pasta_ = temp_.path();

  private:
    taliv::tests::InFolder dentro_{pasta_};
};

// The text of a record's byte field, up to its first zero byte (raw CP1252 bytes).
template <size_t N>
std::string bytes(const uint8_t (&campo)[N]) {
    size_t n = 0;
    while (n < N && campo[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(campo), n);
}

}  // namespace taliv::tests
