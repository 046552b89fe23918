/*
 * A text frame leaves an open answer open; any other frame completes an open answer, and only a
 * clear opens a new one.
 */
#include "answer_counter.h"

namespace tc506m {

void AnswerCounter::see(sc504::protocol::Kind kind) {
    using sc504::protocol::Kind;
    if (kind == Kind::Text)
        return;
    if (open_)
        ++complete_;
    open_ = kind == Kind::ClearDisplay;
}

}  // namespace tc506m
