// CommandBars: the command bars of a window - its menu bar and its tool bars - as the theme
// sees them. The theme sets their visual style (a style number), loads the theme resources
// into them (palette and style sheet of a section of a theme file), sets their fonts and
// re-lays them out. A menu bar whose type name is "IRibbonBar" makes the window a ribbon window,
// which takes the theme's ribbon option. Does not own the widgets. Window thread only.
#pragma once

#include <QList>
#include <QPalette>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/theme/theme_resources.h"

class QMenuBar;
class QToolBar;
class QWidget;

namespace taliv {

class CommandBars {
  public:
    explicit CommandBars(QWidget& window);

    QWidget& Window() const { return window_; }
    // The menu bar (the window's first QMenuBar), or nullptr.
    QMenuBar* MenuBar() const;
    QList<QToolBar*> ToolBars() const;

    bool HasRibbon() const;
    void SetRibbonOption(int32_t option);
    // The ribbon option last given, when the window has a ribbon.
    std::optional<int32_t> RibbonOption() const { return ribbonOption_; }

    // The resource section that themes the bars from now on (palette and style sheet).
    void LoadResources(const theme::ResourceSection& section);
    const std::string& LoadedSection() const { return section_.name; }

    void SetVisualStyle(int32_t style);
    int32_t VisualStyle() const { return style_; }

    void SetFont(const std::string& name, int16_t size);

    // Applies style, resources and fonts to the bars and lays the window out again.
    void RecalcLayout();

  private:
    QList<QWidget*> Bars() const;

    QWidget& window_;
    theme::ResourceSection section_;
    int32_t style_ = 0;
    std::optional<int32_t> ribbonOption_;
    QString fontName_;
    int16_t fontSize_ = 0;
};

}  // namespace taliv
