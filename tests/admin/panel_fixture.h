// Fixture for the admin widgets: the real panel over a fake console, on the offscreen platform.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin/console_access.h"
#include "admin/settings_panel.h"
#include "platform/recording_host.h"
#include "tests/support/fake_link.h"

namespace taliv::tests {

// The console as the admin commands see it, over a RecordingHost: its roster timer calls go into
// the fake link's sequence of calls, between the library's.
class FakeConsole : public ConsoleAccess {
  public:
    explicit FakeConsole(FakeLink& link) : link_(link), operations_(link.operations()) {}

    int16_t TerminalSelecionado() const override { return terminal; }
    void StopTimer1() override {
        link_.record({"StopTimer1"});
        timer1Active = false;
        if (onStopTimer1)
            onStopTimer1();
    }
    void StartTimer1() override {
        link_.record({"StartTimer1"});
        timer1Active = true;
    }
    void AddLogLine(const std::string& line) override { log.push_back(line); }
    const LinkOperations& Link() override { return *operations_; }
    Host& host() override { return recordingHost; }
    std::string ProgramFolder() const override { return folder; }

    int16_t terminal = 2;
    bool timer1Active = true;
    std::vector<std::string> log;
    std::string folder = "/opt/taliv/bin";
    std::function<void()> onStopTimer1;
    RecordingHost recordingHost;

  private:
    FakeLink& link_;
    std::shared_ptr<const LinkOperations> operations_;
};

class PanelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "admin_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }

    void SetUp() override { panel.show(); }

    template <typename W = QWidget>
    W* Find(const char* name, QWidget* inside = nullptr) {
        W* w = (inside ? inside : &panel)->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    void Click(QWidget* inside, const char* name) {
        QPushButton* button = Find<QPushButton>(name, inside);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void Click(const char* name) { Click(&panel, name); }

    // The open top-level window with this object name, or null.
    static QWidget* TopLevel(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == name)
                return w;
        }
        return nullptr;
    }

    const std::vector<RecordingHost::Box>& Boxes() { return console.recordingHost.boxes; }

    FakeLink link;
    FakeConsole console{link};
    SettingsPanel panel{console};
};

}  // namespace taliv::tests
