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
    int32_t numero;
    std::string_view folha;
};
constexpr std::array<VisualStyle, 5> kEstilosVisuais = {{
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

std::string_view FolhaDoEstilo(int32_t numero) {
    for (const VisualStyle& estilo : kEstilosVisuais) {
        if (estilo.numero == numero)
            return estilo.folha;
    }
    return {};  // the style's own drawing (native look)
}

QPalette PaletaDaSecao(const theme::ResourceSection& secao) {
    QPalette paleta = QApplication::palette();
    const QMetaEnum papeis = QMetaEnum::fromType<QPalette::ColorRole>();
    for (const auto& [papel, cor] : secao.paleta) {
        bool ok = false;
        const int valor = papeis.keyToValue(papel.c_str(), &ok);
        if (ok)
            paleta.setColor(static_cast<QPalette::ColorRole>(valor),
                            QColor(QString::fromStdString(cor)));
    }
    return paleta;
}

}  // namespace

CommandBars::CommandBars(QWidget& janela) : janela_(janela) {}

QMenuBar* CommandBars::BarraMenu() const {
    return janela_.findChild<QMenuBar*>();
}

QList<QToolBar*> CommandBars::BarrasFerramentas() const {
    return janela_.findChildren<QToolBar*>();
}

QList<QWidget*> CommandBars::Barras() const {
    QList<QWidget*> barras;
    if (QMenuBar* menu = BarraMenu())
        barras.append(menu);
    for (QToolBar* barra : BarrasFerramentas())
        barras.append(barra);
    return barras;
}

bool CommandBars::TemRibbon() const {
    QMenuBar* menu = BarraMenu();
    return menu != nullptr && NomeTipo(*menu).compare("IRibbonBar", Qt::CaseInsensitive) == 0;
}

void CommandBars::DefinirOpcaoRibbon(int32_t opcao) {
    opcaoRibbon_ = opcao;
    if (QMenuBar* menu = BarraMenu())
        menu->setProperty("OpcaoRibbon", opcao);
}

void CommandBars::CarregarRecursos(const theme::ResourceSection& secao) {
    secao_ = secao;
}

void CommandBars::DefinirEstiloVisual(int32_t estilo) {
    estilo_ = estilo;
}

void CommandBars::DefinirFonte(const std::string& nome, int16_t tamanho) {
    fonteNome_ = QString::fromStdString(nome);
    fonteTamanho_ = tamanho;
}

void CommandBars::RecalcularLayout() {
    const QString folha = QString::fromUtf8(FolhaDoEstilo(estilo_).data(),
                                            static_cast<qsizetype>(FolhaDoEstilo(estilo_).size())) +
                          QString::fromStdString(secao_.folhaEstilo);
    const QPalette paleta = secao_.nome.empty() ? QApplication::palette() : PaletaDaSecao(secao_);
    for (QWidget* barra : Barras()) {
        barra->setProperty("VisualStyle", estilo_);
        barra->setPalette(paleta);
        barra->setStyleSheet(folha);
        if (!fonteNome_.isEmpty()) {
            QFont fonte = barra->font();
            fonte.setFamily(fonteNome_);
            if (fonteTamanho_ > 0)
                fonte.setPointSize(fonteTamanho_);
            fonte.setItalic(false);
            barra->setFont(fonte);
        }
        barra->updateGeometry();
    }
    if (QLayout* layout = janela_.layout())
        layout->activate();
}

}  // namespace taliv
