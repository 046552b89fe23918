// Key codes of the window's key handler: virtual-key numbers (F1 = 112, Esc = 27).
#pragma once

namespace taliv {

inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyF1 = 112;
inline constexpr int kKeyF2 = 113;

// The virtual-key number of a Qt key: letters and digits keep their ASCII codes, F1..F24 become
// 112..135, Esc 27; any other key keeps Qt's number (only F1, F2 and Esc have a meaning here).
int virtualKeyCode(int qtKey);

}  // namespace taliv
