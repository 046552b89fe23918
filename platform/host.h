// Host: what the desktop platform gives the program - modal message boxes, ending the program,
// letting pending window events run, and the clocks (a Host is the Clock of the window thread).
// The console uses the Qt host (ui/qt_host.h); tests use RecordingHost. Called from the window
// thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace taliv {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
// Each answer has a fixed number (Retry = 4, Cancel = 2) that callers return as their result.
enum class MsgAnswer : int16_t { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

class Host : public Clock {
  public:
    virtual ~Host() = default;

    // Shows a modal box and returns the button pressed. An empty title means the program's title.
    // Every box's text is also written to standard error. Without a screen no box is shown and
    // the default button answers (the first one; Cancel for Retry/Cancel); see also boxesWait().
    virtual MsgAnswer messageBox(const std::string& text, MsgIcon icon,
                                 MsgButtons buttons = MsgButtons::OK,
                                 const std::string& title = {}) = 0;
    // Ends the program at once, without unloading windows: nothing after the call runs.
    [[noreturn]] virtual void endProgram(int exitCode = 0) = 0;
    // Runs the window events already pending (timer ticks, clicks) once, then returns.
    virtual void pumpEvents() = 0;
    // Blocks the window thread; no window event runs meanwhile.
    virtual void sleepMs(int milliseconds) = 0;
    // The program's title, used for boxes without a title of their own.
    virtual std::string programTitle() = 0;

    // False while a BoxesDoNotWait is alive: a box then shows without holding the window thread
    // (at most one open box per text) and the default button answers at once.
    bool boxesWait() const { return boxesWait_; }

  private:
    friend class BoxesDoNotWait;
    bool boxesWait_ = true;
};

// Held by the event poll while it answers terminals: no box opened meanwhile (a notice, a
// database error) may stop the answers to the other terminals.
class BoxesDoNotWait {
  public:
    explicit BoxesDoNotWait(Host& host) : host_(host), before_(host.boxesWait_) {
        host_.boxesWait_ = false;
    }
    ~BoxesDoNotWait() { host_.boxesWait_ = before_; }
    BoxesDoNotWait(const BoxesDoNotWait&) = delete;
    BoxesDoNotWait& operator=(const BoxesDoNotWait&) = delete;

  private:
    Host& host_;
    bool before_;
};

// The default box answer when no one can click: the first button, Cancel for Retry/Cancel.
MsgAnswer defaultAnswer(MsgButtons buttons);

}  // namespace taliv
