// Notes on what the library dropped from a terminal (an unrequested reply, a scan past its
// bound), appended to the library's log file: at most one line per terminal address per period,
// with how many more were dropped since that terminal's last line, so a flood cannot fill the
// disk. The lines hold only addresses, kinds and counts, never peer bytes. A link in the file's
// place is refused (said once on standard error), never appended through. I/O thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "link_limits.h"

namespace sc504 {

class PeerNotes {
  public:
    using Clock = std::chrono::steady_clock;

    // An empty path writes nothing (the counts are still kept by the registry).
    explicit PeerNotes(std::filesystem::path file = {}) : file_(std::move(file)) {}

    void setFile(std::filesystem::path file) { file_ = std::move(file); }
    // `what` says what was dropped, e.g. "resposta 187 não pedida".
    void note(std::uint32_t address, const std::string& what, Clock::time_point now = Clock::now());
    std::size_t linesWritten() const { return linesWritten_; }

  private:
    struct Entry {
        Clock::time_point last;
        std::size_t since = 0;  // dropped since the last line
    };
    void write(const std::string& line);

    std::filesystem::path file_;
    std::unordered_map<std::uint32_t, Entry> entries_;
    std::size_t linesWritten_ = 0;
    bool linkTold_ = false;
};

// Dotted-decimal text of an address in network byte order (first octet in the lowest byte).
std::string dottedAddress(std::uint32_t address);

}  // namespace sc504
