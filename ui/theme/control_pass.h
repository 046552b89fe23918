// The control pass of the theme: background colours, styles and fonts of a window's controls,
// from the rule table in control_pass.cpp. Controls are recognised as the suite recognised
// them: by a type name (suiteTypeName: the suite's name for the Qt class, or the widget's
// "TypeName" property) or by the component kind they offer (componentKinds: kinds 1 to 12 of the
// suite's component pack, from the Qt class or the widget's "TipoComponente" property).
// docs/theme.md maps both onto Qt's widgets.
//
// Every setting is kept on the widget as a property of the setting's name ("BackColor",
// "Appearance", ...), so style sheets and tests can read it, and the settings Qt can show take
// effect (palette colours, transparency, row heights, fonts). A control that lacks a setting or
// is not of the kind a rule asks for keeps its settings. Window thread only.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <bitset>
#include <cstdint>
#include <string>

class QWidget;

namespace taliv::theme {

// What the pass needs of the program-wide appearance values.
struct AdjustContext {
    int32_t TemaAtual = 0;
    uint32_t CorLinhaImpar = 0;
    bool UsarFonte = false;
    std::string FonteNome;
    int16_t FonteTamanho = 0;
};

// The four options of AjustarFormulario.
struct AdjustOptions {
    bool keepWindow = false;    // the window's own background and font are left alone
    bool skipGrids = false;     // grid controls are skipped
    bool otherWindow = false;   // concerns windows other than the main window
    bool keepFontSize = false;  // font sizes are left alone
};

// The controls of a window, as the suite listed them: every widget inside it, frames' and tab
// pages' contents included, without the inner parts of Qt's composite widgets ("qt_" names)
// and without other windows.
QList<QWidget*> windowControls(QWidget& window);

// Runs the rules on one control.
void adjustControl(QWidget& control, const AdjustContext& context, const AdjustOptions& options);

// Background of a window itself (step 2 of the pass): colour B and, with UsarFonte, the font.
void adjustWindow(QWidget& window, const AdjustContext& context, const AdjustOptions& options);

// One setting: kept as the property `propertyName` and shown where Qt has an equivalent.
void applySetting(QWidget& control, const char* propertyName, const QVariant& value);

}  // namespace taliv::theme

namespace taliv {

// The suite's type name of a control ("CheckBox", "Frame", "SSTab", ...).
QString suiteTypeName(const QWidget& control);
// The component kinds (1 to 12) a control offers; bit 0 is unused.
std::bitset<13> componentKinds(const QWidget& control);

}  // namespace taliv
