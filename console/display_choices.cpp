/*
 * Holds the price display's colour and font lists as function-local static arrays, built once on
 * first use. ConverteCor maps a colour's list position to the terminal colour code through a
 * parallel table.
 */
#include "console/display_choices.h"

#include <cstddef>

namespace taliv {

const std::array<const char*, kColourCount>& colourNames() {
    // The length is fixed by kColourCount, so a missing name would compile and be left null rather
    // than fail.
    static const std::array<const char*, kColourCount> names = {
        "PRETO", "AZUL", "ÀGUA",     "CINZA", "VERDE",  "MARROM", "AZUL MARINHO",
        "OLIVA", "ROXO", "VERMELHO", "PRATA", "BRANCO", "AMARELO"};
    return names;
}

// Also sized by kFontCount: a short list still compiles, with null entries at its end, and callers
// would get those nulls.
const std::array<const char*, kFontCount>& fontNames() {
    // The split entries ("DejaVuSans-", "BoldOblique.ttf") are sent as they stand.
    static const std::array<const char*, kFontCount> names = {
        "courbi.pfa",
        "courb.pfa",
        "couri.pfa",
        "cour.pfa",
        "cursor.pfa",
        "DejaVuSans-",
        "BoldOblique.ttf",
        "DejaVuSans-Bold.ttf",
        "DejaVuSansMono-",
        "BoldOblique.ttf",
        "DejaVuSansMono-Bold.ttf",
        "DejaVuSansMono-",
        "Oblique.ttf",
        "DejaVuSansMono.ttf",
        "DejaVuSans-Oblique.ttf",
        "DejaVuSans.ttf",
        "BoldOblique.ttf",
        "DejaVuSerif-Bold.ttf",
        "DejaVuSerif-Oblique.ttf",
        "DejaVuSerif.ttf",
        "fixed_120_50.qpf",
        "fixed_70_50.qpf",
        "helvetica_100_50i.qpf",
        "helvetica_100_50.qpf",
        "helvetica_100_75i.qpf",
        "helvetica_100_75.qpf",
        "helvetica_120_50i.qpf",
        "helvetica_120_50.qpf",
        "helvetica_120_75i.qpf",
        "helvetica_120_75.qpf",
        "helvetica_140_50i.qpf",
        "helvetica_140_50.qpf",
        "helvetica_140_75i.qpf",
        "helvetica_140_75.qpf",
        "helvetica_180_50i.qpf",
        "helvetica_180_50.qpf",
        "helvetica_180_75i.qpf",
        "helvetica_180_75.qpf",
        "helvetica_240_50i.qpf",
        "helvetica_240_50.qpf",
        "helvetica_240_75i.qpf",
        "helvetica_240_75.qpf",
        "helvetica_80_50i.qpf",
        "helvetica_80_50.qpf",
        "helvetica_80_75i.qpf",
        "helvetica_80_75.qpf",
        "japanese_230_50.qpf",
        "l047013t.pfa",
        "l047016t.pfa",
        "l047033t.pfa",
        "l047036t.pfa",
        "l048013t.pfa",
        "l048016t.pfa",
        "l048033t.pfa",
        "l048036t.pfa",
        "l049013t.pfa",
        "l049016t.pfa",
        "l049033t.pfa",
        "l049036t.pfa",
        "micro_40_50.qpf",
        "SWZ721MI.TTF",
        "swz721m.ttf",
        "unifont_160_50.qpf",
        "VeraBd.ttf",
        "VeraBI.ttf",
        "VeraIt.ttf",
        "VeraMoBd.ttf",
        "VeraMoBI.ttf",
        "VeraMoIt.ttf",
        "VeraMono.ttf",
        "VeraSeBd.ttf",
        "VeraSe.ttf",
        "Vera.ttf",
        "LOKICOLA.TTF",
        "LUMOS.TTF",
    };
    return names;
}

int16_t ConverteCor(int16_t Index) {
    // Same order as colourNames: position i in both arrays is the same colour, so adding a colour
    // means extending both arrays and kColourCount together. For example, 0 ("PRETO") gives 256
    // and 12 ("AMARELO") gives 267.
    static constexpr std::array<int16_t, kColourCount> codes = {256, 268, 270, 263, 258, 257, 260,
                                                                259, 261, 265, 264, 271, 267};
    // Any position outside the list, such as -1 or 13, gives 0 instead of reading past the table.
    if (Index < 0 || Index >= kColourCount)
        return 0;
    return codes[static_cast<std::size_t>(Index)];
}

}  // namespace taliv
