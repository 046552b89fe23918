/*
 * Turns dropped input into rate-limited log lines: note keeps, per address, when the last line
 * went out and how many drops followed, and write appends one timestamped CR LF line, opening and
 * closing the file each time without following a link.
 */
#include "peer_notes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/no_follow.h"
#include "playlist_file.h"

namespace sc504 {

std::string dottedAddress(std::uint32_t address) {
    std::string text;
    for (int b = 0; b < 4; ++b) {
        if (b > 0)
            text += '.';
        text += std::to_string((address >> (8 * b)) & 0xff);
    }
    return text;
}

void PeerNotes::note(std::uint32_t address, const std::string& what, Clock::time_point now) {
    // Past four entries per terminal, those quiet for a whole period are dropped, bounding the
    // map.
    if (entries_.size() >= 4 * static_cast<std::size_t>(kMaxTerminals)) {
        std::erase_if(entries_, [&](const auto& e) { return now - e.second.last >= kNotePeriod; });
    }
    auto [it, fresh] = entries_.try_emplace(address, Entry{now, 0});
    Entry& entry = it->second;
    // Within the period a repeat is only counted: three drops in one period write one line, and
    // the next line after it adds "e mais 2".
    if (!fresh && now - entry.last < kNotePeriod) {
        ++entry.since;
        return;
    }
    std::string line = dottedAddress(address) + ": descartado " + what;
    if (entry.since > 0)
        line += " (e mais " + std::to_string(entry.since) + " desde a nota anterior)";
    entry = Entry{now, 0};
    write(line);
}

void PeerNotes::write(const std::string& line) {
    // Counted even when no file is set.
    ++linesWritten_;
    if (file_.empty())
        return;
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string text = std::string(stamp) + ' ' + line + "\r\n";
    const int fd = taliv::openForWriting(file_.string(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd < 0) {
        if (errno == ELOOP && !linkTold_) {
            linkTold_ = true;
            tellLinkRefused(file_);
        }
        return;
    }
    // One write per line keeps lines whole; a short one only cuts a note.
    const ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}

}  // namespace sc504
