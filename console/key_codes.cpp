/*
 * Maps Qt's F1–F24 onto 112–135 by offset and Esc onto 27; other keys pass through.
 */
#include "console/key_codes.h"

#include <Qt>

namespace taliv {

int virtualKeyCode(int qtKey) {
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return kKeyF1 + (qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_Escape)
        return kKeyEsc;
    return qtKey;
}

}  // namespace taliv
