// The control pass of the theme: background colours, styles and fonts of a window's controls,
// from the rule table in control_pass.cpp. Controls are recognised as the suite recognised
// them: by a type name (NomeTipo: the suite's name for the Qt class, or the widget's "TypeName"
// property) or by the component kind they offer (TiposComponente: kinds 1 to 12 of the suite's
// component pack, from the Qt class or the widget's "TipoComponente" property). docs/theme.md
// maps both onto Qt's widgets.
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
    bool manterJanela = false;        // the window's own background and font are left alone
    bool ignorarGrades = false;       // grid controls are skipped
    bool outraJanela = false;         // concerns windows other than the main window
    bool manterTamanhoFonte = false;  // font sizes are left alone
};

// The controls of a window, as the suite listed them: every widget inside it, frames' and tab
// pages' contents included, without the inner parts of Qt's composite widgets ("qt_" names)
// and without other windows.
QList<QWidget*> ControlesDaJanela(QWidget& janela);

// Runs the rules on one control.
void AjustarControle(QWidget& controle, const AdjustContext& contexto, const AdjustOptions& opcoes);

// Background of a window itself (step 2 of the pass): colour B and, with UsarFonte, the font.
void AjustarJanela(QWidget& janela, const AdjustContext& contexto, const AdjustOptions& opcoes);

// One setting: kept as the property `propriedade` and shown where Qt has an equivalent.
void AplicarAjuste(QWidget& controle, const char* propriedade, const QVariant& valor);

}  // namespace taliv::theme

namespace taliv {

// The suite's type name of a control ("CheckBox", "Frame", "SSTab", ...).
QString NomeTipo(const QWidget& controle);
// The component kinds (1 to 12) a control offers; bit 0 is unused.
std::bitset<13> TiposComponente(const QWidget& controle);

}  // namespace taliv
