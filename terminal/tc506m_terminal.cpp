// tc506m-terminal: a virtual TC506M price-checker terminal for the link library SC504.DLL.
// See docs/terminal-protocol.md for the command line and the lines it prints.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "display_model.h"
#include "media_memory.h"
#include "terminal_client.h"
#include "terminal_device.h"
#include "terminal_options.h"
#include "terminal_window.h"

namespace {

// Flushed after every line, so a program reading the pipe gets each line as soon as it is printed.
void printLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// --gui: the window's event loop drives the connection.
int runWindow(QApplication& app, tc506m::TerminalClient& client, tc506m::DisplayModel& display) {
    // A scan typed in the window goes straight to the client, and closing the window stops it.
    tc506m::TerminalWindow window([&](const std::string& code) { client.scanNow(code); },
                                  [&] { client.stop(); });
    // The window shows the current picture before the listener is set, so it is never blank.
    window.showDisplay(display.image());
    display.onChange([&](const QImage& image) { window.showDisplay(image); });
    // If the connection cannot start, the program ends before any window opens.
    if (!client.start())
        return client.exitCode();
    window.show();
    QTimer pump;
    // Every 5 ms the client is polled inside the event loop; once poll() returns false, the loop
    // ends.
    QObject::connect(&pump, &QTimer::timeout, [&] {
        if (!client.poll())
            app.quit();
    });
    pump.start(5);
    app.exec();
    // The display outlives the window, so the listener that holds the window is removed before the
    // window goes away.
    display.onChange(nullptr);
    return client.exitCode();
}

}  // namespace

int main(int argc, char** argv) {
    tc506m::TerminalOptions options;
    try {
        options = tc506m::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const tc506m::InformationRequested& info) {
        std::cout << info.text;
        return 0;
    } catch (const tc506m::UnknownOption& e) {
        std::cerr << "tc506m-terminal: " << e.what() << "\n" << tc506m::kUsage << "\n";
        return 2;
    } catch (const std::invalid_argument& e) {
        std::cerr << "tc506m-terminal: " << e.what() << "\n" << tc506m::kUsage << "\n";
        return 64;
    }
    // Drawing needs a Qt application; with no display the offscreen platform serves.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
        // Set before the QApplication exists, because the platform is fixed when the application
        // is constructed.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Qt sees only the program's name, so the options already parsed are not read again as Qt's
    // own; the count must live as long as app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    try {
        tc506m::MediaMemory memory(options.memoryDir);
        tc506m::DisplayModel display(options.pngFile);
        tc506m::TerminalDevice device(tc506m::DeviceSettings{options.volume, options.brightness,
                                                             options.audio, options.sensor},
                                      memory, display, printLine);
        tc506m::TerminalClient client(options, device);
        // Without --gui, run() drives the connection itself until it ends.
        const int code = options.gui ? runWindow(app, client, display) : client.run();
        // A final save after either way of running, so the file holds the last picture.
        display.save();
        return code;
    } catch (const std::exception& e) {
        std::cerr << "tc506m-terminal: " << e.what() << "\n";
        return 1;
    }
}
