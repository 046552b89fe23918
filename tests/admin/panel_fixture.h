// Fixture for the admin widgets: the real panel over a fake console, on the offscreen platform.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "admin/settings_panel.h"
#include "fake_console.h"

namespace taliv::tests {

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
