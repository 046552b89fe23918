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
#include <filesystem>
#include <memory>
#include <string>

#include "console/Principal.h"
#include "tests/support/child_process.h"
#include "tests/support/installed_console.h"
#include "ui/qt_host.h"

namespace taliv {
namespace {

using tests::waitUntil;
using namespace std::chrono_literals;

const char* const kNotice = "MEMÓRIA INTERNA APAGADA COM SUCESSO!";

int visibleBoxes(const QString& text) {
    int n = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        n += box != nullptr && box->isVisible() && box->text() == text;
    }
    return n;
}

long occurrences(const std::string& text, const std::string& part) {
    long n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

long lineCount(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

class WithScreen : public tests::InstalledConsoleTest {
  protected:
    WithScreen() : InstalledConsoleTest("screen") { serveInThisProcess(); }
};

TEST_F(WithScreen, NoticeBoxesDoNotStopTheAnswersAndOpenOncePerText) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs a screen (run under xvfb-run)";
    QtHost host;
    ProgramPaths paths = readProgramPaths();
    paths.programFolder = folder_.string();
    ProgramContext program(host, paths, InstallationSettings{}, "R$ ");
    Principal window(program);
    window.Form_Load();
    window.show();
    ASSERT_TRUE(window.ServerStarted());

    auto managed = startTerminal(
        {}, 0, {"--bind", "127.0.0.3", "--memory-dir", (folder_ / "memoria").string()});
    auto* roster = window.findChild<QListWidget*>("listTerminais");
    ASSERT_TRUE(waitUntil([&] { return roster->count() == 1; }));
    roster->setCurrentRow(0);
    ASSERT_TRUE(waitUntil([&] { return window.TerminalSelecionado() == 1; }));

    auto* clearMemory = window.findChild<QPushButton*>("button_limpar_mem_interna");
    clearMemory->click();
    ASSERT_TRUE(waitUntil([&] { return visibleBoxes(kNotice) == 1; }));

    // With the notice on screen, another terminal's scans are answered, the roster ticks on, and
    // the same notice again does not open a second box.
    auto scanner = startTerminal({"1", "2"}, 2, {"--bind", "127.0.0.2"});
    // The window's events run while the test waits: the console is in this process.
    std::string screen;
    EXPECT_TRUE(waitUntil([&] {
        screen += scanner->takeOutput();
        return scanner->waitExit(0ms).has_value();
    }));
    screen += scanner->takeOutput();
    EXPECT_EQ(occurrences(screen, "text=Produto não encontrado!"), 2) << screen;
    clearMemory->click();
    std::string memory;
    EXPECT_TRUE(waitUntil([&] {
        memory += managed->takeOutput();
        return occurrences(memory, "MEMORY cleared") == 2;
    })) << memory;
    const long before = lineCount(window.LogText());
    EXPECT_TRUE(waitUntil([&] { return lineCount(window.LogText()) > before + 2; }))
        << "the roster ticks on";
    EXPECT_EQ(visibleBoxes(kNotice), 1);

    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w))
            w->close();
    }
    window.Timer1()->stop();
    window.Timer2()->stop();
    window.Link().tc_finishserver();
}

}  // namespace
}  // namespace taliv
