// The font files of the terminal's display for the kiosk page: a font named by a text record
// ("Vera.ttf", "VeraBd.ttf", "DejaVuSans.ttf"...) is looked up, case-insensitively, among the free
// fonts of the system, Bitstream Vera first, then DejaVu. Only plain file names are looked up:
// nothing outside those folders can be read. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taliv::web {

class DisplayFonts {
  public:
    // The folders searched, in order (Debian's ttf-bitstream-vera and fonts-dejavu-core).
    static std::vector<std::filesystem::path> systemFolders();

    explicit DisplayFonts(std::vector<std::filesystem::path> folders = systemFolders())
        : folders_(std::move(folders)) {}

    // The file for `name`, or nothing when the name is not a plain font file name or no folder
    // has it.
    std::optional<std::filesystem::path> find(std::string_view name) const;
    // Its content (at most 4 MiB), or nothing.
    std::optional<std::string> read(std::string_view name) const;

  private:
    std::vector<std::filesystem::path> folders_;
};

}  // namespace taliv::web
