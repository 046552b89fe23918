// The control pass: on the real console window (frames, check boxes and the tab panel take the
// background, labels become transparent, fonts stay), end to end through Form_Load, and its
// rules on the other control kinds.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <map>

#include "console/Principal.h"
#include "fake_link.h"
#include "theme_fixture.h"
#include "ui/theme/control_pass.h"

namespace taliv::tests {
namespace {

const char* const kCaixas[] = {"checked_sensor_habilitado", "checked_sensor_ativado",
                               "checked_audio_habilitado"};

class AjusteConsole : public TemaTeste {
  protected:
    void SetUp() override {
        TemaTeste::SetUp();
        ProgramPaths caminhos;
        caminhos.dataFolder = withTrailingSeparator(fs::current_path().string());
        caminhos.programFolder = folder_.string();
        programa =
            std::make_unique<ProgramContext>(host, caminhos, InstallationSettings{}, "R$ ");
        janela = std::make_unique<Principal>(*programa);
        janela->DefinirCarregadorBiblioteca([this] { return link.tabela(); });
    }
    void TearDown() override {
        janela.reset();
        programa.reset();
        TemaTeste::TearDown();
    }

    QList<QGroupBox*> frames() { return janela->findChildren<QGroupBox*>(); }
    QList<QWidget*> caixas() {
        QList<QWidget*> lista;
        for (const char* nome : kCaixas) {
            if (auto* caixa = janela->findChild<QCheckBox*>(QString::fromLatin1(nome)))
                lista.append(caixa);
        }
        return lista;
    }
    static QColor fundo(QWidget* w) { return w->palette().color(QPalette::Window); }
    QColor faceBotao() const { return QApplication::palette().color(QPalette::Button); }

