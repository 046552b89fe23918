// The terminal's side of every command: keeps its settings, its internal memory and its display
// fed, prints one line per command and display event, and says which frames answer each one.
// No I/O of its own beyond the memory folder; the connection lives in terminal_client.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display_commands.h"
#include "frame.h"
#include "media_memory.h"

namespace tc506m {

// What the display does with the commands; the PNG display implements it.
class DisplaySink {
  public:
    virtual ~DisplaySink() = default;
    virtual void clear(std::int32_t colour) = 0;
    virtual void text(const TextCommand& command) = 0;
    // Shows a stored media file; false when it is no picture the display can show.
    virtual bool showMedia(const std::filesystem::path& file) = 0;
};

struct DeviceSettings {
    std::int32_t volume = 50;
    std::int32_t brightness = 50;
    std::int32_t audio = 1;
    std::int32_t sensor = 0;  // bit 0 active, bit 8 enabled
};

class TerminalDevice {
  public:
    using Frames = std::vector<std::vector<std::uint8_t>>;
    using LinePrinter = std::function<void(const std::string&)>;

    TerminalDevice(DeviceSettings settings, MediaMemory& memory, DisplaySink& display,
                   LinePrinter print);

    // Handles one frame from the server; returns the frames that answer it.
    Frames handle(const sc504::protocol::Frame& frame);
    const DeviceSettings& settings() const { return settings_; }

  private:
    struct Transfer {
        std::string path;
        std::size_t expected = 0;
        std::string content;
        bool overflow = false;
    };

    Frames answerSetting(const char* name, std::int32_t value, sc504::protocol::Kind kind);
    void beginFile(const std::vector<std::uint8_t>& payload);
    void endFile();
    Frames mediaCommand(const sc504::protocol::Frame& frame);
    void playlist(const char* which, const char* fileName, const std::vector<std::uint8_t>& bytes);

    DeviceSettings settings_;
    MediaMemory& memory_;
    DisplaySink& display_;
    LinePrinter print_;
    std::optional<Transfer> transfer_;
};

// Largest file the terminal accepts into its memory.
constexpr std::size_t kMaxMediaFileBytes = 64 * 1024 * 1024;

}  // namespace tc506m
