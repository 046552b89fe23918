// Start-up, shutdown and the operator keys of the console window.
#include <QtTest/QTest>
#include <fstream>

#include "console/key_codes.h"
#include "platform/modulo.h"
#include "platform/runtime_error.h"
#include "window_fixture.h"

namespace taliv::tests {
namespace {

using ::testing::ElementsAre;

// The roster refresh runs every 1000 ms and the event poll every 10 ms. Start-up calls
// tc_startserver, then tc_setWorkDir.
TEST_F(WindowTest, SuccessfulStartStartsTimersAndSetsDefaults) {
    window->Form_Load();

    EXPECT_EQ(window->LogText(), kStartedWithTimer);
    EXPECT_TRUE(window->Timer1()->isActive());
    EXPECT_EQ(window->Timer1()->interval(), 1000);
    EXPECT_TRUE(window->Timer2()->isActive());
    EXPECT_EQ(window->Timer2()->interval(), 10);
    EXPECT_THAT(link.lines(), ElementsAre("tc_startserver", "tc_setWorkDir"));
    // The handle's address stays the window's own for the whole run.
    EXPECT_EQ(link.windowAddress, &window->Values().JanelaServidor);
    // The literal is split because "\xED" directly followed by "dias" would take d as a further
    // hex digit. The bytes give the folder name in Windows-1252.
    EXPECT_EQ(link.workFolder,
              "/opt/taliv/M\xED"
              "dias");  // the program file's folder, ANSI
    EXPECT_EQ(window->windowTitle().toStdString(), "Servidor Taliv TC506M - v10.04.002");
    EXPECT_TRUE(fs::is_directory(folder_ / "Dlls"));

    // Each of the six lists must show its default choice after a successful start.
    const struct {
        const char* list;
        const char* text;
    } defaults[] = {
        {"combo_fonte_produto", "Vera.ttf"},         {"combo_fonte_preco", "Vera.ttf"},
        {"combo_cor_letra_produto", "AZUL MARINHO"}, {"combo_cor_letra_preco", "AZUL MARINHO"},
        {"combo_cor_fundo_produto", "BRANCO"},       {"combo_cor_fundo_preco", "BRANCO"}};
    for (const auto& choice : defaults) {
        EXPECT_EQ(control<QComboBox>(choice.list)->currentText().toStdString(), choice.text)
            << choice.list;
    }
    EXPECT_EQ(control<QLineEdit>("posY_produto")->text(), "50");
    EXPECT_EQ(control<QLineEdit>("tamanho_produto")->text(), "26");
    EXPECT_EQ(control<QLineEdit>("posY_preco")->text(), "150");
}

// 388 is the height with the panel hidden. The panel opens on Configuração, index 1.
TEST_F(WindowTest, WindowGeometryAndSettingsPanel) {
    load();
    EXPECT_EQ(window->width(), 867);
    EXPECT_EQ(window->height(), 388);
    EXPECT_TRUE(panel()->isHidden());
    EXPECT_EQ(panel()->count(), 2);
    EXPECT_EQ(panel()->tabText(0), "Consultas");
    EXPECT_EQ(panel()->tabText(1), "Configuração");
    EXPECT_EQ(panel()->currentIndex(), 1);
    auto* log = control<QPlainTextEdit>("listLogs");
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// A failed start stops after tc_startserver and leaves the lists without a choice: index -1 and
// empty text.
TEST_F(WindowTest, FailedStartLeavesTimersOffAndListsWithoutChoice) {
    link.results["tc_startserver"] = 0;
    window->Form_Load();

    EXPECT_EQ(window->LogText(), "FALHA NA INICIALIZAÇÃO DO SERVIDOR!");
    EXPECT_FALSE(window->Timer1()->isActive());
    EXPECT_FALSE(window->Timer2()->isActive());
    EXPECT_THAT(link.lines(), ElementsAre("tc_startserver"));
    EXPECT_EQ(control<QComboBox>("combo_cor_fundo_preco")->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>("combo_fonte_produto")->currentText(), "");
}

// The check runs before anything else. endProgram throws ProgramEnded, so no library is loaded, no
// call is made and no Dlls folder is created.
TEST_F(WindowTest, StartUpCheckRunsFirstAndCanEndTheProgram) {
    window->SetStartupCheck([this] {
        static_cast<Host&>(host).messageBox("O banco de dados do Taliv não foi encontrado!",
                                            MsgIcon::Critical);
        host.endProgram(0);
    });
    EXPECT_THROW(window->Form_Load(), ProgramEnded);
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(link.calls.empty());
    EXPECT_FALSE(fs::exists(folder_ / "Dlls"));
}

// The copy in the program folder replaces the older one in Dlls, with the sizes compared. It
// leaves the program folder and raises no box.
TEST_F(WindowTest, LibraryLyingInTheProgramFolderIsMovedIntoDllsBeforeLoading) {
    fs::create_directories(folder_ / "Dlls");
    { std::ofstream(folder_ / "Dlls" / "SC504.DLL") << "old"; }
    fs::copy_file(STUB_SC504_FULL, folder_ / "SC504.DLL");
    window->SetLibraryLoader([] { return loadLinkOperations("Dlls\\SC504.DLL"); });

    window->Form_Load();

    EXPECT_EQ(window->LogText(), kStartedWithTimer);
    EXPECT_FALSE(fs::exists(folder_ / "SC504.DLL"));
    EXPECT_EQ(fs::file_size(folder_ / "Dlls" / "SC504.DLL"), fs::file_size(STUB_SC504_FULL));
    EXPECT_TRUE(host.boxes.empty());
}

// Each case must log the failure line, then one line naming the missing file or export, and leave
// both timers off.
TEST_F(WindowTest, MissingLibraryOrOperationIsLoggedNotFatal) {
    const struct {
        const char* library;  // nullptr: no file at all
        const char* named;
    } cases[] = {{nullptr, "Dlls\\SC504.DLL"}, {STUB_SC504_PARTIAL, "GetTabConectados"}};
    for (const auto& testCase : cases) {
        fs::remove_all(folder_ / "Dlls");
        fs::create_directories(folder_ / "Dlls");
        if (testCase.library != nullptr)
            fs::copy_file(testCase.library, folder_ / "Dlls" / "SC504.DLL");
        Principal other(*program);
        other.Form_Load();

        const std::string log = other.LogText();
        EXPECT_EQ(log.rfind("FALHA NA INICIALIZAÇÃO DO SERVIDOR!\r\n", 0), 0u) << log;
        EXPECT_NE(log.find(testCase.named), std::string::npos) << log;
        // Exactly one line break, between the failure line and the naming line.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_FALSE(other.Timer1()->isActive());
        EXPECT_FALSE(other.Timer2()->isActive());
    }
}

// Unload stops both timers and records the calls seen when the layer is released. It deletes
// log_dll.txt and ends with exit code 0 by throwing ProgramEnded.
TEST_F(WindowTest, UnloadStopsTheServerDeletesTheLibraryLogAndEnds) {
    load();
    window->Timer1()->start();
    window->Timer2()->start();
    std::vector<std::string> order;
    window->SetLayerRelease([&] { order = link.lines(); });
    { std::ofstream(folder_ / "log_dll.txt") << "x"; }

    try {
        window->Form_Unload();
        FAIL() << "the program did not end";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 0);
    }
    EXPECT_FALSE(window->Timer1()->isActive());
    EXPECT_FALSE(window->Timer2()->isActive());
    EXPECT_EQ(order.back(), "tc_finishserver");  // the layer is released after the server stops
    EXPECT_FALSE(fs::exists(folder_ / "log_dll.txt"));
}

// Even when the library never loaded, unload still ends the program.
TEST_F(WindowTest, UnloadAfterAFailedLoadStillEnds) {
    window->SetLibraryLoader([]() -> std::shared_ptr<const LinkOperations> {
        throw RuntimeError(err::kFileNotLoaded, "Não foi possível carregar Dlls\\SC504.DLL", "");
    });
    window->Form_Load();
    EXPECT_THROW(window->Form_Unload(), ProgramEnded);
}

// F1 toggles the panel, Esc only hides it and other keys change nothing. The window grows by 204,
// from 388 to 592, while the panel shows.
TEST_F(WindowTest, F1TogglesEscHidesHeightFollows) {
    load();
    QWidget* log = control<QWidget>("listLogs");
    const struct {
        Qt::Key key;
        bool visible;
        int height;
    } steps[] = {
        {Qt::Key_Escape, false, 388},  // Esc with the panel hidden leaves it hidden
        {Qt::Key_F1, true, 592},      {Qt::Key_A, true, 592},       {Qt::Key_F1, false, 388},
        {Qt::Key_F1, true, 592},      {Qt::Key_Escape, false, 388},
    };
    for (const auto& step : steps) {
        // Sent to a control: the window sees the key first, and only once.
        QTest::keyRelease(log, step.key);
        EXPECT_EQ(!panel()->isHidden(), step.visible) << step.key;
        EXPECT_EQ(window->height(), step.height) << step.key;
    }
}

// Qt keys map to the classic virtual-key numbers that Form_KeyUp takes, such as 113 for F2.
TEST(VirtualKeyCode, ClassicNumbers) {
    EXPECT_EQ(virtualKeyCode(Qt::Key_F1), 112);
    EXPECT_EQ(virtualKeyCode(Qt::Key_F2), 113);
    EXPECT_EQ(virtualKeyCode(Qt::Key_Escape), 27);
    EXPECT_EQ(virtualKeyCode(Qt::Key_A), 65);
}

}  // namespace
}  // namespace taliv::tests
