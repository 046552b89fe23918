// Wake-on-arrival: with the library's wake-up descriptor the event poll runs as soon as something
// is queued, with Timer2 stopped, one tick per pass of the event loop and none once the queues are
// empty; a library without the descriptor leaves Timer2 alone in charge.
#include <QCoreApplication>
#include <QTimer>

#include "tests/support/wait.h"
#include "window_fixture.h"

namespace taliv::tests {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> chamadasDoPoll(const std::vector<std::string>& chamadas) {
    std::vector<std::string> poll;
    for (const std::string& c : chamadas) {
        if (c == "tc_TemResposta" || c == "GetSerial" || c.starts_with("ClearDisplay"))
            poll.push_back(c);
    }
    return poll;
}

TEST_F(JanelaTeste, QueuedEventsAreTakenOnArrivalWithoutTheTimer) {
    link.ligarDespertador();
    carregar();  // Timer2 stopped
    ASSERT_TRUE(janela->DespertaNaChegada());
    link.chamadas.clear();

    link.responder(42);  // a code outside the table: dropped
    link.ler("111", 1);
    link.ler("222", 2);
    // Something else waiting in the event loop runs between two ticks.
    int respostasAntesDoOutroEvento = -1;
    QTimer::singleShot(0, [&] { respostasAntesDoOutroEvento = int(link.textos.size()); });
    ASSERT_TRUE(tests::waitUntil([&] { return link.codigos.empty() && link.textos.size() == 2; }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // Each tick: one reply, then one code; no tick once nothing waits.
    EXPECT_THAT(chamadasDoPoll(link.chamadas),
                ElementsAre("tc_TemResposta", "GetSerial", "ClearDisplay 1 271", "tc_TemResposta",
                            "GetSerial", "ClearDisplay 2 271"));
    EXPECT_GE(respostasAntesDoOutroEvento, 0);
    EXPECT_LT(respostasAntesDoOutroEvento, 2);
    EXPECT_FALSE(janela->Timer2()->isActive());
}

TEST_F(JanelaTeste, ATickThatLetsWindowEventsRunRestsTheDescriptorUntilItEnds) {
    link.ligarDespertador();
    carregar();  // Timer2 stopped: only the descriptor can bring the second code
    link.chamadas.clear();
    int limpezas = 0;
    std::vector<std::string> chamadasDentro;
    link.aoLimparDisplay = [&] {
        // A routine that lets window events run while the second code waits.
        if (limpezas++ > 0)
            return;
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        chamadasDentro = chamadasDoPoll(link.chamadas);
    };

    link.ler("111", 1);
    link.ler("222", 2);
    ASSERT_TRUE(tests::waitUntil([&] { return link.codigos.empty() && link.textos.size() == 2; }));

    // Inside the first tick no other tick polled; after it the descriptor brought the second code.
    EXPECT_THAT(chamadasDentro, ElementsAre("tc_TemResposta", "GetSerial", "ClearDisplay 1 271"));
    EXPECT_EQ(link.textos.back().id, 2);
}

TEST_F(JanelaTeste, WithoutTheDescriptorTimer2AloneTakesTheEvents) {
    janela->Form_Load();
    EXPECT_FALSE(janela->DespertaNaChegada());
    EXPECT_TRUE(janela->Timer2()->isActive());
    EXPECT_EQ(janela->Timer2()->interval(), 10);
    link.ler("111");
    ASSERT_TRUE(tests::waitUntil([&] { return link.textos.size() == 1; }));

    // The stand-in library the loader loads has no such export either.
    fs::create_directories(pasta_ / "Dlls");
    fs::copy_file(STUB_SC504_FULL, pasta_ / "Dlls" / "SC504.DLL");
    ProgramPaths caminhos;
    caminhos.dataFolder = withTrailingSeparator(pasta_.string());
    ProgramContext outroPrograma(host, caminhos, InstallationSettings{}, "$ ");
    Principal outra(outroPrograma);
    outra.Form_Load();
    EXPECT_EQ(outra.TextoLog(), kInicioPorTimer);
    EXPECT_FALSE(outra.DespertaNaChegada());
    EXPECT_TRUE(outra.Timer2()->isActive());
}

}  // namespace
}  // namespace taliv::tests
