/*
 * Turns the ClearDisplay and Text frames one terminal receives into answers, one frame per call. A
 * ClearDisplay opens a new answer and pushes out any still-open one as incomplete. Texts join the
 * open answer until a 38-size text or the not-found notice closes it as complete. A text with no
 * open answer comes out alone, incomplete, and other frame kinds are ignored.
 */
#include "answer_assembler.h"

#include "display_commands.h"

namespace tc506m::load {

using sc504::protocol::Frame;
using sc504::protocol::Kind;

namespace {

constexpr std::int16_t kPriceSize = 38;
constexpr const char* kNotFoundNotice = "Produto não encontrado!";

bool isLastRecord(const TextCommand& text) {
    return text.size == kPriceSize || text.text == kNotFoundNotice;
}

}  // namespace

bool AnswerAssembler::isDisplayFrame(const Frame& frame) {
    return frame.kind == Kind::ClearDisplay || frame.kind == Kind::Text;
}

std::vector<Answer> AnswerAssembler::add(const Frame& frame) {
    std::vector<Answer> finished;
    if (frame.kind == Kind::ClearDisplay) {
        if (open_)
            finished.push_back(std::move(current_));
        current_ = Answer{{clearLine(sc504::protocol::readInt32(frame.payload))}, false};
        open_ = true;
        return finished;
    }
    if (frame.kind != Kind::Text)
        return finished;
    const TextCommand text = decodeTextCommand(frame.payload);
    if (!open_) {
        finished.push_back(Answer{{textLine(text)}, false});
        return finished;
    }
    current_.lines.push_back(textLine(text));
    if (isLastRecord(text)) {
        current_.complete = true;
        finished.push_back(std::move(current_));
        // current_ is reset after being moved out, so the next answer never starts from a
        // moved-from value.
        current_ = Answer{};
        open_ = false;
    }
    return finished;
}

}  // namespace tc506m::load
