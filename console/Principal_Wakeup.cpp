// Wake-on-arrival: when the link library gives a wake-up descriptor, the event poll (Timer2's
// tick) also runs as soon as a reply or a scanned code is queued, one tick per pass of the event
// loop while events wait, so the roster, clicks and repaint run between ticks. Timer2 keeps its
// 10 ms period either way; a library without the descriptor is polled by Timer2 alone.
#include <QSocketNotifier>

#include "console/Principal.h"

namespace taliv {

void Principal::StartWakeup() {
    const LinkOperations& link = Link();
    const int descriptor = link.tc_wakeupfd != nullptr ? link.tc_wakeupfd() : -1;
    if (descriptor < 0) {
        logLine(
            "Eventos dos terminais a cada 10 ms (Timer2): a biblioteca de comunicação não dá "
            "descritor de despertar.",
            LogPriority::Info);
        return;
    }
    arrivalNotifier_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(arrivalNotifier_, &QSocketNotifier::activated, this, [this] { EventTick(); });
    logLine(
        "Eventos dos terminais na chegada (descritor de despertar); Timer2 a cada 10 ms como "
        "reserva.",
        LogPriority::Info);
}

void Principal::EventTick() {
    // A tick that lets window events run must not be answered by the descriptor, still readable,
    // again and again: inside such a tick the descriptor rests until the tick ends (a nested tick
    // returns at once anyway). Outside one it stays watched, which costs nothing per tick.
    if (inEventTick_) {
        if (arrivalNotifier_ != nullptr && arrivalNotifier_->isEnabled()) {
            arrivalNotifier_->setEnabled(false);
            wakeupPaused_ = true;
        }
        return;
    }
    RunTick("Timer2", &Principal::PollEvents);
}

void Principal::ResumeWakeup() {
    if (!wakeupPaused_)
        return;
    wakeupPaused_ = false;
    arrivalNotifier_->setEnabled(true);
}

}  // namespace taliv
