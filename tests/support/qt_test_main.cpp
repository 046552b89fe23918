// Test main for suites that open windows: a QApplication on the offscreen platform, whose events
// run while a test waits (wait.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "tests/support/wait.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    taliv::tests::setEventPump([](std::chrono::milliseconds most) {
        QEventLoop loop;  // sleeps between events instead of spinning
        QTimer::singleShot(most, &loop, &QEventLoop::quit);
        loop.exec();
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
