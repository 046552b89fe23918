// Counts the price answers the display has shown. The console answers a scan by clearing the
// display and drawing its texts, all in one go; an answer is complete once the next frame that
// is not a text arrives (the next answer's clear, the console's keep-alive, any command), since
// nothing the console sends later can overtake it on the link.
#pragma once

#include <cstddef>

#include "frame.h"

namespace tc506m {

class AnswerCounter {
  public:
    // Takes the kind of every frame from the server, in order.
    void see(sc504::protocol::Kind kind);
    std::size_t complete() const { return complete_; }

  private:
    bool open_ = false;  // a clear was seen and the answer's texts may still come
    std::size_t complete_ = 0;
};

}  // namespace tc506m
