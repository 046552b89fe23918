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
#include "tests/support/fake_link.h"
#include "theme_fixture.h"
#include "ui/theme/control_pass.h"

namespace taliv::tests {
namespace {

// These are the object names of the three check boxes that take the theme background. boxes()
// looks them up by these names.
const char* const kCheckBoxes[] = {"checked_sensor_habilitado", "checked_sensor_ativado",
                                   "checked_audio_habilitado"};

// Builds the real console window on a ProgramContext whose data folder is the working directory
// and whose program folder is the theme fixture's folder, where theme files are placed. The
// library loader is swapped for FakeLink's operations so Form_Load can start.
class ConsolePassTest : public ThemeTest {
  protected:
    void SetUp() override {
        ThemeTest::SetUp();
        ProgramPaths paths;
        paths.dataFolder = withTrailingSeparator(fs::current_path().string());
        paths.programFolder = folder_.string();
        program = std::make_unique<ProgramContext>(host, paths, InstallationSettings{}, "R$ ");
        window = std::make_unique<Principal>(*program);
        window->SetLibraryLoader([this] { return link.operations(); });
    }
    void TearDown() override {
        // window is built from *program, so it is destroyed first.
        window.reset();
        program.reset();
        ThemeTest::TearDown();
    }

    QList<QGroupBox*> frames() { return window->findChildren<QGroupBox*>(); }
    // Only the boxes that are found are returned. The tests assert a count of 3, so a renamed box
    // makes them fail.
    QList<QWidget*> boxes() {
        QList<QWidget*> list;
        for (const char* name : kCheckBoxes) {
            if (auto* box = window->findChild<QCheckBox*>(QString::fromLatin1(name)))
                list.append(box);
        }
        return list;
    }
    // background reads a widget's Window palette role. buttonFace reads the application's Button
    // colour, which is the background expected for 0x8000000F.
    static QColor background(QWidget* w) { return w->palette().color(QPalette::Window); }
    QColor buttonFace() const { return QApplication::palette().color(QPalette::Button); }

    FakeLink link;
    std::unique_ptr<ProgramContext> program;
    std::unique_ptr<Principal> window;
};

// Each theme code has its BackColor value: the pass must set the window, the three frames, the
// three check boxes and SSTab1 to it, with a filled palette background. Labels get BackStyle 0 and
// no fill. The lists, CommandBars and the buttons get no BackColor, and no font changes.
TEST_F(ConsolePassTest, ConsoleControlsTakeTheBackgroundOfTheTheme) {
    const struct {
        int32_t themeCode;
        uint32_t b;
    } cases[] = {{2899, 0xFFFFFF}, {2902, 0x8000000F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.themeCode);
        // A fresh window for each case keeps one theme's settings from carrying into the next.
        window = std::make_unique<Principal>(*program);
        // Each widget's font is recorded before the pass so every one can be compared afterwards.
        std::map<QWidget*, QFont> fonts;
        for (QWidget* w : window->findChildren<QWidget*>())
            fonts[w] = w->font();
        const QColor expected = c.b == 0xFFFFFF ? QColor(Qt::white) : buttonFace();

        mod_Formulario_Menu& formMenu = window->FormMenu();
        formMenu.TemaAtual = c.themeCode;
        // AjustarFormulario reads TemaAtual from the form menu, so the code is set first.
        formMenu.AjustarFormulario(*window);

        EXPECT_EQ(window->property("BackColor").toUInt(), c.b);
        EXPECT_EQ(background(window.get()), expected);
        ASSERT_EQ(frames().size(), 3);  // DESCRIÇÃO, PREÇO, CONFIGURAÇÕES
        QList<QWidget*> withBackground = boxes();
        ASSERT_EQ(withBackground.size(), 3);
        for (QGroupBox* frame : frames())
            withBackground.append(frame);
        withBackground.append(window->findChild<QTabWidget*>(QStringLiteral("SSTab1")));
        for (QWidget* w : withBackground) {
            EXPECT_EQ(w->property("BackColor").toUInt(), c.b) << w->objectName().toStdString();
            EXPECT_EQ(background(w), expected) << w->objectName().toStdString();
            EXPECT_TRUE(w->autoFillBackground()) << w->objectName().toStdString();
        }
        const QList<QLabel*> labels = window->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        for (QLabel* label : labels) {
            EXPECT_EQ(label->property("BackStyle").toInt(), 0) << label->text().toStdString();
            EXPECT_FALSE(label->autoFillBackground());
        }
        // Other controls keep their settings, and no font changes while UsarFonte is false.
        for (const char* name : {"listTerminais", "listLogs", "CommandBars"}) {
            QWidget* w = window->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(w, nullptr) << name;
            EXPECT_FALSE(w->property("BackColor").isValid()) << name;
        }
        for (QPushButton* button : window->findChildren<QPushButton*>())
            EXPECT_FALSE(button->property("BackColor").isValid());
        for (auto& [w, font] : fonts)
            EXPECT_EQ(w->font(), font) << w->objectName().toStdString();
    }
}

// With Office2013.dll present, Form_Load settles on 2899. The timers are stopped right away so
// they do not fire during the checks.
TEST_F(ConsolePassTest, FormLoadThemesTheConsole) {
    place({"Office2013.dll"});
    window->Form_Load();
    window->Timer1()->stop();
    window->Timer2()->stop();
    const mod_Formulario_Menu& formMenu = window->FormMenu();
    EXPECT_EQ(formMenu.TemaAtual, 2899);
    EXPECT_EQ(background(window.get()), QColor(Qt::white));
    EXPECT_EQ(background(window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))),
              QColor(Qt::white));
    // The bar named CommandBars is hidden. The visual style is read from the first menu bar
    // findChild returns without a name.
    EXPECT_TRUE(window->findChild<QMenuBar*>(QStringLiteral("CommandBars"))->isHidden());
    EXPECT_EQ(window->findChild<QMenuBar*>()->property("VisualStyle").toInt(), 12);
    // The next start-up step puts the frames and the check boxes back on the button face.
    for (QGroupBox* frame : frames())
        EXPECT_EQ(background(frame), buttonFace()) << frame->title().toStdString();
    for (QWidget* box : boxes())
        EXPECT_EQ(background(box), buttonFace()) << box->objectName().toStdString();
    for (QLabel* label : window->findChildren<QLabel*>())
        EXPECT_FALSE(label->autoFillBackground());
    EXPECT_TRUE(window->ServerStarted());
}

