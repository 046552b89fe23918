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

std::vector<std::string> pollCalls(const std::vector<std::string>& calls) {
    std::vector<std::string> poll;
    for (const std::string& c : calls) {
        if (c == "tc_TemResposta" || c == "GetSerial" || c.starts_with("ClearDisplay"))
            poll.push_back(c);
    }
    return poll;
}

TEST_F(WindowTest, QueuedEventsAreTakenOnArrivalWithoutTheTimer) {
    link.enableWakeup();
    load();  // Timer2 stopped
    ASSERT_TRUE(window->WakesOnArrival());
    link.calls.clear();

    link.reply(42);  // a code outside the table: dropped
    link.scan("111", 1);
    link.scan("222", 2);
    // Something else waiting in the event loop runs between two ticks.
    int answersBeforeOtherEvent = -1;
    QTimer::singleShot(0, [&] { answersBeforeOtherEvent = int(link.sentTexts.size()); });
    ASSERT_TRUE(tests::waitUntil([&] { return link.codes.empty() && link.sentTexts.size() == 2; }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // Each tick: one reply, then one code; no tick once nothing waits.
    EXPECT_THAT(pollCalls(link.lines()),
                ElementsAre("tc_TemResposta", "GetSerial", "ClearDisplay 1 271", "tc_TemResposta",
                            "GetSerial", "ClearDisplay 2 271"));
    EXPECT_GE(answersBeforeOtherEvent, 0);
    EXPECT_LT(answersBeforeOtherEvent, 2);
    EXPECT_FALSE(window->Timer2()->isActive());
}

TEST_F(WindowTest, ATickThatLetsWindowEventsRunRestsTheDescriptorUntilItEnds) {
    link.enableWakeup();
    load();  // Timer2 stopped: only the descriptor can bring the second code
    link.calls.clear();
    int clears = 0;
    std::vector<std::string> callsInside;
    link.onClearDisplay = [&] {
        // A routine that lets window events run while the second code waits.
        if (clears++ > 0)
            return;
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        callsInside = pollCalls(link.lines());
    };

    link.scan("111", 1);
    link.scan("222", 2);
    ASSERT_TRUE(tests::waitUntil([&] { return link.codes.empty() && link.sentTexts.size() == 2; }));

    // Inside the first tick no other tick polled; after it the descriptor brought the second code.
    EXPECT_THAT(callsInside, ElementsAre("tc_TemResposta", "GetSerial", "ClearDisplay 1 271"));
    EXPECT_EQ(link.sentTexts.back().id, 2);
}

TEST_F(WindowTest, WithoutTheDescriptorTimer2AloneTakesTheEvents) {
    window->Form_Load();
    EXPECT_FALSE(window->WakesOnArrival());
    EXPECT_TRUE(window->Timer2()->isActive());
    EXPECT_EQ(window->Timer2()->interval(), 10);
    link.scan("111");
    ASSERT_TRUE(tests::waitUntil([&] { return link.sentTexts.size() == 1; }));

    // The stand-in library the loader loads has no such export either.
    fs::create_directories(folder_ / "Dlls");
    fs::copy_file(STUB_SC504_FULL, folder_ / "Dlls" / "SC504.DLL");
    ProgramPaths paths;
    paths.dataFolder = withTrailingSeparator(folder_.string());
    ProgramContext otherContext(host, paths, InstallationSettings{}, "$ ");
    Principal other(otherContext);
    other.Form_Load();
    EXPECT_EQ(other.LogText(), kStartedWithTimer);
    EXPECT_FALSE(other.WakesOnArrival());
    EXPECT_TRUE(other.Timer2()->isActive());
}

}  // namespace
}  // namespace taliv::tests
