// The status page's style sheet and script, compiled into the program from web/assets/ (the page
// fetches nothing from outside the console).
#pragma once

#include <optional>
#include <string_view>

namespace taliv::web {

struct Asset {
    std::string_view name;         // file name, e.g. "estilo.css"
    std::string_view contentType;  // without the charset: every asset is UTF-8
    std::string_view content;
};

std::optional<Asset> findAsset(std::string_view name);

}  // namespace taliv::web
