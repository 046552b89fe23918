/*
 * Decides how each control of a window is themed. A control is identified two ways. One is a type
 * name: its TypeName property, else the nearest known Qt class, else its bare class name. The
 * other is a set of component kinds, taken from Qt base classes and the TipoComponente property.
 * adjustControl runs each control through a fixed rule table. Every matching rule writes its
 * settings through applySetting, which stores them as dynamic properties and turns known names
 * into palette, fill or view changes. windowControls lists the controls to pass over; adjustWindow
 * themes the window itself.
 */
#include "ui/theme/control_pass.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>
#include <QWidget>
#include <cmath>
#include <string_view>
#include <vector>

#include "ui/theme/theme_table.h"
#include "ui/theme/windows_colour.h"

namespace taliv {

namespace {

// The suite's type names of the Qt widgets in use (most derived class first).
constexpr std::pair<std::string_view, std::string_view> kTypeNames[] = {
    {"QCheckBox", "CheckBox"},   {"QRadioButton", "OptionButton"}, {"QGroupBox", "Frame"},
    {"QLabel", "Label"},         {"QTabWidget", "SSTab"},          {"QPushButton", "CommandButton"},
    {"QLineEdit", "TextBox"},    {"QPlainTextEdit", "TextBox"},    {"QTextEdit", "TextBox"},
    {"QListWidget", "ListBox"},  {"QComboBox", "ComboBox"},        {"QSlider", "Slider"},
    {"QMenuBar", "CommandBars"},
};

// Component kinds offered by Qt classes; other kinds come from the "TipoComponente" property.
constexpr std::pair<const char*, int> kKindsByClass[] = {
    {"QToolBox", 4},      {"QTabBar", 5},     {"QDateTimeEdit", 6}, {"QCalendarWidget", 7},
    {"QProgressBar", 10}, {"QTableView", 11}, {"QTreeView", 12},
};

// A fixed 15 twips per pixel: 300 twips are 20 pixels, 450 are 30, and 269.8583 rounds to 18.
double twipsToPixels(double twips) {
    return twips / 15.0;
}

}  // namespace

// An explicit TypeName property always wins.
QString suiteTypeName(const QWidget& control) {
    const QVariant own = control.property("TypeName");
    if (own.isValid())
        return own.toString();
    // Walks from the most derived class upward, so a custom subclass of QPushButton is still
    // "CommandButton". QCheckBox is found before any base class is tried.
    for (const QMetaObject* meta = control.metaObject(); meta; meta = meta->superClass()) {
        const std::string_view qtClass = meta->className();
        for (const auto& [qt, name] : kTypeNames) {
            if (qt == qtClass)
                return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        }
    }
    QString qtClass = QString::fromLatin1(control.metaObject()->className());
    // An unknown class gives its name after the last colon: "ns::MyGrid" becomes "MyGrid". With no
    // colon, lastIndexOf gives -1 and mid(0) keeps the whole name.
    return qtClass.mid(qtClass.lastIndexOf(':') + 1);
}

// Only bits 1 to 12 are ever set; bit 0 stays clear. Kinds 4, 5, 6, 7, 10, 11 and 12 can come from
// the class. Kinds 1, 2, 3, 8 and 9 come only from the property. The property adds kinds and never
// clears one found by class.
std::bitset<13> componentKinds(const QWidget& control) {
    std::bitset<13> kinds;
    for (const auto& [qtClass, kind] : kKindsByClass) {
        // inherits also matches subclasses, so a QTableWidget counts as kind 11 and a QDateEdit as
        // kind 6.
        if (control.inherits(qtClass))
            kinds.set(static_cast<size_t>(kind));
    }
    const QVariant declared = control.property("TipoComponente");
    if (declared.isValid()) {
        // A list value can declare several kinds; a single value is wrapped as a one-item list.
        const QVariantList list = declared.typeId() == QMetaType::QVariantList
                                      ? declared.toList()
                                      : QVariantList{declared};
        for (const QVariant& kind : list) {
            const int number = kind.toInt();
            // Numbers outside 1 to 12 are ignored, and so are values toInt cannot read, because
            // those give 0.
            if (number >= 1 && number <= 12)
                kinds.set(static_cast<size_t>(number));
        }
    }
    return kinds;
}

namespace theme {

namespace {

// Where a setting's value comes from.
enum class Origin {
    Background,  // B
    Appearance,  // appearance of the theme's control style
    Style1,      // style value 1
    Style2,      // style value 2
    OddRow,      // CorLinhaImpar
    Integer,     // the constant
    Real,        // the constant
    Boolean,     // the constant, non-zero = true
};

// A setting names the dynamic property to write and how its value is found. constant is read only
// by the Integer, Real and Boolean origins.
struct Setting {
    const char* propertyName;
    Origin origin;
    double constant = 0;
};

// Effects that are more than a setting.
enum class Special {
    None,
    Width300,     // with UsarFonte: width = parent's text width of the caption + 300 twips
    Width450,     // the same with 450 twips
    HeaderFont,   // grids: header font
    HostedTheme,  // hosted controls: SetTemaAtual(TemaAtual)
};

// A rule matches when the type name equals one of its names, ignoring case, or when one of its
// kinds is set. Either list may be empty.
struct Rule {
    std::vector<std::string_view> typeNames;  // upper case
    std::vector<int> kinds;                   // component kinds
    std::vector<Setting> settings;
    Special special = Special::None;
    bool notForLabels = false;  // not for labels
    bool isGrid = false;        // skipped when the second option is true
};

// Every matching rule applies, in table order, so one control can take several. A CheckBox with
// kind 1 takes BackColor from the first rule once, even though it matches there by name and by
// kind. It then takes Appearance from the kind 1, 6, 7 rule and the 450-twip width. A later write
// of the same property overwrites an earlier one.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = {
        {{"PAGTOBAIXA", "GROUPBOX", "CFOP", "CURVAABC", "CBSELECAO", "ENDERECO",
          "PARCELASPAGAMENTO", "DIASSEMANA", "CHECKBOX", "OPTIONBUTTON", "FRAME"},
         {1, 2, 3},
         {{"BackColor", Origin::Background}}},
        {{"ATUALIZACOMBO"}, {}, {{"BackColorImage", Origin::Background}}},
        {{"JUROS", "CTLCOMPETENCIA"}, {}, {{"CorFundo", Origin::Background}}},
        {{}, {4}, {{"BackColor", Origin::Background}}},
        {{},
         {5},
         {{"Estilo1", Origin::Style1},
          {"Estilo2", Origin::Style2},
          {"OpcaoEstilo", Origin::Boolean, 1}}},
        {{}, {1, 6, 7}, {{"Appearance", Origin::Appearance}}},
        {{},
         {8},
         {{"Appearance", Origin::Appearance}, {"BackColor", Origin::Background}},
         Special::Width300},
        {{"PICTUREBOX"},
         {},
         {{"Appearance", Origin::Integer, 0}, {"BackColor", Origin::Background}}},
        {{"FLATEDIT"}, {}, {{"Appearance", Origin::Appearance}, {"BackColor", Origin::Background}}},
        {{"SSPANEL", "SSTAB"}, {}, {{"BackColor", Origin::Background}}},
        {{"LABEL"}, {}, {{"BackStyle", Origin::Integer, 0}}},
        {{}, {9}, {{"Transparent", Origin::Boolean, 1}}, Special::None, true},
        {{},
         {10},
         {{"BarColor", Origin::Integer, 13603685},
          {"Appearance", Origin::Appearance},
          {"Scrolling", Origin::Integer, 1}}},
        {{},
         {11},
         {{"BackColorOdd", Origin::OddRow},
          {"BevelColorFace", Origin::Integer, kButtonFace},
          {"BevelColorFrame", Origin::Integer, kButtonShadow},
          {"BevelColorHighlight", Origin::Integer, kWhite},
          {"BevelColorShadow", Origin::Integer, kButtonFace},
          {"DividerStyle", Origin::Integer, 2},
          {"DividerType", Origin::Integer, 1},
          {"RowHeight", Origin::Real, 269.8583},
          {"RowSelectionStyle", Origin::Integer, 0},
          {"AllowDragDrop", Origin::Boolean, 0},
          {"UseExactRowCount", Origin::Boolean, 1}},
         Special::HeaderFont,
         false,
         true},
        {{"CHECKBOX"}, {}, {}, Special::Width450},
        {{},
         {12},
         {{"Appearance", Origin::Integer, 0},
          {"Indentation", Origin::Real, 56.69292},
          {"LineStyle", Origin::Integer, 1}}},
        {{"HOSTCONTAINER"}, {}, {}, Special::HostedTheme},
        {{"GRAPH"},
         {},
         {{"AutoInc", Origin::Integer, 0},
          {"Background", Origin::Integer, 15},
          {"BorderStyle", Origin::Integer, 0},
          {"FontFamily", Origin::Integer, 0},
          {"YAxisMax", Origin::Integer, 0}}},
    };
    return table;
}

// Background and odd-row colours are passed as unsigned values. Integer constants are kept as
// doubles and cast back, so 2 stays 2. Boolean gives true for any non-zero constant, so 1 gives
// true and 0 false.
QVariant valueOf(const Setting& setting, const AdjustContext& context) {
    const ControlStyle style = controlStyle(context.TemaAtual);
    switch (setting.origin) {
        case Origin::Background:
            return QVariant::fromValue<uint>(backgroundColour(context.TemaAtual));
        case Origin::Appearance:
            return style.appearance;
        case Origin::Style1:
            return style.style1;
        case Origin::Style2:
            return style.style2;
        case Origin::OddRow:
            return QVariant::fromValue<uint>(context.CorLinhaImpar);
        case Origin::Integer:
            return QVariant::fromValue<qlonglong>(static_cast<qlonglong>(setting.constant));
        case Origin::Real:
            return setting.constant;
        case Origin::Boolean:
            return setting.constant != 0;
    }
    return {};
}

// True on the first name or kind that hits; names are tried before kinds.
bool matches(const Rule& rule, const QString& typeName, const std::bitset<13>& kinds) {
    for (std::string_view name : rule.typeNames) {
        if (typeName.compare(QLatin1String(name.data(), static_cast<qsizetype>(name.size())),
                             Qt::CaseInsensitive) == 0)
            return true;
    }
    for (int kind : rule.kinds) {
        if (kinds.test(static_cast<size_t>(kind)))
            return true;
    }
    return false;
}

// Buttons, group boxes and labels give their own text. Other widgets give their "Caption"
// property, which is empty when the property is absent.
QString captionOf(const QWidget& control) {
    if (auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(&control))
        return group->title();
    if (auto* isLabel = qobject_cast<const QLabel*>(&control))
        return isLabel->text();
    return control.property("Caption").toString();
}

// Measures the caption with the parent's font, or the control's own when it has no parent, and
// keeps the height. A caption 60 pixels wide plus 450 twips gives 60 + 30 = 90 pixels, and Width
// is recorded as 1350 twips.
void adjustWidth(QWidget& control, double extraTwips) {
    const QWidget* parent = control.parentWidget() ? control.parentWidget() : &control;
    const int width = parent->fontMetrics().horizontalAdvance(captionOf(control)) +
                      static_cast<int>(std::lround(twipsToPixels(extraTwips)));
    control.resize(width, control.height());
    control.setProperty("Width", width * 15);
}

// Does nothing unless UsarFonte is set. keepFontSize, or a size of 0 or less, keeps the point size
// while the family still changes. FontName and FontSize record what was applied.
void applyFont(QWidget& control, const AdjustContext& context, const AdjustOptions& options) {
    if (!context.UsarFonte)
        return;
    QFont font = control.font();
    font.setFamily(QString::fromStdString(context.FonteNome));
    control.setProperty("FontName", QString::fromStdString(context.FonteNome));
    if (!options.keepFontSize && context.FonteTamanho > 0) {
        font.setPointSize(context.FonteTamanho);
        control.setProperty("FontSize", context.FonteTamanho);
    }
    control.setFont(font);
}

void setColour(QWidget& control, QPalette::ColorRole role, const QVariant& value) {
    QPalette palette = control.palette();
    // toUInt yields 0 for a value that is not a number.
    palette.setColor(role, oleColour(value.toUInt(), palette));
    control.setPalette(palette);
}

// The palette role that shows a control's background colour.
QPalette::ColorRole backgroundRoleOf(const QWidget& control) {
    // Editors paint their field with Base, other widgets with Window. QAbstractScrollArea also
    // covers text edits, lists and item views.
    const bool textBox = control.inherits("QAbstractScrollArea") || control.inherits("QLineEdit") ||
                         control.inherits("QAbstractSpinBox");
    return textBox ? QPalette::Base : QPalette::Window;
}

void repolish(QWidget& control) {
    // Style sheets read dynamic properties only when a widget is polished, so unpolish and polish
    // make selectors on the new value take effect.
    control.style()->unpolish(&control);
    control.style()->polish(&control);
}

}  // namespace

