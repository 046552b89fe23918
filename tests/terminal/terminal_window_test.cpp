// The --gui window: a code typed in the scan field leaves as a scan, and the display shows the
// display model's picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "terminal_window.h"

namespace tc506m {
namespace {

QApplication& application() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "terminal_tests";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: destroying it among the static destructors crashes Qt.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

TEST(TerminalWindowTest, TypedCodesAreScannedAndTheFieldEmptied) {
    application();
    std::vector<std::string> scans;
    bool closed = false;
    TerminalWindow window([&](const std::string& code) { scans.push_back(code); },
                          [&] { closed = true; });
    window.show();
    auto* field = window.findChild<QLineEdit*>("scanField");
    auto* button = window.findChild<QPushButton*>("scanButton");
    ASSERT_TRUE(field && button);

    QTest::keyClicks(field, "7891000100103");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(field->text().isEmpty());
    QTest::mouseClick(button, Qt::LeftButton);  // empty field: nothing to send
    field->setText(QString::fromUtf8("Ação"));  // keyClicks types ASCII only
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(scans, (std::vector<std::string>{"7891000100103", "Ação"}));

    QImage red(480, 272, QImage::Format_RGB32);
    red.fill(Qt::red);
    window.showDisplay(red);
    const QPixmap shown = window.findChild<QLabel*>("display")->pixmap();
    EXPECT_EQ(shown.toImage().pixelColor(10, 10), QColor(Qt::red));

    window.close();
    EXPECT_TRUE(closed) << "closing the window ends the terminal";
}

}  // namespace
}  // namespace tc506m
