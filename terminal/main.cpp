// tc506m-terminal: a virtual TC506M price-checker terminal for the link library SC504.DLL.
// See docs/terminal-protocol.md for the command line and the lines it prints.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "display_model.h"
#include "media_memory.h"
#include "terminal_client.h"
#include "terminal_device.h"
#include "terminal_options.h"

int main(int argc, char** argv) {
    tc506m::TerminalOptions options;
    try {
        options = tc506m::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "tc506m-terminal: " << e.what() << "\n" << tc506m::kUsage << "\n";
        // Any error in the options, after its message and the usage text, ends the program with
        // status 64.
        return 64;
    }
    // Drawing needs a QGuiApplication; with no display the offscreen platform serves.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Qt sees only the program's name, so none of the options reaches Qt's own parsing; the count
    // lives as long as app, which keeps a reference to it.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    try {
        // Declared in this order because the device and client hold references to the memory and
        // display; they are destroyed in reverse, so a temporary memory folder is removed last.
        tc506m::MediaMemory memory(options.memoryDir);
        tc506m::DisplayModel display(options.pngFile);
        tc506m::TerminalDevice device(tc506m::DeviceSettings{options.volume, options.brightness,
                                                             options.audio, options.sensor},
                                      memory, display, [](const std::string& line) {
                                          std::fwrite(line.data(), 1, line.size(), stdout);
                                          std::fputc('\n', stdout);
                                          std::fflush(stdout);
                                      });
        tc506m::TerminalClient client(options, device);
        const int code = client.run();
        // A final save, whatever run() returned.
        display.save();
        return code;
    } catch (const std::exception& e) {
        std::cerr << "tc506m-terminal: " << e.what() << "\n";
        return 1;
    }
}