// With no theme file, Form_Load falls back to 2902: bar style 1, button face background and
// BackColor 0x8000000F.
TEST_F(ConsolePassTest, FormLoadWithoutThemeFileFallsBack) {
    window->Form_Load();
    window->Timer1()->stop();
    window->Timer2()->stop();
    EXPECT_EQ(window->FormMenu().TemaAtual, 2902);
    EXPECT_EQ(window->findChild<QMenuBar*>()->property("VisualStyle").toInt(), 1);
    EXPECT_EQ(background(window.get()), buttonFace());
    EXPECT_EQ(window->property("BackColor").toUInt(), 0x8000000Fu);
    EXPECT_TRUE(host.boxes.empty()) << "the fallback at load is silent";
}

// The rules on the component kinds and type names the console does not use.
class PassRulesTest : public ThemeTest {
  protected:
    // Each widget is a child of window, so the pass finds it when it walks window's children, and
    // Qt deletes it with window.
    template <typename T>
    T* create(const char* name) {
        auto* w = new T(&window);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
    QWidget window;
};

TEST_F(PassRulesTest, ComponentKindsAndTypeNames) {
    auto* grid = create<QTableWidget>("grade");
    auto* bar = create<QProgressBar>("barra");
    auto* tree = create<QTreeWidget>("arvore");
    auto* tabs = create<QTabBar>("abas");
    auto* image = create<QWidget>("imagem");
    // On plain widgets, the TypeName property selects the PictureBox and Juros rules.
    image->setProperty("TypeName", QStringLiteral("PictureBox"));
    auto* interest = create<QWidget>("juros");
    interest->setProperty("TypeName", QStringLiteral("Juros"));
    auto* transparent = create<QWidget>("transparente");
    // TipoComponente 9 gives Transparent and turns the fill off. A list applies each kind: for {9,
    // 1}, 9 acts on the label and 1 sets Appearance 12.
    transparent->setProperty("TipoComponente", 9);
    transparent->setAutoFillBackground(true);
    auto* packLabel = create<QLabel>("rotuloPack");
    packLabel->setProperty("TipoComponente", QVariantList{9, 1});
    packLabel->setAutoFillBackground(true);

    menu.TemaAtual = 2899;
    // CorLinhaImpar is set directly because CarregarTema is not called here.
    menu.CorLinhaImpar = 0xEEECEA;
    menu.AjustarFormulario(window);

    EXPECT_EQ(grid->property("BackColorOdd").toUInt(), 0xEEECEAu);
    // The stored colour has red in its low byte, so 0xEEECEA becomes QColor(0xEA, 0xEC, 0xEE).
    EXPECT_EQ(grid->palette().color(QPalette::AlternateBase), QColor(0xEA, 0xEC, 0xEE));
    EXPECT_TRUE(grid->alternatingRowColors());
    EXPECT_DOUBLE_EQ(grid->property("RowHeight").toDouble(), 269.8583);
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 18);
    EXPECT_EQ(grid->property("BevelColorFrame").toUInt(), 0x80000010u);
    EXPECT_FALSE(grid->dragEnabled());
    EXPECT_TRUE(grid->property("UseExactRowCount").toBool());

