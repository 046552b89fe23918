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

class ThemeTest : public taliv::tests::DataFolderTest {
  protected:
    ThemeTest() : DataFolderTest("tema-test") {}

    // Copies the built theme files ("Office2013.dll", ...) into this folder's Dlls.
    void place(std::initializer_list<const char*> files) {
        for (const char* file : files) {
            fs::copy_file(fs::path(THEME_DLLS_DIR) / file, folder_ / "Dlls" / file,
                          fs::copy_options::overwrite_existing);
        }
    }

    // A window with a menu bar; with `ribbon` the menu bar's type name is "IRibbonBar".
    std::unique_ptr<QWidget> windowWithBars(bool ribbon = false) {
        auto window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("frm_Teste"));
        auto* menu = new QMenuBar(window.get());
        if (ribbon)
            menu->setProperty("TypeName", QStringLiteral("IRibbonBar"));
        return window;
    }

    RecordingHost host;
    mod_Formulario_Menu menu{host, nullptr};
};

}  // namespace taliv::tests
