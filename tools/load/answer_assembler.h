// Groups the display frames one terminal receives into answers. The console answers a scan with
// a ClearDisplay and one or more texts; the answer's last record is the price text (size 38) or
// the "Produto não encontrado!" notice. An answer cut short (the next ClearDisplay arrives first,
// or a text arrives with no answer open) comes out incomplete.
#pragma once

#include <string>
#include <vector>

#include "frame.h"

namespace tc506m::load {

struct Answer {
    std::vector<std::string> lines;  // as the virtual terminal prints them: CLEAR ..., TEXT ...
    bool complete = false;

    bool operator==(const Answer&) const = default;
};

class AnswerAssembler {
  public:
    // True for the kinds that belong to an answer (ClearDisplay, Text).
    static bool isDisplayFrame(const sc504::protocol::Frame& frame);

    // Takes one display frame; returns the answers it finished, oldest first.
    std::vector<Answer> add(const sc504::protocol::Frame& frame);
    bool hasOpenAnswer() const { return open_; }

  private:
    Answer current_;
    bool open_ = false;
};

}  // namespace tc506m::load
