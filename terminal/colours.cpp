#include "colours.h"

namespace tc506m {

std::optional<std::uint32_t> colourRgb(std::int32_t code) {
    static constexpr std::uint32_t kPalette[16] = {
        0x000000,  // 256 black (PRETO)
        0x800000,  // 257 maroon (MARROM)
        0x008000,  // 258 green (VERDE)
        0x808000,  // 259 olive (OLIVA)
        0x000080,  // 260 navy (AZUL MARINHO)
        0x800080,  // 261 purple (ROXO)
        0x008080,  // 262 teal
        0x808080,  // 263 gray (CINZA)
        0xC0C0C0,  // 264 silver (PRATA)
        0xFF0000,  // 265 red (VERMELHO)
        0x00FF00,  // 266 lime
        0xFFFF00,  // 267 yellow (AMARELO)
        0x0000FF,  // 268 blue (AZUL)
        0xFF00FF,  // 269 fuchsia
        0x00FFFF,  // 270 aqua (ÀGUA)
        0xFFFFFF,  // 271 white (BRANCO)
    };
    if (code < 256 || code > 271)
        return std::nullopt;
    return kPalette[code - 256];
}

}  // namespace tc506m
