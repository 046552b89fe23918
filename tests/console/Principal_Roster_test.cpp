// Timer1: the roster of connected terminals, the keep-alive and the roster's log lines.
#include <arpa/inet.h>

#include "window_fixture.h"

namespace taliv::tests {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> linhas(QListWidget* lista) {
    std::vector<std::string> texto;
    for (int i = 0; i < lista->count(); ++i)
        texto.push_back(lista->item(i)->text().toStdString());
    return texto;
}

uint32_t endereco(const char* texto) {
    return inet_addr(texto);
}

TEST_F(JanelaTeste, NoTerminalLeavesListEmptyLogAloneAndSelectionKept) {
    carregar();
    link.usar(0, "10.0.0.5");
    janela->RefreshRoster();
    roster()->setCurrentRow(0);
    janela->RefreshRoster();
    ASSERT_EQ(janela->Valores().TerminalSelecionado, 1);
    link.liberar(0);
    const std::string antes = janela->TextoLog();

    janela->RefreshRoster();

    EXPECT_EQ(roster()->count(), 0);
    EXPECT_EQ(janela->TextoLog(), antes);
    EXPECT_EQ(janela->Valores().TerminalSelecionado, 1);
}

TEST_F(JanelaTeste, SlotsListedInOrderWithoutGapsEachKeptAlive) {
    carregar();
    link.usar(0, "192.168.0.21");
    link.usar(5, "192.168.0.7");
    link.usar(1023, "10.1.2.3");

    janela->RefreshRoster();

    EXPECT_THAT(linhas(roster()), ElementsAre("192.168.0.21", "192.168.0.7", "10.1.2.3"));
    EXPECT_THAT(link.keepAlives, ElementsAre(endereco("192.168.0.21"), endereco("192.168.0.7"),
                                             endereco("10.1.2.3")));
    EXPECT_EQ(janela->Valores().IpTerminalAtual, "10.1.2.3");
    EXPECT_EQ(janela->TextoLog(),
              std::string(kInicioPorTimer) + "\r\n192.168.0.21\r\n192.168.0.7\r\n10.1.2.3");
    EXPECT_EQ(janela->Valores().ContadorLog, 3);
    EXPECT_EQ(janela->Valores().TabelaConectados, link.conectados);
    // Before the operator first selects a line, no line stays selected.
    EXPECT_TRUE(roster()->selectedItems().isEmpty());
    EXPECT_EQ(janela->Valores().TerminalSelecionado, 0);
}

TEST_F(JanelaTeste, AnUnchangedRosterKeepsItsRowsAndAChangedOneShowsTheNewOrder) {
    carregar();
    std::vector<std::string> enderecos;
    for (int slot = 0; slot < 300; ++slot) {
        enderecos.push_back("10.0." + std::to_string(slot / 250) + "." +
                            std::to_string(slot % 250 + 1));
        link.usar(slot, enderecos.back().c_str());
    }
    janela->RefreshRoster();
    const QListWidgetItem* primeira = roster()->item(0);

    janela->RefreshRoster();
    EXPECT_EQ(roster()->item(0), primeira);  // left alone, not listed again
    EXPECT_EQ(linhas(roster()), enderecos);

    link.liberar(0);
    link.liberar(150);
    janela->RefreshRoster();
    enderecos.erase(enderecos.begin() + 150);
    enderecos.erase(enderecos.begin());
    EXPECT_EQ(linhas(roster()), enderecos);
}

TEST_F(JanelaTeste, SelectionFollowsThePosition) {
    carregar();
    link.usar(0, "10.0.0.1");
    link.usar(1, "10.0.0.2");
    link.usar(2, "10.0.0.3");
    janela->RefreshRoster();

    roster()->setCurrentRow(1);
    EXPECT_EQ(janela->TerminalSelecionado(), 0);  // takes effect at the next tick
    janela->RefreshRoster();
    EXPECT_EQ(janela->TerminalSelecionado(), 2);
    ASSERT_EQ(roster()->selectedItems().size(), 1);
    EXPECT_EQ(roster()->selectedItems().first()->text(), "10.0.0.2");

    // The first terminal leaves: position 2 now names the next one.
    link.liberar(0);
    janela->RefreshRoster();
    EXPECT_EQ(janela->TerminalSelecionado(), 2);
    ASSERT_EQ(roster()->selectedItems().size(), 1);
    EXPECT_EQ(roster()->selectedItems().first()->text(), "10.0.0.3");
}

TEST_F(JanelaTeste, ShorterListThanTheSelectionSelectsNothing) {
    carregar();
    link.usar(0, "10.0.0.1");
    link.usar(1, "10.0.0.2");
    janela->RefreshRoster();
    roster()->setCurrentRow(1);
    janela->RefreshRoster();
    ASSERT_EQ(janela->TerminalSelecionado(), 2);

    link.liberar(1);
    janela->RefreshRoster();

    EXPECT_EQ(roster()->count(), 1);
    EXPECT_TRUE(roster()->selectedItems().isEmpty());
    EXPECT_EQ(janela->TerminalSelecionado(), 2);
}

TEST_F(JanelaTeste, TwentiethAddressLineRestartsThePanel) {
    carregar();
    link.usar(3, "172.16.0.9");
    for (int tick = 0; tick < 19; ++tick) {
        janela->RefreshRoster();
        // Price answers in between do not count.
        janela->Consulta("789", 1);
    }
    EXPECT_EQ(janela->Valores().ContadorLog, 19);
    EXPECT_NE(janela->TextoLog().find("Produto não encontrado: 789"), std::string::npos);

    janela->RefreshRoster();

    EXPECT_EQ(janela->TextoLog(), "Continua...\r\n172.16.0.9");
    EXPECT_EQ(janela->Valores().ContadorLog, 1);
}

}  // namespace
}  // namespace taliv::tests
