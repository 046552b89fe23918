// Fixture of the window tests: a temporary data folder as the current folder, the recording host,
// a program context over them (program folder /opt/taliv/Mídias, currency symbol "R$ "), the fake
// link library and a Principal wired to them.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "console/Principal.h"
#include "platform/recording_host.h"
#include "tests/support/fake_link.h"
#include "tests/support/temp_folder.h"

namespace taliv::tests {

namespace fs = std::filesystem;

// The log after a start with a library that gives no wake-up descriptor: the start and its mode.
inline constexpr const char* kStartedWithTimer =
    "SERVIDOR INICIALIZADO COM SUCESSO!\r\nEventos dos terminais a cada 10 ms (Timer2): a "
    "biblioteca de comunicação não dá descritor de despertar.";

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProgramPaths paths;
        paths.dataFolder = withTrailingSeparator(fs::current_path().string());
        paths.programFolder = "/opt/taliv/Mídias";
        program = std::make_unique<ProgramContext>(host, paths, InstallationSettings{}, "R$ ");
        window = std::make_unique<Principal>(*program);
        window->SetLibraryLoader([this] {
            ++loads;
            return link.operations();
        });
    }
    void TearDown() override {
        window.reset();
        program.reset();
    }

    template <typename T>
    T* control(const char* name) {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QListWidget* roster() { return control<QListWidget>("listTerminais"); }
    QTabWidget* panel() { return control<QTabWidget>("SSTab1"); }

    // Form_Load with the server started and the timers stopped again, so that only the test
    // drives the ticks.
    void load() {
        window->Form_Load();
        window->Timer1()->stop();
        window->Timer2()->stop();
    }

    RecordingHost host;
    FakeLink link;
    std::unique_ptr<ProgramContext> program;
    std::unique_ptr<Principal> window;
    int loads = 0;
    taliv::tests::TempFolder temp_{"console-test"};
    const fs::path folder_ = temp_.path();

  private:
    taliv::tests::InFolder inside_{folder_};
};

// The text of a record's byte field, up to its first zero byte (raw CP1252 bytes).
template <size_t N>
std::string bytes(const uint8_t (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

}  // namespace taliv::tests
