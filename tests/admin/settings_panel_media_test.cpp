// The media commands of the tab "Configuração", the media list reply and the refusal of every
// terminal command while no terminal is selected.
#include <QLineEdit>

#include "panel_fixture.h"

namespace taliv::tests {
namespace {

using Names = std::vector<std::string>;

// The ten widgets that stay hidden until the operator key toggles them.
const char* const kMediaCommands[] = {
    "button_listar_midias", "text_midia_mem_interna",    "button_enviar_mem_interna",
    "text_midia_local",     "button_exibir_midia",       "text_deletar_midia",
    "button_deletar_midia", "button_limpar_mem_interna", "Abrir_Tela_Midia",
    "Abrir_Tela_Sensor",
};

class MediaCommandsTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        panel.ToggleMediaCommands();
    }
};

// The fixture's panel is already toggled, so a fresh panel is needed to see the state at creation.
// Two toggles must bring every command back to hidden.
TEST_F(MediaCommandsTest, CommandsAreCreatedHiddenAndTheOperatorKeyTogglesThem) {
    SettingsPanel other(console);
    other.show();
    for (const char* name : kMediaCommands) {
        EXPECT_TRUE(Find(name, &other)->isHidden()) << name;
    }
    other.ToggleMediaCommands();
    for (const char* name : kMediaCommands)
        EXPECT_TRUE(Find(name, &other)->isVisible()) << name;
    other.ToggleMediaCommands();
    for (const char* name : kMediaCommands)
        EXPECT_TRUE(Find(name, &other)->isHidden()) << name;

    static const std::pair<const char*, const char*> captions[] = {
        {"button_listar_midias", "LISTAR MÍDIAS DO TERMINAL"},
        {"button_enviar_mem_interna", "ENVIAR MÍDIA MEM. INTERNA"},
        {"button_exibir_midia", "EXIBIR MÍDIA LOCAL"},
        {"button_deletar_midia", "DELETAR"},
        {"button_limpar_mem_interna", "LIMPAR MEMÓRIA INTERNA"},
        {"Abrir_Tela_Midia", "PLAYLIST SLIDE SHOW"},
        {"Abrir_Tela_Sensor", "PLAYLIST INTERRUPÇÃO"},
    };
    for (auto [name, caption] : captions) {
        EXPECT_EQ(Find<QPushButton>(name, &other)->text(), QString::fromUtf8(caption)) << name;
    }
}

// The editors are opened while a terminal is still selected, and terminal 0 is set afterwards.
// Every command, including the editors' send buttons, must show only the warning: no library call,
// no StopTimer1, and no display mark.
TEST_F(MediaCommandsTest, NoTerminalSelectedRefusesEveryCommandWithoutTouchingLibraryOrRoster) {
    Click("Abrir_Tela_Midia");
    Click("Abrir_Tela_Sensor");
    console.terminal = 0;
    const std::pair<QWidget*, const char*> buttons[] = {
        {&panel, "button_receber_confiuracao"},
        {&panel, "button_enviar_configuracao"},
        {&panel, "button_listar_midias"},
        {&panel, "button_enviar_mem_interna"},
        {&panel, "button_exibir_midia"},
        {&panel, "button_deletar_midia"},
        {&panel, "button_limpar_mem_interna"},
        {TopLevel("frm_Configuracao_Midia"), "button_enviar_playlist"},
        {TopLevel("frm_Configuracao_Sensor"), "button_enviar_sensor"},
    };
    for (auto [window, name] : buttons) {
        console.recordingHost.boxes.clear();
        Click(window, name);
        ASSERT_EQ(Boxes().size(), 1u) << name;
        EXPECT_EQ(Boxes()[0].text, "SELECIONE UM TERMINAL!") << name;
        EXPECT_EQ(Boxes()[0].icon, MsgIcon::Exclamation) << name;
    }
    EXPECT_TRUE(link.calls.empty()) << link.names().size() << " calls";
    EXPECT_FALSE(panel.ExibicaoPedida());
}

// With the default answer of 1 the request counts as accepted. The panel sleeps 100 and leaves the
// roster stopped until the reply handler ListaMidias restarts it.
TEST_F(MediaCommandsTest, ListRequestWaitsAndLeavesTheRosterStoppedUntilTheList) {
    Click("button_listar_midias");
    EXPECT_EQ(link.names(), (Names{"StopTimer1", "tc_pedeallmedias"}));
    EXPECT_EQ(link.calls[1].id, 2);
    EXPECT_EQ(console.recordingHost.sleeps, std::vector<int>{100});
    EXPECT_FALSE(console.timer1Active);
    EXPECT_TRUE(Boxes().empty());

    panel.ListaMidias();  // reply 98
    EXPECT_TRUE(console.timer1Active);
    EXPECT_EQ(link.names().back(), "StartTimer1");
}

// 7 is refused here, even though the settings requests accept it. A refusal reports an error and
// restarts the roster at once, with no sleep.
TEST_F(MediaCommandsTest, RefusedListRequestIsReportedAndTheRosterRestarted) {
    for (int32_t result : {0, 7, -1}) {
        link.calls.clear();
        console.recordingHost.boxes.clear();
        link.results = {{"tc_pedeallmedias", result}};
        Click("button_listar_midias");
        EXPECT_EQ(link.names(), (Names{"StopTimer1", "tc_pedeallmedias", "StartTimer1"}));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, "ERRO NA LISTAGEM!");
        EXPECT_EQ(Boxes()[0].icon, MsgIcon::Exclamation);
    }
    EXPECT_TRUE(console.recordingHost.sleeps.empty());
}

