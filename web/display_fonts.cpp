/*
 * Resolves a requested font name to a file in the configured folders and reads it. find first
 * refuses any name that is not a bare font file name, so lookups never leave those folders, then
 * scans the folders in order; read adds a size cap.
 */
#include "web/display_fonts.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/text.h"

namespace taliv::web {
namespace {

constexpr std::size_t kMaxNameBytes = 64;
constexpr std::uintmax_t kMaxFontBytes = 4 * 1024 * 1024;

bool plainFontName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || name.front() == '.')
        return false;
    const bool safe = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == '_';
    });
    const std::string lower = lowerAscii(std::string(name));
    return safe && lower.size() > 4 && (lower.ends_with(".ttf") || lower.ends_with(".otf"));
}

}  // namespace

std::vector<std::filesystem::path> DisplayFonts::systemFolders() {
    return {"/usr/share/fonts/truetype/ttf-bitstream-vera", "/usr/share/fonts/truetype/dejavu"};
}

std::optional<std::filesystem::path> DisplayFonts::find(std::string_view name) const {
    if (!plainFontName(name))
        return std::nullopt;
    const std::string wanted = lowerAscii(std::string(name));
    for (const auto& folder : folders_) {
        std::error_code ec;
        // An unreadable folder or entry ends that folder's scan quietly and the next folder is
        // tried; the first match in folder order wins.
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (lowerAscii(it->path().filename().string()) == wanted && it->is_regular_file(ec))
                return it->path();
        }
    }
    return std::nullopt;
}

std::optional<std::string> DisplayFonts::read(std::string_view name) const {
    const auto file = find(name);
    std::error_code ec;
    // The size is checked before reading, so a file over 4 MiB, or one whose size cannot be read,
    // is never loaded.
    if (!file || std::filesystem::file_size(*file, ec) > kMaxFontBytes || ec)
        return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
        return std::nullopt;
    return content;
}

}  // namespace taliv::web
