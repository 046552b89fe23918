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
    explicit CommandBars(QWidget& janela);

    QWidget& Janela() const { return janela_; }
    // The menu bar (the window's first QMenuBar), or nullptr.
    QMenuBar* BarraMenu() const;
    QList<QToolBar*> BarrasFerramentas() const;

    bool TemRibbon() const;
    void DefinirOpcaoRibbon(int32_t opcao);
    // The ribbon option last given, when the window has a ribbon.
    std::optional<int32_t> OpcaoRibbon() const { return opcaoRibbon_; }

    // The resource section that themes the bars from now on (palette and style sheet).
    void CarregarRecursos(const theme::ResourceSection& secao);
    const std::string& SecaoCarregada() const { return secao_.nome; }

    void DefinirEstiloVisual(int32_t estilo);
    int32_t VisualStyle() const { return estilo_; }

    void DefinirFonte(const std::string& nome, int16_t tamanho);

    // Applies style, resources and fonts to the bars and lays the window out again.
    void RecalcularLayout();

  private:
    QList<QWidget*> Barras() const;

    QWidget& janela_;
    theme::ResourceSection secao_;
    int32_t estilo_ = 0;
    std::optional<int32_t> opcaoRibbon_;
    QString fonteNome_;
    int16_t fonteTamanho_ = 0;
};

}  // namespace taliv
