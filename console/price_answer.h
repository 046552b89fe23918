// The records of one price answer as the terminal's display gets them: the description on one or
// two lines and the price, or the notice that the product was not found. Pure: the window reads
// its lists and boxes into an AnswerLayout, then sends and journals what composeAnswer gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SC504.h"
#include "platform/runtime_error.h"

namespace taliv {

// What the window's lists and boxes say when the answer is laid out. The three boxes keep their
// texts as typed: each is read as a number only when the layout reaches it, so a text that is no
// number (error 13) or a position past the 16-bit range (error 6) stops the answer there.
struct AnswerLayout {
    std::string descriptionFont;  // the font lists' texts (UTF-8)
    std::string priceFont;
    int16_t descriptionTextColour = 0;  // terminal colour codes of the colour lists
    int16_t descriptionBackColour = 0;
    int16_t priceTextColour = 0;
    int16_t priceBackColour = 0;
    std::string descriptionTop;   // posY_produto
    std::string descriptionSize;  // tamanho_produto
    std::string priceTop;         // posY_preco
};

enum class AnswerPart { NotFound, DescriptionLine1, DescriptionLine2, Price };

struct AnswerRecord {
    AnswerPart part;
    RegistroTexto record;
};

struct ComposedAnswer {
    std::vector<AnswerRecord> records;  // in the order the terminal gets them
    // What stopped the layout; the records laid out before it are sent all the same.
    std::optional<RuntimeError> error;
};

// `description` and `price` as the product lookup gave them (UTF-8); unused when not `found`.
ComposedAnswer composeAnswer(bool found, const std::string& description, const std::string& price,
                             const AnswerLayout& layout);

}  // namespace taliv
