#include "console/key_codes.h"

#include <Qt>

namespace taliv {

int CodigoTecla(int teclaQt) {
    if (teclaQt >= Qt::Key_F1 && teclaQt <= Qt::Key_F24)
        return kTeclaF1 + (teclaQt - Qt::Key_F1);
    if (teclaQt == Qt::Key_Escape)
        return kTeclaEsc;
    return teclaQt;
}

}  // namespace taliv
