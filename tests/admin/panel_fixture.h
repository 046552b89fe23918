// Fixture for the admin widgets: the real panel over a fake console, on the offscreen platform.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "admin/settings_panel.h"
#include "fake_console.h"

namespace taliv::tests {

class PainelTeste : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char nome[] = "admin_tests";
        static char* argv[] = {nome, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }

    void SetUp() override { painel.show(); }

    template <typename W = QWidget>
    W* Achar(const char* nome, QWidget* dentro = nullptr) {
        W* w = (dentro ? dentro : &painel)->findChild<W*>(nome);
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }

    void Clicar(QWidget* dentro, const char* nome) {
        QPushButton* botao = Achar<QPushButton>(nome, dentro);
        ASSERT_NE(botao, nullptr);
        ASSERT_TRUE(botao->isVisible()) << nome;
        QTest::mouseClick(botao, Qt::LeftButton);
    }
    void Clicar(const char* nome) { Clicar(&painel, nome); }

    // The open top-level window with this object name, or null.
    static QWidget* Janela(const char* nome) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == nome)
                return w;
        }
        return nullptr;
    }

    const std::vector<RecordingHost::Box>& Caixas() { return console.hostGravador.boxes; }

    FakeLink link;
    FakeConsole console{link};
    SettingsPanel painel{console};
};

}  // namespace taliv::tests
