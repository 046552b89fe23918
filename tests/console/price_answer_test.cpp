// The records of a price answer, laid out from the texts and the window's choices without a
// window: where each text goes, which fields a second description line keeps, and where a box
// that is no number stops the answer.
#include "console/price_answer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace taliv {
namespace {

// One record composeAnswer should produce. The text and the font are compared as raw bytes up to
// the first zero.
struct ExpectedRecord {
    AnswerPart part;
    std::string text;  // CP1252 bytes up to the first zero
    int16_t posX, posY;
    std::string font;
    int16_t size, textColour, backColour;
};

// strnlen bounds the read, so a field filled to the end without a zero still gives at most size
// bytes.
std::string field(const uint8_t* bytes, size_t size) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, strnlen(text, size));
}

// The window's choices every case starts from; each case gets a fresh copy and changes at most one
// box through its change function.
AnswerLayout windowLayout() {
    AnswerLayout layout;
    layout.descriptionFont = "DejaVuSansMono.ttf";
    layout.priceFont = "Vera.ttf";
    layout.descriptionTextColour = 265;
    layout.descriptionBackColour = 258;
    layout.priceTextColour = 260;
    layout.priceBackColour = 271;
    layout.descriptionTop = "50";
    layout.descriptionSize = "30";
    layout.priceTop = "150";
    return layout;
}

