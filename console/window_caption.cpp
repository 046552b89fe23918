/*
 * Formats the caption: version 1, 2, 3 gives "Servidor Taliv TC506M - v1.02.003".
 */
#include "console/window_caption.h"

#include <cstdio>

namespace taliv {

std::string mainCaption(int major, int minor, int revision) {
    char version[48];
    std::snprintf(version, sizeof version, "%d.%02d.%03d", major, minor, revision);
    return std::string("Servidor Taliv TC506M - v") + version;
}

}  // namespace taliv
