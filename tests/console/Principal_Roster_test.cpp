// Timer1: the roster of connected terminals, the keep-alive and the roster's log lines.
#include <arpa/inet.h>

#include "window_fixture.h"

namespace taliv::tests {
namespace {

using ::testing::ElementsAre;

// Collects the text of each row, in order, for comparison with the expected addresses.
std::vector<std::string> lines(QListWidget* list) {
    std::vector<std::string> text;
    for (int i = 0; i < list->count(); ++i)
        text.push_back(list->item(i)->text().toStdString());
    return text;
}

// Converts dotted text with inet_addr to the network-order value the keep-alive calls record.
uint32_t address(const char* text) {
    return inet_addr(text);
}

// Selection is counted from 1: row 0 becomes TerminalSelecionado 1 at the next refresh, and it
// survives a roster that empties.
TEST_F(WindowTest, NoTerminalLeavesListEmptyLogAloneAndSelectionKept) {
    load();
    link.use(0, "10.0.0.5");
    window->RefreshRoster();
    roster()->setCurrentRow(0);
    window->RefreshRoster();
    ASSERT_EQ(window->Values().TerminalSelecionado, 1);
    link.release(0);
    const std::string before = window->LogText();

    window->RefreshRoster();

    EXPECT_EQ(roster()->count(), 0);
    EXPECT_EQ(window->LogText(), before);
    EXPECT_EQ(window->Values().TerminalSelecionado, 1);
}

// Slots 0, 5 and 1023 come out in slot order, with no rows for empty slots. Each gets one
// keep-alive, and the last one listed becomes the current address.
TEST_F(WindowTest, SlotsListedInOrderWithoutGapsEachKeptAlive) {
    load();
    link.use(0, "192.168.0.21");
    link.use(5, "192.168.0.7");
    link.use(1023, "10.1.2.3");

    window->RefreshRoster();

    EXPECT_THAT(lines(roster()), ElementsAre("192.168.0.21", "192.168.0.7", "10.1.2.3"));
    EXPECT_THAT(link.keepAlives,
                ElementsAre(address("192.168.0.21"), address("192.168.0.7"), address("10.1.2.3")));
    EXPECT_EQ(window->Values().IpTerminalAtual, "10.1.2.3");
    EXPECT_EQ(window->LogText(),
              std::string(kStartedWithTimer) + "\r\n192.168.0.21\r\n192.168.0.7\r\n10.1.2.3");
    // ContadorLog counts the three address lines just logged.
    EXPECT_EQ(window->Values().ContadorLog, 3);
    EXPECT_EQ(window->Values().TabelaConectados, link.connected);
    // Before the operator first selects a line, no line stays selected.
    EXPECT_TRUE(roster()->selectedItems().isEmpty());
    EXPECT_EQ(window->Values().TerminalSelecionado, 0);
}

TEST_F(WindowTest, AnUnchangedRosterKeepsItsRowsAndAChangedOneShowsTheNewOrder) {
    load();
    std::vector<std::string> addresses;
    for (int slot = 0; slot < 300; ++slot) {
        addresses.push_back("10.0." + std::to_string(slot / 250) + "." +
                            std::to_string(slot % 250 + 1));
        link.use(slot, addresses.back().c_str());
    }
    window->RefreshRoster();
    const QListWidgetItem* firstItem = roster()->item(0);

    window->RefreshRoster();
    EXPECT_EQ(roster()->item(0), firstItem);  // left alone, not listed again
    EXPECT_EQ(lines(roster()), addresses);

    link.release(0);
    link.release(150);
    window->RefreshRoster();
    // Erasing index 150 before index 0 keeps both indexes pointing at the released slots.
    addresses.erase(addresses.begin() + 150);
    addresses.erase(addresses.begin());
    EXPECT_EQ(lines(roster()), addresses);
}

// Selection is kept as a position, not as an address.
TEST_F(WindowTest, SelectionFollowsThePosition) {
    load();
    link.use(0, "10.0.0.1");
    link.use(1, "10.0.0.2");
    link.use(2, "10.0.0.3");
    window->RefreshRoster();

    roster()->setCurrentRow(1);
    EXPECT_EQ(window->TerminalSelecionado(), 0);  // takes effect at the next tick
    window->RefreshRoster();
    EXPECT_EQ(window->TerminalSelecionado(), 2);
    ASSERT_EQ(roster()->selectedItems().size(), 1);
    EXPECT_EQ(roster()->selectedItems().first()->text(), "10.0.0.2");

    // The first terminal leaves: position 2 now names the next one.
    link.release(0);
    window->RefreshRoster();
    EXPECT_EQ(window->TerminalSelecionado(), 2);
    ASSERT_EQ(roster()->selectedItems().size(), 1);
    EXPECT_EQ(roster()->selectedItems().first()->text(), "10.0.0.3");
}

// Position 2 is kept even though only one row remains, and no row is selected.
TEST_F(WindowTest, ShorterListThanTheSelectionSelectsNothing) {
    load();
    link.use(0, "10.0.0.1");
    link.use(1, "10.0.0.2");
    window->RefreshRoster();
    roster()->setCurrentRow(1);
    window->RefreshRoster();
    ASSERT_EQ(window->TerminalSelecionado(), 2);

    link.release(1);
    window->RefreshRoster();

    EXPECT_EQ(roster()->count(), 1);
    EXPECT_TRUE(roster()->selectedItems().isEmpty());
    EXPECT_EQ(window->TerminalSelecionado(), 2);
}

// With one address per refresh, 19 refreshes bring ContadorLog to 19. The 20th clears the log to
// "Continua..." and counts from its own address line.
TEST_F(WindowTest, TwentiethAddressLineRestartsThePanel) {
    load();
    link.use(3, "172.16.0.9");
    for (int tick = 0; tick < 19; ++tick) {
        window->RefreshRoster();
        // Price answers in between do not count.
        window->Consulta("789", 1);
    }
    EXPECT_EQ(window->Values().ContadorLog, 19);
    EXPECT_NE(window->LogText().find("Produto não encontrado: 789"), std::string::npos);

    window->RefreshRoster();

    EXPECT_EQ(window->LogText(), "Continua...\r\n172.16.0.9");
    EXPECT_EQ(window->Values().ContadorLog, 1);
}

}  // namespace
}  // namespace taliv::tests