// Entries sit apart in an 8000-byte buffer with zeros between them. The log must hold the heading
// and the first two entries, with the Windows-1252 bytes C7 C3 shown as ÇÃ, and the entry at 7950
// must be left out. The call uses the terminal selected when the reply arrives (3), a maximum of
// 200, and a buffer zeroed beforehand.
TEST_F(MediaCommandsTest, ListReplyLogsTheStoredEntriesAndStartsTheRoster) {
    std::vector<uint8_t> list(8000, 0);
    auto put = [&](std::size_t pos, const std::string& text) {
        std::copy(text.begin(), text.end(), list.begin() + pos);
    };
    put(0, "INT_MEM\\480x272_feijoada.bmp");
    put(102, "SD\\promo\xC7\xC3O.bmp");  // Windows-1252 bytes from the terminal
    put(7950, "INT_MEM\\cortado.bmp");   // still open when the 8000 bytes end
    link.mediaList.assign(list.begin(), list.end());
    console.terminal = 3;

    panel.ListaMidias();  // a reply 98 without a request of ours lists all the same
    EXPECT_EQ(console.log,
              (Names{"LISTA DE MÍDIAS", "INT_MEM\\480x272_feijoada.bmp", "SD\\promoÇÃO.bmp"}));
    ASSERT_EQ(link.names(), (Names{"tc_getallmedias", "StartTimer1"}));
    EXPECT_EQ(link.calls[0].id, 3);
    EXPECT_EQ(link.calls[0].numbers, std::vector<int32_t>{200});
    EXPECT_TRUE(link.mediaBufferWasZero);
}

// An empty list still restarts the roster.
TEST_F(MediaCommandsTest, EmptyListLogsOnlyTheHeading) {
    panel.ListaMidias();
    EXPECT_EQ(console.log, Names{"LISTA DE MÍDIAS"});
    EXPECT_TRUE(console.timer1Active);
}

// The local path is the program folder, one backslash, then the typed name. The terminal path is
// INT_MEM plus a backslash and the same name. Both are sent as Windows-1252 bytes, followed by the
// number 0.
TEST_F(MediaCommandsTest, SendToInternalMemoryTakesTheFileFromTheProgramFilesFolder) {
    Find<QLineEdit>("text_midia_mem_interna")->setText("promoção.bmp");
    Click("button_enviar_mem_interna");
    ASSERT_EQ(link.names(), (Names{"StopTimer1", "tc_sendfileStatus", "StartTimer1"}));
    const LinkCall& c = link.calls[1];
    EXPECT_EQ(c.id, 2);
    EXPECT_EQ(c.texts,
              (Names{"/opt/taliv/bin\\promo\xE7\xE3o.bmp", "INT_MEM\\promo\xE7\xE3o.bmp"}));
    EXPECT_EQ(c.numbers, std::vector<int32_t>{0});
    EXPECT_TRUE(Boxes().empty());
}

// Each button wraps exactly one library call in a pause. Clearing memory sends no text.
TEST_F(MediaCommandsTest, ShowDeleteAndClearPauseTheRosterAroundOneCall) {
    Find<QLineEdit>("text_midia_local")->setText("INT_MEM\\ação.bmp");
    Find<QLineEdit>("text_deletar_midia")->setText("INT_MEM\\velha.bmp");
    static const struct {
        const char* button;
        const char* operation;
        Names texts;
    } cases[] = {
        {"button_exibir_midia", "tc_ShowLocalMedia", {"INT_MEM\\a\xE7\xE3o.bmp"}},
        {"button_deletar_midia", "tc_DeleteLocalMedia", {"INT_MEM\\velha.bmp"}},
        {"button_limpar_mem_interna", "tc_CleanInternalMem", {}},
    };
    for (const auto& c : cases) {
        link.calls.clear();
        Click(c.button);
        ASSERT_EQ(link.names(), (Names{"StopTimer1", c.operation, "StartTimer1"})) << c.button;
        EXPECT_EQ(link.calls[1].id, 2);
        EXPECT_EQ(link.calls[1].texts, c.texts) << c.button;
    }
    EXPECT_TRUE(Boxes().empty());
}

// The onStopTimer1 hook shows the display is marked before the roster pauses. Later shows and a
// memory clear leave the mark set.
TEST_F(MediaCommandsTest, ShowMarksTheDisplayAsAskedForGood) {
    EXPECT_FALSE(panel.ExibicaoPedida());
    bool markedBeforePause = false;
    console.onStopTimer1 = [&] { markedBeforePause = panel.ExibicaoPedida(); };
    Click("button_exibir_midia");
    EXPECT_TRUE(markedBeforePause);
    EXPECT_TRUE(panel.ExibicaoPedida());
    Click("button_exibir_midia");
    Click("button_limpar_mem_interna");
    EXPECT_TRUE(panel.ExibicaoPedida());
}

}  // namespace
}  // namespace taliv::tests