// The raw value is always stored as a dynamic property first. Only the names tested below also
// change Qt's drawing or behaviour. Others, such as DividerStyle or BevelColorFace, stay as
// properties only.
void applySetting(QWidget& control, const char* propertyName, const QVariant& value) {
    control.setProperty(propertyName, value);
    const std::string_view name = propertyName;
    if (name == "BackColor" || name == "BackColorImage" || name == "CorFundo") {
        setColour(control, backgroundRoleOf(control), value);
        // Auto fill is needed for the widget to paint its background role with the new colour.
        control.setAutoFillBackground(true);
    } else if (name == "BackStyle" || name == "Transparent") {
        // BackStyle 0 and Transparent true both mean transparent. BackStyle 1, or Transparent
        // false, turns filling on.
        const bool transparent = name == "Transparent" ? value.toBool() : value.toInt() == 0;
        control.setAutoFillBackground(!transparent);
    } else if (name == "BarColor") {
        setColour(control, QPalette::Highlight, value);
    } else if (name == "BackColorOdd") {
        setColour(control, QPalette::AlternateBase, value);
        // AlternateBase shows only while alternating row colours are on.
        if (auto* view = qobject_cast<QAbstractItemView*>(&control))
            view->setAlternatingRowColors(true);
    } else if (name == "RowHeight") {
        if (auto* table = qobject_cast<QTableView*>(&control)) {
            // 269.8583 twips become 17.99 pixels, which rounds to 18-pixel rows.
            table->verticalHeader()->setDefaultSectionSize(
                static_cast<int>(std::lround(twipsToPixels(value.toDouble()))));
        }
    } else if (name == "Indentation") {
        if (auto* tree = qobject_cast<QTreeView*>(&control))
            tree->setIndentation(static_cast<int>(std::lround(twipsToPixels(value.toDouble()))));
    } else if (name == "AllowDragDrop") {
        if (auto* view = qobject_cast<QAbstractItemView*>(&control))
            view->setDragEnabled(value.toBool());
    } else if (name == "OpcaoEstilo") {
        if (auto* tabs = qobject_cast<QTabBar*>(&control))
            tabs->setDrawBase(value.toBool());
    } else if (name == "Appearance" || name == "Estilo1" || name == "Estilo2") {
        repolish(control);  // style sheets may select on these properties
    }
}

