#include "ui/theme/windows_colour.h"

#include <array>
#include <utility>

namespace taliv::theme {

namespace {

constexpr uint32_t kSystemColour = 0x80000000;

// System colour index -> palette role.
constexpr std::array<std::pair<uint32_t, QPalette::ColorRole>, 16> kSystemColours = {{
    {0x00, QPalette::Button},           // scroll bar
    {0x01, QPalette::Window},           // desktop
    {0x04, QPalette::Window},           // menu
    {0x05, QPalette::Base},             // window background
    {0x07, QPalette::WindowText},       // menu text
    {0x08, QPalette::Text},             // window text
    {0x0D, QPalette::Highlight},        // highlight
    {0x0E, QPalette::HighlightedText},  // highlighted text
    {0x0F, QPalette::Button},           // button face
    {0x10, QPalette::Dark},             // button shadow
    {0x11, QPalette::PlaceholderText},  // grey text
    {0x12, QPalette::ButtonText},       // button text
    {0x14, QPalette::Light},            // button highlight
    {0x15, QPalette::Shadow},           // 3D dark shadow
    {0x16, QPalette::Midlight},         // 3D light
    {0x18, QPalette::ToolTipBase},      // tool tip background
}};

}  // namespace

QColor oleColour(uint32_t colour, const QPalette& palette) {
    if ((colour & kSystemColour) != 0) {
        const uint32_t index = colour & 0xFF;
        for (const auto& [system, role] : kSystemColours) {
            if (system == index)
                return palette.color(QPalette::Active, role);
        }
        return palette.color(QPalette::Active, QPalette::Window);
    }
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace taliv::theme
