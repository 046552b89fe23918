// QtHost: the Host of the running program. Message boxes are QMessageBox; without a screen (the
// offscreen platform of a server) no box is shown and the default button answers. While boxes
// do not wait (Host::boxesWait) a box is shown without a loop of its own, once per text while it
// stays open. Every box's text also goes to standard error so that a server's log keeps it; under
// the service each of its lines carries the box's priority (platform/log_priority.h).
// Window thread only.
#pragma once

#include <QPointer>
#include <map>
#include <string>

#include "platform/host.h"

class QMessageBox;

namespace taliv {

class QtHost : public Host {
  public:
    MsgAnswer messageBox(const std::string& text, MsgIcon icon, MsgButtons buttons = MsgButtons::OK,
                         const std::string& title = {}) override;
    [[noreturn]] void endProgram(int exitCode = 0) override;
    void pumpEvents() override;
    void sleepMs(int milliseconds) override;
    std::chrono::steady_clock::time_point monotonicNow() override;
    std::chrono::system_clock::time_point wallNow() override;
    DateTime localNow() override;
    std::string programTitle() override;

    // Under the service (--servico): box texts on standard error carry their priority.
    void setServiceLog(bool on) { serviceLog_ = on; }

  private:
    void showWithoutWaiting(const std::string& text, MsgIcon icon, const std::string& title);

    std::map<std::string, QPointer<QMessageBox>> openBoxes_;  // boxes that do not wait, by text
    bool serviceLog_ = false;
};

// True when the program runs without a screen (QT_QPA_PLATFORM=offscreen).
bool noScreen();

}  // namespace taliv