void adjustWindow(QWidget& window, const AdjustContext& context, const AdjustOptions& options) {
    // keepWindow, or the window named frm_Favoritos, leaves the window's own background and font
    // untouched.
    if (options.keepWindow || window.objectName() == QStringLiteral("frm_Favoritos"))
        return;
    applySetting(window, "BackColor",
                 QVariant::fromValue<uint>(backgroundColour(context.TemaAtual)));
    applyFont(window, context, options);
}

// The font is applied before any rule, even when no rule matches the control.
void adjustControl(QWidget& control, const AdjustContext& context, const AdjustOptions& options) {
    applyFont(control, context, options);
    const QString typeName = suiteTypeName(control);
    const std::bitset<13> kinds = componentKinds(control);
    // The label test uses the type name, so a QLabel whose TypeName property says otherwise is not
    // treated as a label.
    const bool isLabel = typeName.compare(QStringLiteral("Label"), Qt::CaseInsensitive) == 0;
    for (const Rule& rule : rules()) {
        if (!matches(rule, typeName, kinds))
            continue;
        // notForLabels keeps the kind 9 transparency off labels. skipGrids drops the whole grid
        // rule, header font included.
        if ((rule.notForLabels && isLabel) || (rule.isGrid && options.skipGrids))
            continue;
        for (const Setting& setting : rule.settings)
            applySetting(control, setting.propertyName, valueOf(setting, context));
        switch (rule.special) {
            case Special::Width300:
                if (context.UsarFonte)
                    adjustWidth(control, 300);
                break;
            case Special::Width450:
                if (context.UsarFonte)
                    adjustWidth(control, 450);
                break;
            case Special::HeaderFont:
                if (context.UsarFonte) {
                    // Only QTableView headers change here. keepFontSize is not consulted, so the
                    // header size follows FonteTamanho whenever it is positive.
                    if (auto* table = qobject_cast<QTableView*>(&control)) {
                        QFont font = table->horizontalHeader()->font();
                        font.setFamily(QString::fromStdString(context.FonteNome));
                        if (context.FonteTamanho > 0)
                            font.setPointSize(context.FonteTamanho);
                        table->horizontalHeader()->setFont(font);
                    }
                }
                break;
            case Special::HostedTheme:
                // The method is looked up by name at run time. A control without an invokable
                // SetTemaAtual makes invokeMethod return false, and nothing else happens.
                QMetaObject::invokeMethod(&control, "SetTemaAtual", Q_ARG(int, context.TemaAtual));
                break;
            case Special::None:
                break;
        }
    }
}

namespace {

// Depth first, each control listed before its children, and direct children in creation order.
void listControls(QWidget& parent, QList<QWidget*>& controls) {
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child that is a window, such as a dialog parented here, is skipped together with
        // everything inside it.
        if (child->isWindow())
            continue;
        // Inner parts of Qt's composite widgets are not controls, but what they hold may be
        // (the pages of a tab panel live in its inner stack).
        if (!child->objectName().startsWith(QStringLiteral("qt_")))
            controls.append(child);
        listControls(*child, controls);
    }
}

}  // namespace

// The flat list of the window's controls, in the order listControls finds them, excluding the
// window itself.
QList<QWidget*> windowControls(QWidget& window) {
    QList<QWidget*> controls;
    listControls(window, controls);
    return controls;
}

}  // namespace theme
}  // namespace taliv