    FakeLink link;
    std::unique_ptr<ProgramContext> programa;
    std::unique_ptr<Principal> janela;
};

TEST_F(AjusteConsole, ConsoleControlsTakeTheBackgroundOfTheTheme) {
    const struct {
        int32_t tema;
        uint32_t b;
    } casos[] = {{2899, 0xFFFFFF}, {2902, 0x8000000F}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tema);
        janela = std::make_unique<Principal>(*programa);
        std::map<QWidget*, QFont> fontes;
        for (QWidget* w : janela->findChildren<QWidget*>())
            fontes[w] = w->font();
        const QColor esperado = c.b == 0xFFFFFF ? QColor(Qt::white) : faceBotao();

        mod_Formulario_Menu& modulo = janela->FormularioMenu();
        modulo.TemaAtual = c.tema;
        modulo.AjustarFormulario(*janela);

        EXPECT_EQ(janela->property("BackColor").toUInt(), c.b);
        EXPECT_EQ(fundo(janela.get()), esperado);
        ASSERT_EQ(frames().size(), 3);  // DESCRIÇÃO, PREÇO, CONFIGURAÇÕES
        QList<QWidget*> comFundo = caixas();
        ASSERT_EQ(comFundo.size(), 3);
        for (QGroupBox* frame : frames())
            comFundo.append(frame);
        comFundo.append(janela->findChild<QTabWidget*>(QStringLiteral("SSTab1")));
        for (QWidget* w : comFundo) {
            EXPECT_EQ(w->property("BackColor").toUInt(), c.b) << w->objectName().toStdString();
            EXPECT_EQ(fundo(w), esperado) << w->objectName().toStdString();
            EXPECT_TRUE(w->autoFillBackground()) << w->objectName().toStdString();
        }
        const QList<QLabel*> rotulos = janela->findChildren<QLabel*>();
        ASSERT_FALSE(rotulos.isEmpty());
        for (QLabel* rotulo : rotulos) {
            EXPECT_EQ(rotulo->property("BackStyle").toInt(), 0) << rotulo->text().toStdString();
            EXPECT_FALSE(rotulo->autoFillBackground());
        }
        // Other controls keep their settings, and no font changes while UsarFonte is false.
        for (const char* nome : {"listTerminais", "listLogs", "CommandBars"}) {
            QWidget* w = janela->findChild<QWidget*>(QString::fromLatin1(nome));
            ASSERT_NE(w, nullptr) << nome;
            EXPECT_FALSE(w->property("BackColor").isValid()) << nome;
        }
        for (QPushButton* botao : janela->findChildren<QPushButton*>())
            EXPECT_FALSE(botao->property("BackColor").isValid());
        for (auto& [w, fonte] : fontes)
            EXPECT_EQ(w->font(), fonte) << w->objectName().toStdString();
    }
}

TEST_F(AjusteConsole, FormLoadThemesTheConsole) {
    colocar({"Office2013.dll"});
    janela->Form_Load();
    janela->Timer1()->stop();
    janela->Timer2()->stop();
    const mod_Formulario_Menu& modulo = janela->FormularioMenu();
    EXPECT_EQ(modulo.TemaAtual, 2899);
    EXPECT_EQ(fundo(janela.get()), QColor(Qt::white));
    EXPECT_EQ(fundo(janela->findChild<QTabWidget*>(QStringLiteral("SSTab1"))), QColor(Qt::white));
    EXPECT_TRUE(janela->findChild<QMenuBar*>(QStringLiteral("CommandBars"))->isHidden());
    EXPECT_EQ(janela->findChild<QMenuBar*>()->property("VisualStyle").toInt(), 12);
    // The next start-up step puts the frames and the check boxes back on the button face.
    for (QGroupBox* frame : frames())
        EXPECT_EQ(fundo(frame), faceBotao()) << frame->title().toStdString();
    for (QWidget* caixa : caixas())
        EXPECT_EQ(fundo(caixa), faceBotao()) << caixa->objectName().toStdString();
    for (QLabel* rotulo : janela->findChildren<QLabel*>())
        EXPECT_FALSE(rotulo->autoFillBackground());
    EXPECT_TRUE(janela->ServidorIniciado());
}

TEST_F(AjusteConsole, FormLoadWithoutThemeFileFallsBack) {
    janela->Form_Load();
    janela->Timer1()->stop();
    janela->Timer2()->stop();
    EXPECT_EQ(janela->FormularioMenu().TemaAtual, 2902);
    EXPECT_EQ(janela->findChild<QMenuBar*>()->property("VisualStyle").toInt(), 1);
    EXPECT_EQ(fundo(janela.get()), faceBotao());
    EXPECT_EQ(janela->property("BackColor").toUInt(), 0x8000000Fu);
    EXPECT_TRUE(host.boxes.empty()) << "the fallback at load is silent";
}

// The rules on the component kinds and type names the console does not use.
class AjusteRegras : public TemaTeste {
  protected:
    template <typename T>
    T* novo(const char* nome) {
        auto* w = new T(&janela);
        w->setObjectName(QString::fromLatin1(nome));
        return w;
    }
    QWidget janela;
};

TEST_F(AjusteRegras, ComponentKindsAndTypeNames) {
    auto* grade = novo<QTableWidget>("grade");
    auto* barra = novo<QProgressBar>("barra");
    auto* arvore = novo<QTreeWidget>("arvore");
    auto* abas = novo<QTabBar>("abas");
    auto* imagem = novo<QWidget>("imagem");
    imagem->setProperty("TypeName", QStringLiteral("PictureBox"));
    auto* juros = novo<QWidget>("juros");
    juros->setProperty("TypeName", QStringLiteral("Juros"));
    auto* transparente = novo<QWidget>("transparente");
    transparente->setProperty("TipoComponente", 9);
    transparente->setAutoFillBackground(true);
    auto* rotuloPack = novo<QLabel>("rotuloPack");
    rotuloPack->setProperty("TipoComponente", QVariantList{9, 1});
    rotuloPack->setAutoFillBackground(true);

    menu.TemaAtual = 2899;
    menu.CorLinhaImpar = 0xEEECEA;
    menu.AjustarFormulario(janela);

    EXPECT_EQ(grade->property("BackColorOdd").toUInt(), 0xEEECEAu);
    EXPECT_EQ(grade->palette().color(QPalette::AlternateBase), QColor(0xEA, 0xEC, 0xEE));
    EXPECT_TRUE(grade->alternatingRowColors());
    EXPECT_DOUBLE_EQ(grade->property("RowHeight").toDouble(), 269.8583);
    EXPECT_EQ(grade->verticalHeader()->defaultSectionSize(), 18);
    EXPECT_EQ(grade->property("BevelColorFrame").toUInt(), 0x80000010u);
    EXPECT_FALSE(grade->dragEnabled());
    EXPECT_TRUE(grade->property("UseExactRowCount").toBool());

    EXPECT_EQ(barra->property("BarColor").toUInt(), 13603685u);
    EXPECT_EQ(barra->palette().color(QPalette::Highlight), QColor(0x65, 0x93, 0xCF));
    EXPECT_EQ(barra->property("Appearance").toInt(), 12);
    EXPECT_EQ(barra->property("Scrolling").toInt(), 1);

    EXPECT_EQ(arvore->property("Appearance").toInt(), 0);
    EXPECT_EQ(arvore->property("LineStyle").toInt(), 1);
    EXPECT_EQ(arvore->indentation(), 4);

    EXPECT_EQ(abas->property("Estilo1").toInt(), 14);
    EXPECT_EQ(abas->property("Estilo2").toInt(), 2048);
    EXPECT_TRUE(abas->property("OpcaoEstilo").toBool());

    EXPECT_EQ(imagem->property("Appearance").toInt(), 0);
    EXPECT_EQ(imagem->property("BackColor").toUInt(), 0xFFFFFFu);
    EXPECT_EQ(juros->property("CorFundo").toUInt(), 0xFFFFFFu);
    EXPECT_FALSE(juros->property("BackColor").isValid());

    EXPECT_TRUE(transparente->property("Transparent").toBool());
    EXPECT_FALSE(transparente->autoFillBackground());
    // A label of kind 9 is made transparent through BackStyle, not Transparent.
    EXPECT_FALSE(rotuloPack->property("Transparent").isValid());
    EXPECT_EQ(rotuloPack->property("BackStyle").toInt(), 0);
    EXPECT_EQ(rotuloPack->property("Appearance").toInt(), 12);  // kind 1
}

TEST_F(AjusteRegras, OptionsGridsAndFonts) {
    auto* grade = novo<QTableWidget>("grade");
    auto* caixa = novo<QCheckBox>("caixa");
    caixa->setText(QStringLiteral("SENSOR HABILITADO"));
    menu.TemaAtual = 2902;
    menu.UsarFonte = true;
    menu.FonteNome = "DejaVu Sans";
    menu.FonteTamanho = 11;

    // Grids skipped; font sizes left alone; the window's own background left alone.
    const int tamanhoAntes = caixa->font().pointSize();
    menu.AjustarFormulario(janela, true, true, false, true);
    EXPECT_FALSE(grade->property("BackColorOdd").isValid());
    EXPECT_FALSE(janela.property("BackColor").isValid());
    EXPECT_EQ(caixa->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(caixa->font().pointSize(), tamanhoAntes);
    EXPECT_EQ(caixa->property("BackColor").toUInt(), 0x8000000Fu);
    EXPECT_EQ(caixa->width(), janela.fontMetrics().horizontalAdvance(caixa->text()) + 30);

    menu.AjustarFormulario(janela);
    EXPECT_EQ(caixa->font().pointSize(), 11);
    EXPECT_EQ(grade->property("BackColorOdd").toUInt(), menu.CorLinhaImpar);
    EXPECT_EQ(janela.font().family(), QStringLiteral("DejaVu Sans"));
}

TEST_F(AjusteRegras, CollectionOfControlsLeavesTheWindowAlone) {
    auto* frame = novo<QGroupBox>("frame");
    menu.TemaAtual = 2899;
    menu.AjustarFormulario(QList<QWidget*>{frame});
    EXPECT_EQ(frame->property("BackColor").toUInt(), 0xFFFFFFu);
    EXPECT_FALSE(janela.property("BackColor").isValid());
}

}  // namespace
}  // namespace taliv::tests
