// Fixture of the theme's window tests: a temporary data folder as the current folder, into whose
// Dlls folder a test places the theme files the build made; a recording host; a bare window
// with a menu bar (a ribbon when asked) as the command bars' window.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QMenuBar>
#include <QWidget>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/recording_host.h"
#include "tests/support/temp_folder.h"
#include "ui/theme/command_bars.h"
#include "ui/theme/mod_Formulario_Menu.h"

namespace taliv::tests {

namespace fs = std::filesystem;

class TemaTeste : public taliv::tests::DataFolderTest {
  protected:
    TemaTeste() : DataFolderTest("tema-test") {}

    // Copies the built theme files ("Office2013.dll", ...) into this folder's Dlls.
    void colocar(std::initializer_list<const char*> arquivos) {
        for (const char* arquivo : arquivos) {
            fs::copy_file(fs::path(DLLS_TEMA) / arquivo, folder_ / "Dlls" / arquivo,
                          fs::copy_options::overwrite_existing);
        }
    }

    // A window with a menu bar; with `ribbon` the menu bar's type name is "IRibbonBar".
    std::unique_ptr<QWidget> janelaComBarras(bool ribbon = false) {
        auto janela = std::make_unique<QWidget>();
        janela->setObjectName(QStringLiteral("frm_Teste"));
        auto* menu = new QMenuBar(janela.get());
        if (ribbon)
            menu->setProperty("TypeName", QStringLiteral("IRibbonBar"));
        return janela;
    }

    RecordingHost host;
    mod_Formulario_Menu menu{host, nullptr};
};

}  // namespace taliv::tests
