/*
 * Extracts and writes the playlist bytes and reads small files: playlistLines finds where the
 * requested CR LF lines end inside the fixed-size buffer, writeFileReplacing hands the content to
 * the platform's replace routine and reports a refused link, and readSmallFile reads a regular
 * file only up to a size cap.
 */
#include "playlist_file.h"

#include "platform/no_follow.h"
#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace sc504 {

std::optional<std::string> playlistLines(const std::uint8_t* buffer, std::int32_t lineCount) {
    // Zero lines gives an empty string, even with a null buffer.
    if (lineCount < 0 || (lineCount > 0 && buffer == nullptr))
        return std::nullopt;
    std::size_t end = 0;
    for (std::int32_t line = 0; line < lineCount; ++line) {
        // Never reads past the buffer's fixed size; e.g. two lines of "a\r\nb\r\n" stop at 1, then
        // 4, giving 6 bytes.
        while (end + 1 < kPlaylistBufferSize && !(buffer[end] == '\r' && buffer[end + 1] == '\n')) {
            ++end;
        }
        if (end + 1 >= kPlaylistBufferSize)
            return std::nullopt;
        end += 2;
    }
    return std::string(reinterpret_cast<const char*>(buffer), end);
}

bool writeFileReplacing(const std::filesystem::path& file, const std::string& content) {
    const int failure = taliv::replaceFile(file.string(), content, 0666);
    if (failure == ELOOP)
        tellLinkRefused(file);
    return failure == 0;
}

void tellLinkRefused(const std::filesystem::path& file) {
    const std::string line = "SC504.DLL: " + taliv::linkRefusal(file.string()) + "\n";
    std::fputs(line.c_str(), stderr);
}

std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::size_t maxBytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > maxBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content(static_cast<std::size_t>(size), '\0');
    in.read(content.data(), static_cast<std::streamsize>(size));
    if (in.gcount() != static_cast<std::streamsize>(size))
        return std::nullopt;
    return content;
}

}  // namespace sc504