    // 13603685 is 0xCF9365, and the same low-byte-red reading gives the Highlight QColor(0x65,
    // 0x93, 0xCF).
    EXPECT_EQ(bar->property("BarColor").toUInt(), 13603685u);
    EXPECT_EQ(bar->palette().color(QPalette::Highlight), QColor(0x65, 0x93, 0xCF));
    EXPECT_EQ(bar->property("Appearance").toInt(), 12);
    EXPECT_EQ(bar->property("Scrolling").toInt(), 1);

    EXPECT_EQ(tree->property("Appearance").toInt(), 0);
    EXPECT_EQ(tree->property("LineStyle").toInt(), 1);
    EXPECT_EQ(tree->indentation(), 4);

    EXPECT_EQ(tabs->property("Estilo1").toInt(), 14);
    EXPECT_EQ(tabs->property("Estilo2").toInt(), 2048);
    EXPECT_TRUE(tabs->property("OpcaoEstilo").toBool());

    EXPECT_EQ(image->property("Appearance").toInt(), 0);
    EXPECT_EQ(image->property("BackColor").toUInt(), 0xFFFFFFu);
    // A Juros control gets CorFundo and not BackColor.
    EXPECT_EQ(interest->property("CorFundo").toUInt(), 0xFFFFFFu);
    EXPECT_FALSE(interest->property("BackColor").isValid());

    EXPECT_TRUE(transparent->property("Transparent").toBool());
    EXPECT_FALSE(transparent->autoFillBackground());
    // A label of kind 9 is made transparent through BackStyle, not Transparent.
    EXPECT_FALSE(packLabel->property("Transparent").isValid());
    EXPECT_EQ(packLabel->property("BackStyle").toInt(), 0);
    EXPECT_EQ(packLabel->property("Appearance").toInt(), 12);  // kind 1
}

TEST_F(PassRulesTest, OptionsGridsAndFonts) {
    auto* grid = create<QTableWidget>("grade");
    auto* box = create<QCheckBox>("caixa");
    box->setText(QStringLiteral("SENSOR HABILITADO"));
    menu.TemaAtual = 2902;
    menu.UsarFonte = true;
    menu.FonteNome = "DejaVu Sans";
    menu.FonteTamanho = 11;

    // Grids skipped; font sizes left alone; the window's own background left alone.
    const int sizeBefore = box->font().pointSize();
    // With the flags of this call, grids are skipped, the box gets the font family but keeps its
    // size, and the window gets no BackColor.
    menu.AjustarFormulario(window, true, true, false, true);
    EXPECT_FALSE(grid->property("BackColorOdd").isValid());
    EXPECT_FALSE(window.property("BackColor").isValid());
    EXPECT_EQ(box->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(box->font().pointSize(), sizeBefore);
    EXPECT_EQ(box->property("BackColor").toUInt(), 0x8000000Fu);
    // The box's width is the text's advance measured with the window's font metrics, not the box's
    // own, plus 30.
    EXPECT_EQ(box->width(), window.fontMetrics().horizontalAdvance(box->text()) + 30);

    // The call with default arguments applies size 11, gives the grid the odd-row colour and
    // changes the window's font as well.
    menu.AjustarFormulario(window);
    EXPECT_EQ(box->font().pointSize(), 11);
    EXPECT_EQ(grid->property("BackColorOdd").toUInt(), menu.CorLinhaImpar);
    EXPECT_EQ(window.font().family(), QStringLiteral("DejaVu Sans"));
}

TEST_F(PassRulesTest, CollectionOfControlsLeavesTheWindowAlone) {
    auto* frame = create<QGroupBox>("frame");
    menu.TemaAtual = 2899;
    // Given a list of controls, the pass themes only those: the frame takes 0xFFFFFF and the
    // window gets no BackColor.
    menu.AjustarFormulario(QList<QWidget*>{frame});
    EXPECT_EQ(frame->property("BackColor").toUInt(), 0xFFFFFFu);
    EXPECT_FALSE(window.property("BackColor").isValid());
}

}  // namespace
}  // namespace taliv::tests
