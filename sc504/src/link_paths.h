// Paths as the console passes them ("C:\x\\SlideShow.txt", "midia.bmp", "/srv/x/a.txt"): both
// separators accepted, repeated separators count as one, relative paths resolve against the
// working folder given by tc_setWorkDir (the current folder until then).
#pragma once

#include <filesystem>
#include <string_view>

namespace sc504 {

std::filesystem::path resolveLocalPath(std::string_view given,
                                       const std::filesystem::path& workDir);

}  // namespace sc504
