/*
 * Builds the display records of one price answer from the lookup's result and the window's layout
 * values. composeAnswer runs layOut, which fills a single RegistroTexto step by step and pushes a
 * copy for each part. Fields that a step does not reset carry over to the next part. Layout
 * numbers are read from text only when a step needs them. A RuntimeError or allocation failure is
 * caught and kept beside the records already pushed.
 */
#include "console/price_answer.h"

#include <new>

#include "console/display_choices.h"
#include "console/price_layout.h"
#include "platform/cp1252.h"
#include "platform/variant.h"

namespace taliv {
namespace {

// Font size of the price record; the description's size comes from the layout instead.
constexpr int16_t kPriceSize = 38;
constexpr int16_t kNotFoundSize = 26;

// Reads a layout box's text as a 16-bit number; a RuntimeError thrown here ends the layout at this
// step.
int16_t readInt16(const std::string& text) {
    return Variant(text).toInt16();
}

// Adds in int so the sum cannot wrap first: a top of 32760 plus 25 gives 32785, which raises
// kOverflow instead of becoming a negative position.
int16_t addChecked(int16_t a, int16_t b) {
    const int sum = a + b;
    if (sum < INT16_MIN || sum > INT16_MAX)
        throw RuntimeError(err::kOverflow);
    return static_cast<int16_t>(sum);
}

void setRecordText(RegistroTexto& record, const std::string& ansi) {
    fillField(record.Texto, sizeof record.Texto, ansi);
}

void layOut(bool found, const std::string& description, const std::string& price,
            const AnswerLayout& layout, std::vector<AnswerRecord>& records) {
    // One record serves the whole answer: a field a later text does not set keeps its value.
    RegistroTexto record{};
    if (!found) {
        record.PosX = 65;
        record.PosY = 100;
        fillCp1252Field(record.Texto, "Produto não encontrado!");
        fillCp1252Field(record.Fonte, layout.priceFont);
        record.Tamanho = kNotFoundSize;
        record.CorLetra = ConverteCor(kDefaultTextColourIndex);
        record.CorFundo = ConverteCor(kDefaultBackColourIndex);
        records.push_back({AnswerPart::NotFound, record});
        return;
    }

    const SplitDescription lines = splitDescription(cp1252FromUtf8(description));
    const int16_t descriptionTop = readInt16(layout.descriptionTop);
    setRecordText(record, lines.line1);
    fillCp1252Field(record.Fonte, layout.descriptionFont);
    record.CorLetra = layout.descriptionTextColour;
    record.CorFundo = layout.descriptionBackColour;
    record.PosX = descriptionPosX(lines.line1.size());
    // A lone line sits 25 below the top, and two lines sit at top and top + 50: with a top of 100,
    // one line goes at 125, or two lines at 100 and 150.
    record.PosY = lines.line2.empty() ? addChecked(descriptionTop, 25) : descriptionTop;
    record.Tamanho = readInt16(layout.descriptionSize);
    records.push_back({AnswerPart::DescriptionLine1, record});

    if (!lines.line2.empty()) {
        // Line two keeps line one's font, colours and size; only its text and position change.
        setRecordText(record, lines.line2);
        record.PosX = descriptionPosX(lines.line2.size());
        record.PosY = addChecked(readInt16(layout.descriptionTop), 50);
        records.push_back({AnswerPart::DescriptionLine2, record});
    }

    // The price resets its font, size and both colours, so none of the description's values reach
    // it.
    const std::string priceAnsi = cp1252FromUtf8(price);
    setRecordText(record, priceAnsi);
    fillCp1252Field(record.Fonte, layout.priceFont);
    record.PosX = pricePosX(priceAnsi.size());
    record.PosY = readInt16(layout.priceTop);
    record.Tamanho = kPriceSize;
    record.CorLetra = layout.priceTextColour;
    record.CorFundo = layout.priceBackColour;
    records.push_back({AnswerPart::Price, record});
}

}  // namespace

ComposedAnswer composeAnswer(bool found, const std::string& description, const std::string& price,
                             const AnswerLayout& layout) {
    ComposedAnswer answer;
    try {
        layOut(found, description, price, layout, answer.records);
    } catch (const RuntimeError& error) {
        answer.error = error;
    } catch (const std::bad_alloc&) {
        answer.error = RuntimeError(err::kOutOfMemory);
    }
    return answer;
}

}  // namespace taliv
