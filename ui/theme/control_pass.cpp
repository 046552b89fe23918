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

#include "ui/theme/windows_colour.h"
#include "ui/theme/theme_table.h"

namespace taliv {

namespace {

// The suite's type names of the Qt widgets in use (most derived class first).
constexpr std::pair<std::string_view, std::string_view> kNomesTipo[] = {
    {"QCheckBox", "CheckBox"},   {"QRadioButton", "OptionButton"}, {"QGroupBox", "Frame"},
    {"QLabel", "Label"},         {"QTabWidget", "SSTab"},          {"QPushButton", "CommandButton"},
    {"QLineEdit", "TextBox"},    {"QPlainTextEdit", "TextBox"},    {"QTextEdit", "TextBox"},
    {"QListWidget", "ListBox"},  {"QComboBox", "ComboBox"},        {"QSlider", "Slider"},
    {"QMenuBar", "CommandBars"},
};

// Component kinds offered by Qt classes; other kinds come from the "TipoComponente" property.
constexpr std::pair<const char*, int> kTiposPorClasse[] = {
    {"QToolBox", 4},      {"QTabBar", 5},     {"QDateTimeEdit", 6}, {"QCalendarWidget", 7},
    {"QProgressBar", 10}, {"QTableView", 11}, {"QTreeView", 12},
};

double TwipsParaPixels(double twips) {
    return twips / 15.0;
}

}  // namespace

QString NomeTipo(const QWidget& controle) {
    const QVariant proprio = controle.property("TypeName");
    if (proprio.isValid())
        return proprio.toString();
    for (const QMetaObject* meta = controle.metaObject(); meta; meta = meta->superClass()) {
        const std::string_view classe = meta->className();
        for (const auto& [qt, nome] : kNomesTipo) {
            if (qt == classe)
                return QString::fromLatin1(nome.data(), static_cast<qsizetype>(nome.size()));
        }
    }
    QString classe = QString::fromLatin1(controle.metaObject()->className());
    return classe.mid(classe.lastIndexOf(':') + 1);
}

std::bitset<13> TiposComponente(const QWidget& controle) {
    std::bitset<13> tipos;
    for (const auto& [classe, tipo] : kTiposPorClasse) {
        if (controle.inherits(classe))
            tipos.set(static_cast<size_t>(tipo));
    }
    const QVariant declarados = controle.property("TipoComponente");
    if (declarados.isValid()) {
        const QVariantList lista = declarados.typeId() == QMetaType::QVariantList
                                       ? declarados.toList()
                                       : QVariantList{declarados};
        for (const QVariant& tipo : lista) {
            const int numero = tipo.toInt();
            if (numero >= 1 && numero <= 12)
                tipos.set(static_cast<size_t>(numero));
        }
    }
    return tipos;
}

namespace theme {

namespace {

// Where a setting's value comes from.
enum class Origin {
    CorFundo,    // B
    Aparencia,   // appearance of the theme's control style
    Estilo1,     // style value 1
    Estilo2,     // style value 2
    LinhaImpar,  // CorLinhaImpar
    Inteiro,     // the constant
    Real,        // the constant
    Booleano,    // the constant, non-zero = true
};

struct Ajuste {
    const char* propriedade;
    Origin origem;
    double constante = 0;
};

// Effects that are more than a setting.
enum class Special {
    Nenhum,
    Largura300,      // with UsarFonte: width = parent's text width of the caption + 300 twips
    Largura450,      // the same with 450 twips
    FonteCabecalho,  // grids: header font
    TemaHospedado,   // hosted controls: SetTemaAtual(TemaAtual)
};

struct Rule {
    std::vector<std::string_view> nomesTipo;  // upper case
    std::vector<int> tipos;                   // component kinds
    std::vector<Ajuste> ajustes;
    Special especial = Special::Nenhum;
    bool excetoRotulos = false;  // not for labels
    bool eGrade = false;         // skipped when the second option is true
};

const std::vector<Rule>& Regras() {
    static const std::vector<Rule> regras = {
        {{"PAGTOBAIXA", "GROUPBOX", "CFOP", "CURVAABC", "CBSELECAO", "ENDERECO",
          "PARCELASPAGAMENTO", "DIASSEMANA", "CHECKBOX", "OPTIONBUTTON", "FRAME"},
         {1, 2, 3},
         {{"BackColor", Origin::CorFundo}}},
        {{"ATUALIZACOMBO"}, {}, {{"BackColorImage", Origin::CorFundo}}},
        {{"JUROS", "CTLCOMPETENCIA"}, {}, {{"CorFundo", Origin::CorFundo}}},
        {{}, {4}, {{"BackColor", Origin::CorFundo}}},
        {{},
         {5},
         {{"Estilo1", Origin::Estilo1},
          {"Estilo2", Origin::Estilo2},
          {"OpcaoEstilo", Origin::Booleano, 1}}},
        {{}, {1, 6, 7}, {{"Appearance", Origin::Aparencia}}},
        {{},
         {8},
         {{"Appearance", Origin::Aparencia}, {"BackColor", Origin::CorFundo}},
         Special::Largura300},
        {{"PICTUREBOX"}, {}, {{"Appearance", Origin::Inteiro, 0}, {"BackColor", Origin::CorFundo}}},
        {{"FLATEDIT"}, {}, {{"Appearance", Origin::Aparencia}, {"BackColor", Origin::CorFundo}}},
        {{"SSPANEL", "SSTAB"}, {}, {{"BackColor", Origin::CorFundo}}},
        {{"LABEL"}, {}, {{"BackStyle", Origin::Inteiro, 0}}},
        {{}, {9}, {{"Transparent", Origin::Booleano, 1}}, Special::Nenhum, true},
        {{},
         {10},
         {{"BarColor", Origin::Inteiro, 13603685},
          {"Appearance", Origin::Aparencia},
          {"Scrolling", Origin::Inteiro, 1}}},
        {{},
         {11},
         {{"BackColorOdd", Origin::LinhaImpar},
          {"BevelColorFace", Origin::Inteiro, kFaceBotao},
          {"BevelColorFrame", Origin::Inteiro, kSombraBotao},
          {"BevelColorHighlight", Origin::Inteiro, kBranco},
          {"BevelColorShadow", Origin::Inteiro, kFaceBotao},
          {"DividerStyle", Origin::Inteiro, 2},
          {"DividerType", Origin::Inteiro, 1},
          {"RowHeight", Origin::Real, 269.8583},
          {"RowSelectionStyle", Origin::Inteiro, 0},
          {"AllowDragDrop", Origin::Booleano, 0},
          {"UseExactRowCount", Origin::Booleano, 1}},
         Special::FonteCabecalho,
         false,
         true},
        {{"CHECKBOX"}, {}, {}, Special::Largura450},
        {{},
         {12},
         {{"Appearance", Origin::Inteiro, 0},
          {"Indentation", Origin::Real, 56.69292},
          {"LineStyle", Origin::Inteiro, 1}}},
        {{"HOSTCONTAINER"}, {}, {}, Special::TemaHospedado},
        {{"GRAPH"},
         {},
         {{"AutoInc", Origin::Inteiro, 0},
          {"Background", Origin::Inteiro, 15},
          {"BorderStyle", Origin::Inteiro, 0},
          {"FontFamily", Origin::Inteiro, 0},
          {"YAxisMax", Origin::Inteiro, 0}}},
    };
    return regras;
}

QVariant ValorDe(const Ajuste& ajuste, const AdjustContext& contexto) {
    const ControlStyle estilo = EstiloControlesDoTema(contexto.TemaAtual);
    switch (ajuste.origem) {
        case Origin::CorFundo:
            return QVariant::fromValue<uint>(CorFundoDoTema(contexto.TemaAtual));
        case Origin::Aparencia:
            return estilo.aparencia;
        case Origin::Estilo1:
            return estilo.estilo1;
        case Origin::Estilo2:
            return estilo.estilo2;
        case Origin::LinhaImpar:
            return QVariant::fromValue<uint>(contexto.CorLinhaImpar);
        case Origin::Inteiro:
            return QVariant::fromValue<qlonglong>(static_cast<qlonglong>(ajuste.constante));
        case Origin::Real:
            return ajuste.constante;
        case Origin::Booleano:
            return ajuste.constante != 0;
    }
    return {};
}

bool Corresponde(const Rule& regra, const QString& nomeTipo, const std::bitset<13>& tipos) {
    for (std::string_view nome : regra.nomesTipo) {
        if (nomeTipo.compare(QLatin1String(nome.data(), static_cast<qsizetype>(nome.size())),
                             Qt::CaseInsensitive) == 0)
            return true;
    }
    for (int tipo : regra.tipos) {
        if (tipos.test(static_cast<size_t>(tipo)))
            return true;
    }
    return false;
}

QString Legenda(const QWidget& controle) {
    if (auto* botao = qobject_cast<const QAbstractButton*>(&controle))
        return botao->text();
    if (auto* grupo = qobject_cast<const QGroupBox*>(&controle))
        return grupo->title();
    if (auto* rotulo = qobject_cast<const QLabel*>(&controle))
        return rotulo->text();
    return controle.property("Caption").toString();
}

void AjustarLargura(QWidget& controle, double twipsExtras) {
    const QWidget* pai = controle.parentWidget() ? controle.parentWidget() : &controle;
    const int largura = pai->fontMetrics().horizontalAdvance(Legenda(controle)) +
                        static_cast<int>(std::lround(TwipsParaPixels(twipsExtras)));
    controle.resize(largura, controle.height());
    controle.setProperty("Width", largura * 15);
}

void DefinirFonte(QWidget& controle, const AdjustContext& contexto, const AdjustOptions& opcoes) {
    if (!contexto.UsarFonte)
        return;
    QFont fonte = controle.font();
    fonte.setFamily(QString::fromStdString(contexto.FonteNome));
    controle.setProperty("FontName", QString::fromStdString(contexto.FonteNome));
    if (!opcoes.manterTamanhoFonte && contexto.FonteTamanho > 0) {
        fonte.setPointSize(contexto.FonteTamanho);
        controle.setProperty("FontSize", contexto.FonteTamanho);
    }
    controle.setFont(fonte);
}

void DefinirCor(QWidget& controle, QPalette::ColorRole papel, const QVariant& valor) {
    QPalette paleta = controle.palette();
    paleta.setColor(papel, CorOle(valor.toUInt(), paleta));
    controle.setPalette(paleta);
}

// The palette role that shows a control's background colour.
QPalette::ColorRole PapelDoFundo(const QWidget& controle) {
    const bool caixaTexto = controle.inherits("QAbstractScrollArea") ||
                            controle.inherits("QLineEdit") || controle.inherits("QAbstractSpinBox");
    return caixaTexto ? QPalette::Base : QPalette::Window;
}

void Repolir(QWidget& controle) {
    controle.style()->unpolish(&controle);
    controle.style()->polish(&controle);
}

}  // namespace

void AplicarAjuste(QWidget& controle, const char* propriedade, const QVariant& valor) {
    controle.setProperty(propriedade, valor);
    const std::string_view nome = propriedade;
    if (nome == "BackColor" || nome == "BackColorImage" || nome == "CorFundo") {
        DefinirCor(controle, PapelDoFundo(controle), valor);
        controle.setAutoFillBackground(true);
    } else if (nome == "BackStyle" || nome == "Transparent") {
        const bool transparente = nome == "Transparent" ? valor.toBool() : valor.toInt() == 0;
        controle.setAutoFillBackground(!transparente);
    } else if (nome == "BarColor") {
        DefinirCor(controle, QPalette::Highlight, valor);
    } else if (nome == "BackColorOdd") {
        DefinirCor(controle, QPalette::AlternateBase, valor);
        if (auto* vista = qobject_cast<QAbstractItemView*>(&controle))
            vista->setAlternatingRowColors(true);
    } else if (nome == "RowHeight") {
        if (auto* tabela = qobject_cast<QTableView*>(&controle)) {
            tabela->verticalHeader()->setDefaultSectionSize(
                static_cast<int>(std::lround(TwipsParaPixels(valor.toDouble()))));
        }
    } else if (nome == "Indentation") {
        if (auto* arvore = qobject_cast<QTreeView*>(&controle))
            arvore->setIndentation(
                static_cast<int>(std::lround(TwipsParaPixels(valor.toDouble()))));
    } else if (nome == "AllowDragDrop") {
        if (auto* vista = qobject_cast<QAbstractItemView*>(&controle))
            vista->setDragEnabled(valor.toBool());
    } else if (nome == "OpcaoEstilo") {
        if (auto* abas = qobject_cast<QTabBar*>(&controle))
            abas->setDrawBase(valor.toBool());
    } else if (nome == "Appearance" || nome == "Estilo1" || nome == "Estilo2") {
        Repolir(controle);  // style sheets may select on these properties
    }
}

void AjustarJanela(QWidget& janela, const AdjustContext& contexto, const AdjustOptions& opcoes) {
    if (opcoes.manterJanela || janela.objectName() == QStringLiteral("frm_Favoritos"))
        return;
    AplicarAjuste(janela, "BackColor",
                  QVariant::fromValue<uint>(CorFundoDoTema(contexto.TemaAtual)));
    DefinirFonte(janela, contexto, opcoes);
}

void AjustarControle(QWidget& controle, const AdjustContext& contexto,
                     const AdjustOptions& opcoes) {
    DefinirFonte(controle, contexto, opcoes);
    const QString nomeTipo = NomeTipo(controle);
    const std::bitset<13> tipos = TiposComponente(controle);
    const bool rotulo = nomeTipo.compare(QStringLiteral("Label"), Qt::CaseInsensitive) == 0;
    for (const Rule& regra : Regras()) {
        if (!Corresponde(regra, nomeTipo, tipos))
            continue;
        if ((regra.excetoRotulos && rotulo) || (regra.eGrade && opcoes.ignorarGrades))
            continue;
        for (const Ajuste& ajuste : regra.ajustes)
            AplicarAjuste(controle, ajuste.propriedade, ValorDe(ajuste, contexto));
        switch (regra.especial) {
            case Special::Largura300:
                if (contexto.UsarFonte)
                    AjustarLargura(controle, 300);
                break;
            case Special::Largura450:
                if (contexto.UsarFonte)
                    AjustarLargura(controle, 450);
                break;
            case Special::FonteCabecalho:
                if (contexto.UsarFonte) {
                    if (auto* tabela = qobject_cast<QTableView*>(&controle)) {
                        QFont fonte = tabela->horizontalHeader()->font();
                        fonte.setFamily(QString::fromStdString(contexto.FonteNome));
                        if (contexto.FonteTamanho > 0)
                            fonte.setPointSize(contexto.FonteTamanho);
                        tabela->horizontalHeader()->setFont(fonte);
                    }
                }
                break;
            case Special::TemaHospedado:
                QMetaObject::invokeMethod(&controle, "SetTemaAtual",
                                          Q_ARG(int, contexto.TemaAtual));
                break;
            case Special::Nenhum:
                break;
        }
    }
}

namespace {

void ListarControles(QWidget& pai, QList<QWidget*>& controles) {
    for (QWidget* filho : pai.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (filho->isWindow())
            continue;
        // Inner parts of Qt's composite widgets are not controls, but what they hold may be
        // (the pages of a tab panel live in its inner stack).
        if (!filho->objectName().startsWith(QStringLiteral("qt_")))
            controles.append(filho);
        ListarControles(*filho, controles);
    }
}

}  // namespace

QList<QWidget*> ControlesDaJanela(QWidget& janela) {
    QList<QWidget*> controles;
    ListarControles(janela, controles);
    return controles;
}

}  // namespace theme
}  // namespace taliv
