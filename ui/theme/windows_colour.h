// Windows colour values (0x00BBGGRR, or 0x80000000 plus a system colour index) as Qt colours:
// a system colour is read from the palette in use, so "button face" is the button colour of the
// widget's style.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace taliv::theme {

QColor oleColour(uint32_t colour, const QPalette& palette);

}  // namespace taliv::theme
