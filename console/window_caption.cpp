#include "console/window_caption.h"

#include <cstdio>

namespace taliv {

std::string TituloPrincipal(int major, int minor, int revisao) {
    char versao[48];
    std::snprintf(versao, sizeof versao, "%d.%02d.%03d", major, minor, revisao);
    return std::string("Servidor Taliv TC506M - v") + versao;
}

}  // namespace taliv
