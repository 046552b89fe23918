/*
 * Turns the raw media list buffer into log lines in two passes. scanMediaList walks the bytes as a
 * small state machine that is either outside an entry or collecting one. mediaListLines then cuts
 * each kept entry at its first zero byte and drops the ones left empty.
 */
#include "admin/media_list.h"

#include <algorithm>

namespace taliv {

std::vector<std::string> scanMediaList(std::span<const uint8_t> bytes) {
    std::vector<std::string> entries;
    bool inside = false;
    std::string current;
    for (uint8_t b : bytes) {
        if (!inside) {
            if (b == 'I' || b == 'S') {
                current.assign(1, static_cast<char>(b));
                inside = true;
            }
        } else if (current.size() < kMediaEntrySize) {
            current += static_cast<char>(b);
        } else {
            // This byte closes the entry unexamined: a start right here opens nothing.
            if (entries.size() < kMediaTableCapacity)
                entries.push_back(current);
            inside = false;
        }
    }
    return entries;
}

std::vector<std::string> mediaListLines(const std::vector<std::string>& entries) {
    std::vector<std::string> lines;
    const std::size_t shown = std::min(entries.size(), kMediaShown);
    for (std::size_t i = 0; i < shown; ++i) {
        // When an entry has no zero byte, find returns npos and substr(0, npos) keeps the whole
        // entry.
        std::string text = entries[i].substr(0, entries[i].find('\0'));
        if (!text.empty())
            lines.push_back(std::move(text));
    }
    return lines;
}

}  // namespace taliv
