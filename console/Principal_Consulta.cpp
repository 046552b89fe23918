// Consulta: the answer to one scanned code on the display of the terminal that scanned it, in
// steps: the lookup, the window's choices read (ReadAnswerLayout), the records laid out
// (composeAnswer, console/price_answer.h), sent, and noted for the journal.
#include <QComboBox>
#include <QLineEdit>
#include <cstring>
#include <vector>

#include "console/Principal.h"
#include "console/display_choices.h"
#include "console/price_layout.h"
#include "platform/runtime_error.h"

namespace taliv {
namespace {

// Position of the list's text among its items, the empty item past the end included: a list
// with no choice gives the item count, whose colour code is 0.
int16_t positionInList(const QComboBox* list) {
    const QString text = list->currentText();
    for (int i = 0; i <= list->count(); ++i) {
        const QString item = i < list->count() ? list->itemText(i) : QString();
        if (item == text)
            return static_cast<int16_t>(i);
    }
    return static_cast<int16_t>(list->count() + 1);
}

int16_t colourOfList(const QComboBox* list) {
    return ConverteCor(positionInList(list));
}

// The text bytes the terminal was sent, up to the first zero.
std::string sentText(const RegistroTexto& record) {
    const auto* bytes = reinterpret_cast<const char*>(record.Texto);
    return std::string(bytes, strnlen(bytes, sizeof record.Texto));
}

// The answer's texts: with a library that can, in one piece, so the terminal gets the whole answer
// at once; else one by one through tc_sendtext. Either way the same records in the same order.
void sendAnswer(const LinkOperations& link, int32_t idTerminal,
                const std::vector<AnswerRecord>& records) {
    if (link.tc_sendtexts == nullptr) {
        for (const AnswerRecord& answer : records)
            link.tc_sendtext(idTerminal, &answer.record);
        return;
    }
    if (records.empty())
        return;
    std::vector<RegistroTexto> texts;  // at most 3, far below SC504_TEXTS_PER_CALL
    for (const AnswerRecord& answer : records)
        texts.push_back(answer.record);
    link.tc_sendtexts(idTerminal, texts.data(), static_cast<int32_t>(texts.size()));
}

// What the journal keeps of an answer: its outcome and the texts the terminal was sent.
void noteAnswer(journal::ScanRecord& entry, bool found, const std::vector<AnswerRecord>& records) {
    entry.outcome = found ? journal::Outcome::Found : journal::Outcome::NotFound;
    for (const AnswerRecord& answer : records) {
        switch (answer.part) {
            case AnswerPart::NotFound:
            case AnswerPart::DescriptionLine1:
                entry.text1 = sentText(answer.record);
                break;
            case AnswerPart::DescriptionLine2:
                entry.text2 = sentText(answer.record);
                break;
            case AnswerPart::Price:
                entry.price = sentText(answer.record);
                break;
        }
    }
}

}  // namespace

void Principal::Consulta(const std::string& Codigo, int32_t idTerminal) {
    const auto start = host_.monotonicNow();
    journal::ScanRecord entry;
    try {
        AnswerCode(Codigo, idTerminal, entry);
    } catch (const RuntimeError& error) {
        entry.outcome = journal::Outcome::Error;
        entry.errorNumber = error.number();
        logAnswer(idTerminal,
                  "Ocorreu o erro " + std::to_string(error.number()) + " - " + error.description() +
                      " - Principal.Consulta",
                  LogPriority::Error);
    } catch (const std::bad_alloc&) {
        const RuntimeError error(err::kOutOfMemory);
        entry.outcome = journal::Outcome::Error;
        entry.errorNumber = error.number();
        logAnswer(idTerminal,
                  "Ocorreu o erro " + std::to_string(error.number()) + " - " + error.description() +
                      " - Principal.Consulta",
                  LogPriority::Error);
    }
    RecordScan(entry, Codigo, idTerminal, start);
}

void Principal::logAnswer(int32_t idTerminal, const std::string& text, LogPriority priority) {
    AddLogLine(values_.IpTerminalAtual + " " + text);
    if (!serviceMode_)
        return;
    const std::string address = terminalAddress(idTerminal);
    logEvent((address.empty() ? "terminal " + std::to_string(idTerminal) : address) + " " + text,
             priority);
}

void Principal::AnswerCode(const std::string& Codigo, int32_t idTerminal,
                           journal::ScanRecord& entry) {
    const LinkOperations& link = Link();
    link.ClearDisplay(idTerminal, ConverteCor(kDefaultBackColourIndex));

    std::string description;
    std::string price;
    const bool found = productLookup_(withoutLineBreaks(Codigo), description, price);
    logAnswer(idTerminal,
              (found ? "Enviou o código de barras: " : "Produto não encontrado: ") + Codigo,
              LogPriority::Info);

    const ComposedAnswer answer = composeAnswer(found, description, price, ReadAnswerLayout());
    sendAnswer(link, idTerminal, answer.records);
    noteAnswer(entry, found, answer.records);
    if (answer.error)
        throw *answer.error;
}

AnswerLayout Principal::ReadAnswerLayout() const {
    AnswerLayout layout;
    layout.descriptionFont = combo_fonte_produto_->currentText().toStdString();
    layout.priceFont = combo_fonte_preco_->currentText().toStdString();
    layout.descriptionTextColour = colourOfList(combo_cor_letra_produto_);
    layout.descriptionBackColour = colourOfList(combo_cor_fundo_produto_);
    layout.priceTextColour = colourOfList(combo_cor_letra_preco_);
    layout.priceBackColour = colourOfList(combo_cor_fundo_preco_);
    layout.descriptionTop = posY_produto_->text().toStdString();
    layout.descriptionSize = tamanho_produto_->text().toStdString();
    layout.priceTop = posY_preco_->text().toStdString();
    return layout;
}

}  // namespace taliv
