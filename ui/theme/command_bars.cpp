/*
 * Keeps a window's theme state for its command bars: style number, resource section, font and
 * ribbon option. All of it is applied at once in RecalcLayout. The setters only record values, and
 * SetRibbonOption also tags the menu bar, so nothing shows until RecalcLayout runs. The bars are
 * looked up again on every call, so bars added later are themed by the next RecalcLayout.
 */
#include "ui/theme/command_bars.h"

#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMetaEnum>
#include <QStyle>
#include <QToolBar>
#include <array>
#include <string_view>

#include "ui/theme/control_pass.h"

namespace taliv {

namespace {

// The look of each visual style number before any theme resources: what the bars draw with
// no theme file (2900 to 2903 and codes outside the table) and under the resources otherwise.
struct VisualStyle {
    int32_t number;
    std::string_view sheet;
};
// Only style numbers 0, 1, 2, 6 and 12 carry a sheet; any other number gets an empty sheet.
constexpr std::array<VisualStyle, 5> kVisualStyles = {{
    {0, "QMenuBar { background: palette(button); border-bottom: 1px solid palette(dark); }\n"},
    {1,
     "QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #DDECFE, "
     "stop:1 #81A9E2); color: #000000; border-bottom: 1px solid #3B619C; }\n"
     "QMenuBar::item:selected { background: #FFEEC2; border: 1px solid #000080; }\n"
     "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #DDECFE, "
     "stop:1 #81A9E2); border: 1px solid #3B619C; }\n"},
    {2,
     "QMenuBar { background: #F6F6F6; border-bottom: 1px solid #C8C8C8; }\n"
     "QMenuBar::item:selected { background: #C1D2EE; border: 1px solid #316AC5; }\n"},
    {6, "QMenuBar::item { padding: 3px 8px; }\n"},
    {12, "QMenuBar::item { padding: 3px 10px; }\nQToolBar { border: none; }\n"},
}};

// Linear search; the first entry with the number wins. A miss gives an empty view, so nothing is
// prepended.
std::string_view styleSheetOf(int32_t number) {
    for (const VisualStyle& style : kVisualStyles) {
        if (style.number == number)
            return style.sheet;
    }
    return {};  // the style's own drawing (native look)
}

// Starts from the application palette and overrides only the roles the section names. Names are
// matched against the QPalette::ColorRole key names, such as "Window" or "Highlight". Names that
// are not keys are skipped, and their colours are ignored.
QPalette sectionPalette(const theme::ResourceSection& section) {
    QPalette palette = QApplication::palette();
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (const auto& [role, colour] : section.palette) {
        bool ok = false;
        const int value = roles.keyToValue(role.c_str(), &ok);
        if (ok)
            palette.setColor(static_cast<QPalette::ColorRole>(value),
                             QColor(QString::fromStdString(colour)));
    }
    return palette;
}

}  // namespace

CommandBars::CommandBars(QWidget& window) : window_(window) {}

QMenuBar* CommandBars::MenuBar() const {
    // findChild searches all descendants, so a menu bar nested under another widget still counts.
    return window_.findChild<QMenuBar*>();
}

QList<QToolBar*> CommandBars::ToolBars() const {
    return window_.findChildren<QToolBar*>();
}

// The menu bar comes first when there is one, then the tool bars in findChildren order.
QList<QWidget*> CommandBars::Bars() const {
    QList<QWidget*> bars;
    if (QMenuBar* menu = MenuBar())
        bars.append(menu);
    for (QToolBar* bar : ToolBars())
        bars.append(bar);
    return bars;
}

bool CommandBars::HasRibbon() const {
    QMenuBar* menu = MenuBar();
    // suiteTypeName names a plain or derived QMenuBar "CommandBars", so only a TypeName property
    // of "IRibbonBar" makes this true.
    return menu != nullptr && suiteTypeName(*menu).compare("IRibbonBar", Qt::CaseInsensitive) == 0;
}

void CommandBars::SetRibbonOption(int32_t option) {
    // The option is stored even without a menu bar. RibbonOption then reports it although the
    // header describes it for ribbon windows.
    ribbonOption_ = option;
    if (QMenuBar* menu = MenuBar())
        menu->setProperty("OpcaoRibbon", option);
}

void CommandBars::LoadResources(const theme::ResourceSection& section) {
    section_ = section;
}

void CommandBars::SetVisualStyle(int32_t style) {
    style_ = style;
}

void CommandBars::SetFont(const std::string& name, int16_t size) {
    fontName_ = QString::fromStdString(name);
    fontSize_ = size;
}

void CommandBars::RecalcLayout() {
    // The style number's base sheet comes first and the section's sheet is appended. Section rules
    // therefore come later and win at equal specificity. Style 6 with an empty section gives just
    // the item padding rule.
    const QString sheet = QString::fromUtf8(styleSheetOf(style_).data(),
                                            static_cast<qsizetype>(styleSheetOf(style_).size())) +
                          QString::fromStdString(section_.styleSheet);
    // An unnamed section means no resources were loaded, so the bars go back to the application
    // palette instead of keeping an older one.
    const QPalette palette =
        section_.name.empty() ? QApplication::palette() : sectionPalette(section_);
    for (QWidget* bar : Bars()) {
        bar->setProperty("VisualStyle", style_);
        bar->setPalette(palette);
        bar->setStyleSheet(sheet);
        // The font changes only once a name was set. A size of 0 or less keeps each bar's own
        // point size, and italic is always cleared.
        if (!fontName_.isEmpty()) {
            QFont font = bar->font();
            font.setFamily(fontName_);
            if (fontSize_ > 0)
                font.setPointSize(fontSize_);
            font.setItalic(false);
            bar->setFont(font);
        }
        bar->updateGeometry();
    }
    // Activating the layout applies the new bar geometry now rather than on a later event loop
    // pass.
    if (QLayout* layout = window_.layout())
        layout->activate();
}

}  // namespace taliv
