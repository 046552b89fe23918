/*
 * Turns a path as given into a native one: backslashes become slashes, each run of slashes becomes
 * one, and a relative result goes under workDir before lexical normalization.
 */
#include "link_paths.h"

#include <string>

namespace sc504 {

std::filesystem::path resolveLocalPath(std::string_view given,
                                       const std::filesystem::path& workDir) {
    std::string native;
    native.reserve(given.size());
    for (char c : given) {
        const char slash = (c == '\\') ? '/' : c;
        // The last kept character is checked, so "a\\\\b" and "a//b" both give "a/b".
        if (slash == '/' && !native.empty() && native.back() == '/')
            continue;
        native.push_back(slash);
    }
    std::filesystem::path path(native);
    if (path.is_relative() && !workDir.empty())
        path = workDir / path;
    return path.lexically_normal();
}

}  // namespace sc504
