// The media commands of the tab "Configuração", the media list reply and the refusal of every
// terminal command while no terminal is selected.
#include <QLineEdit>

#include "panel_fixture.h"

namespace taliv::tests {
namespace {

using Nomes = std::vector<std::string>;

const char* const kComandosMidia[] = {
    "button_listar_midias", "text_midia_mem_interna",    "button_enviar_mem_interna",
    "text_midia_local",     "button_exibir_midia",       "text_deletar_midia",
    "button_deletar_midia", "button_limpar_mem_interna", "Abrir_Tela_Midia",
    "Abrir_Tela_Sensor",
};

class Midias : public PainelTeste {
  protected:
    void SetUp() override {
        PainelTeste::SetUp();
        painel.AlternarComandosMidia();
    }
};

TEST_F(Midias, CommandsAreCreatedHiddenAndTheOperatorKeyTogglesThem) {
    SettingsPanel outro(console);
    outro.show();
    for (const char* nome : kComandosMidia) {
        EXPECT_TRUE(Achar(nome, &outro)->isHidden()) << nome;
    }
    outro.AlternarComandosMidia();
    for (const char* nome : kComandosMidia)
        EXPECT_TRUE(Achar(nome, &outro)->isVisible()) << nome;
    outro.AlternarComandosMidia();
    for (const char* nome : kComandosMidia)
        EXPECT_TRUE(Achar(nome, &outro)->isHidden()) << nome;

    static const std::pair<const char*, const char*> legendas[] = {
        {"button_listar_midias", "LISTAR MÍDIAS DO TERMINAL"},
        {"button_enviar_mem_interna", "ENVIAR MÍDIA MEM. INTERNA"},
        {"button_exibir_midia", "EXIBIR MÍDIA LOCAL"},
        {"button_deletar_midia", "DELETAR"},
        {"button_limpar_mem_interna", "LIMPAR MEMÓRIA INTERNA"},
        {"Abrir_Tela_Midia", "PLAYLIST SLIDE SHOW"},
        {"Abrir_Tela_Sensor", "PLAYLIST INTERRUPÇÃO"},
    };
    for (auto [nome, legenda] : legendas) {
        EXPECT_EQ(Achar<QPushButton>(nome, &outro)->text(), QString::fromUtf8(legenda)) << nome;
    }
}

TEST_F(Midias, NoTerminalSelectedRefusesEveryCommandWithoutTouchingLibraryOrRoster) {
    Clicar("Abrir_Tela_Midia");
    Clicar("Abrir_Tela_Sensor");
    console.terminal = 0;
    const std::pair<QWidget*, const char*> botoes[] = {
        {&painel, "button_receber_confiuracao"},
        {&painel, "button_enviar_configuracao"},
        {&painel, "button_listar_midias"},
        {&painel, "button_enviar_mem_interna"},
        {&painel, "button_exibir_midia"},
        {&painel, "button_deletar_midia"},
        {&painel, "button_limpar_mem_interna"},
        {Janela("frm_Configuracao_Midia"), "button_enviar_playlist"},
        {Janela("frm_Configuracao_Sensor"), "button_enviar_sensor"},
    };
    for (auto [janela, nome] : botoes) {
        console.hostGravador.boxes.clear();
        Clicar(janela, nome);
        ASSERT_EQ(Caixas().size(), 1u) << nome;
        EXPECT_EQ(Caixas()[0].text, "SELECIONE UM TERMINAL!") << nome;
        EXPECT_EQ(Caixas()[0].icon, MsgIcon::Exclamation) << nome;
    }
    EXPECT_TRUE(link.chamadas.empty()) << link.Nomes().size() << " calls";
    EXPECT_FALSE(painel.ExibicaoPedida());
}

TEST_F(Midias, ListRequestWaitsAndLeavesTheRosterStoppedUntilTheList) {
    Clicar("button_listar_midias");
    EXPECT_EQ(link.Nomes(), (Nomes{"PararTimer1", "tc_pedeallmedias"}));
    EXPECT_EQ(link.chamadas[1].id, 2);
    EXPECT_EQ(console.hostGravador.sleeps, std::vector<int>{100});
    EXPECT_FALSE(console.timer1Ativo);
    EXPECT_TRUE(Caixas().empty());

    painel.ListaMidias();  // reply 98
    EXPECT_TRUE(console.timer1Ativo);
    EXPECT_EQ(link.Nomes().back(), "IniciarTimer1");
}

TEST_F(Midias, RefusedListRequestIsReportedAndTheRosterRestarted) {
    for (int32_t resultado : {0, 7, -1}) {
        link.chamadas.clear();
        console.hostGravador.boxes.clear();
        link.resultados = {{"tc_pedeallmedias", resultado}};
        Clicar("button_listar_midias");
        EXPECT_EQ(link.Nomes(), (Nomes{"PararTimer1", "tc_pedeallmedias", "IniciarTimer1"}));
        ASSERT_EQ(Caixas().size(), 1u);
        EXPECT_EQ(Caixas()[0].text, "ERRO NA LISTAGEM!");
        EXPECT_EQ(Caixas()[0].icon, MsgIcon::Exclamation);
    }
    EXPECT_TRUE(console.hostGravador.sleeps.empty());
}

TEST_F(Midias, ListReplyLogsTheStoredEntriesAndStartsTheRoster) {
    std::vector<uint8_t> lista(8000, 0);
    auto escrever = [&](std::size_t pos, const std::string& texto) {
        std::copy(texto.begin(), texto.end(), lista.begin() + pos);
    };
    escrever(0, "INT_MEM\\480x272_feijoada.bmp");
    escrever(102, "SD\\promo\xC7\xC3O.bmp");  // Windows-1252 bytes from the terminal
    escrever(7950, "INT_MEM\\cortado.bmp");   // still open when the 8000 bytes end
    link.listaMidias = lista;
    console.terminal = 3;

    painel.ListaMidias();  // a reply 98 without a request of ours lists all the same
    EXPECT_EQ(console.log,
              (Nomes{"LISTA DE MÍDIAS", "INT_MEM\\480x272_feijoada.bmp", "SD\\promoÇÃO.bmp"}));
    ASSERT_EQ(link.Nomes(), (Nomes{"tc_getallmedias", "IniciarTimer1"}));
    EXPECT_EQ(link.chamadas[0].id, 3);
    EXPECT_EQ(link.chamadas[0].valores, std::vector<int32_t>{200});
    EXPECT_TRUE(link.bufferMidiasZerado);
}

TEST_F(Midias, EmptyListLogsOnlyTheHeading) {
    painel.ListaMidias();
    EXPECT_EQ(console.log, Nomes{"LISTA DE MÍDIAS"});
    EXPECT_TRUE(console.timer1Ativo);
}

TEST_F(Midias, SendToInternalMemoryTakesTheFileFromTheProgramFilesFolder) {
    Achar<QLineEdit>("text_midia_mem_interna")->setText("promoção.bmp");
    Clicar("button_enviar_mem_interna");
    ASSERT_EQ(link.Nomes(), (Nomes{"PararTimer1", "tc_sendfileStatus", "IniciarTimer1"}));
    const Chamada& c = link.chamadas[1];
    EXPECT_EQ(c.id, 2);
    EXPECT_EQ(c.textos,
              (Nomes{"/opt/taliv/bin\\promo\xE7\xE3o.bmp", "INT_MEM\\promo\xE7\xE3o.bmp"}));
    EXPECT_EQ(c.valores, std::vector<int32_t>{0});
    EXPECT_TRUE(Caixas().empty());
}

TEST_F(Midias, ShowDeleteAndClearPauseTheRosterAroundOneCall) {
    Achar<QLineEdit>("text_midia_local")->setText("INT_MEM\\ação.bmp");
    Achar<QLineEdit>("text_deletar_midia")->setText("INT_MEM\\velha.bmp");
    static const struct {
        const char* botao;
        const char* operacao;
        Nomes textos;
    } casos[] = {
        {"button_exibir_midia", "tc_ShowLocalMedia", {"INT_MEM\\a\xE7\xE3o.bmp"}},
        {"button_deletar_midia", "tc_DeleteLocalMedia", {"INT_MEM\\velha.bmp"}},
        {"button_limpar_mem_interna", "tc_CleanInternalMem", {}},
    };
    for (const auto& c : casos) {
        link.chamadas.clear();
        Clicar(c.botao);
        ASSERT_EQ(link.Nomes(), (Nomes{"PararTimer1", c.operacao, "IniciarTimer1"})) << c.botao;
        EXPECT_EQ(link.chamadas[1].id, 2);
        EXPECT_EQ(link.chamadas[1].textos, c.textos) << c.botao;
    }
    EXPECT_TRUE(Caixas().empty());
}

TEST_F(Midias, ShowMarksTheDisplayAsAskedForGood) {
    EXPECT_FALSE(painel.ExibicaoPedida());
    bool marcadaAntesDaPausa = false;
    console.aoPararTimer1 = [&] { marcadaAntesDaPausa = painel.ExibicaoPedida(); };
    Clicar("button_exibir_midia");
    EXPECT_TRUE(marcadaAntesDaPausa);
    EXPECT_TRUE(painel.ExibicaoPedida());
    Clicar("button_exibir_midia");
    Clicar("button_limpar_mem_interna");
    EXPECT_TRUE(painel.ExibicaoPedida());
}

}  // namespace
}  // namespace taliv::tests