TEST(ComposeAnswer, RecordsOfEachAnswerAndWhereABoxStopsIt) {
    using P = AnswerPart;
    // Leaves the layout exactly as windowLayout gives it.
    const std::function<void(AnswerLayout&)> asShown = [](AnswerLayout&) {};
    // Worked numbers: one line sits at descriptionTop + 25 (50 to 75). Its X is 224 - 8 per
    // character, so 16 characters give 96. The price X is 300 - 15 per character, so 8 characters
    // give 180. With two lines, line two sits 50 below line one. A top of 32760 puts a single line
    // at 32785, past 32767. A top of 32730 keeps line one but puts line two at 32780.
    const struct {
        const char* name;
        bool found;
        std::string description, price;
        std::function<void(AnswerLayout&)> change;
        std::vector<ExpectedRecord> records;
        // Only the records laid out before the error stopped the answer are expected. The
        // not-found case changes descriptionTop too, yet expects no error, because that answer
        // never reads the boxes.
        int32_t error;  // 0: none
    } cases[] = {
        {"not found: fixed place, price font, default colours, boxes unread",
         false,
         "",
         "",
         [](AnswerLayout& l) { l.descriptionTop = "abc"; },
         {{P::NotFound, "Produto n\xE3o encontrado!", 65, 100, "Vera.ttf", 26, 260, 271}},
         0},
        {"one line 25 below the top, price centred",
         true,
         "ARROZ TIPO 1 5KG",
         "R$ 21,90",
         asShown,
         {{P::DescriptionLine1, "ARROZ TIPO 1 5KG", 96, 75, "DejaVuSansMono.ttf", 30, 265, 258},
          {P::Price, "R$ 21,90", 180, 150, "Vera.ttf", 38, 260, 271}},
         0},
        {"two lines: the second keeps font, size and colours",
         true,
         "CAMISA MASCULINA MANGA LONGA AZUL",
         "R$ 1.234.567.890.123.456,78",
         asShown,
         {{P::DescriptionLine1, "CAMISA MASCULINA MANGA", 48, 50, "DejaVuSansMono.ttf", 30, 265,
           258},
          {P::DescriptionLine2, "LONGA AZUL", 144, 100, "DejaVuSansMono.ttf", 30, 265, 258},
          {P::Price, "R$ 1.234.567.890.123.456,78", 0, 150, "Vera.ttf", 38, 260, 271}},
         0},
        {"accents in CP1252, an empty price at 300",
         true,
         "PÃO FRANCÊS",
         "",
         asShown,
         {{P::DescriptionLine1, "P\xC3O FRANC\xCAS", 136, 75, "DejaVuSansMono.ttf", 30, 265, 258},
          {P::Price, "", 300, 150, "Vera.ttf", 38, 260, 271}},
         0},
        {"a top that is no number: nothing",
         true,
         "ARROZ",
         "R$ 1,00",
         [](AnswerLayout& l) { l.descriptionTop = "abc"; },
         {},
         13},
        {"a size that is no number: nothing",
         true,
         "ARROZ",
         "R$ 1,00",
         [](AnswerLayout& l) { l.descriptionSize = ""; },
         {},
         13},
        {"one line past 32767: nothing",
         true,
         "ARROZ",
         "R$ 1,00",
         [](AnswerLayout& l) { l.descriptionTop = "32760"; },
         {},
         6},
        {"second line past 32767: the first line only",
         true,
         "CAMISA MASCULINA MANGA LONGA AZUL",
         "R$ 1,00",
         [](AnswerLayout& l) { l.descriptionTop = "32730"; },
         {{P::DescriptionLine1, "CAMISA MASCULINA MANGA", 48, 32730, "DejaVuSansMono.ttf", 30, 265,
           258}},
         6},
        {"a price top that is no number: the description only",
         true,
         "CAMISA MASCULINA MANGA LONGA AZUL",
         "R$ 1,00",
         [](AnswerLayout& l) { l.priceTop = ""; },
         {{P::DescriptionLine1, "CAMISA MASCULINA MANGA", 48, 50, "DejaVuSansMono.ttf", 30, 265,
           258},
          {P::DescriptionLine2, "LONGA AZUL", 144, 100, "DejaVuSansMono.ttf", 30, 265, 258}},
         13},
    };
    // SCOPED_TRACE tags every failure inside the loop with the case's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerLayout layout = windowLayout();
        c.change(layout);
        const ComposedAnswer answer = composeAnswer(c.found, c.description, c.price, layout);

        // An answer without an error counts as number 0.
        EXPECT_EQ(answer.error ? answer.error->number() : 0, c.error);
        // ASSERT rather than EXPECT, so the loop below never indexes past the records produced.
        ASSERT_EQ(answer.records.size(), c.records.size());
        for (size_t i = 0; i < c.records.size(); ++i) {
            const ExpectedRecord& e = c.records[i];
            const RegistroTexto& r = answer.records[i].record;
            EXPECT_EQ(answer.records[i].part, e.part) << i;
            EXPECT_EQ(field(r.Texto, sizeof r.Texto), e.text) << i;
            EXPECT_EQ(r.PosX, e.posX) << i;
            EXPECT_EQ(r.PosY, e.posY) << i;
            EXPECT_EQ(field(r.Fonte, sizeof r.Fonte), e.font) << i;
            EXPECT_EQ(r.Tamanho, e.size) << i;
            EXPECT_EQ(r.CorLetra, e.textColour) << i;
            EXPECT_EQ(r.CorFundo, e.backColour) << i;
        }
    }
}

// The text fields are zero after the text, so a shorter text never shows the tail of a longer one
// the same record held before.
TEST(ComposeAnswer, TextFieldsHoldNothingPastTheirText) {
    // The description splits at the space at position 24. That gives "TOALHA DE BANHO GIGANTE" (23
    // characters), then "100% ALGODAO" (12) and the price, so three records.
    const ComposedAnswer answer =
        composeAnswer(true, "TOALHA DE BANHO GIGANTE 100% ALGODAO", "R$ 9,90", windowLayout());
    ASSERT_EQ(answer.records.size(), 3u);
    for (const AnswerRecord& a : answer.records) {
        const RegistroTexto& r = a.record;
        const size_t length = field(r.Texto, sizeof r.Texto).size();
        // Every byte from the end of the text to the end of the field must be zero.
        for (size_t i = length; i < sizeof r.Texto; ++i)
            ASSERT_EQ(r.Texto[i], 0) << i;
    }
    // Checks that the second line started after the break and kept the percent sign.
    EXPECT_EQ(field(answer.records[1].record.Texto, sizeof answer.records[1].record.Texto),
              "100% ALGODAO");
}

}  // namespace
}  // namespace taliv
