// The media list a terminal sends back (DadosMidias): the buffer tc_getallmedias fills and the
// scan that cuts it into entries for the log panel. Pure functions, no window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "SC504.h"

namespace taliv {

inline constexpr std::size_t kMediaListSize = SC504_MEDIA_LIST_SIZE;     // handed to the library
inline constexpr std::size_t kMediaListScanned = SC504_MEDIA_LIST_FILL;  // bytes the scan reads
inline constexpr std::size_t kMediaEntrySize = 101;  // opening character + 100 bytes
inline constexpr std::size_t kMediaTableCapacity = 201;
inline constexpr std::size_t kMediaShown = 200;

// Cuts the bytes into entries, in order of discovery. An "I" or "S" opens an entry; the next
// 100 bytes belong to it whatever they are (zero bytes included); the byte after them closes it
// and is not examined. An entry still open at the end is dropped. At most 201 entries are kept.
std::vector<std::string> scanMediaList(std::span<const uint8_t> bytes);

// The lines to log for the scanned entries: the first 200, each up to its first zero byte,
// empty ones left out. The texts are still Windows-1252 bytes.
std::vector<std::string> mediaListLines(const std::vector<std::string>& entries);

}  // namespace taliv
