/*
 * Puts Host on Qt. Message boxes go through QMessageBox, with icons, button sets and answers
 * mapped both ways. Every box text is echoed to standard error first. Then one of three paths is
 * taken: no box at all, a non-waiting box, or a modal box. Non-waiting boxes are kept in
 * openBoxes_ by their text, so an identical notice is not stacked. Each entry is a QPointer, which
 * turns null once Qt deletes the closed box. The clock methods forward to systemClock(), and
 * endProgram leaves the process without running destructors.
 */
#include "ui/qt_host.h"

#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <thread>

#include "platform/log_priority.h"

namespace taliv {
namespace {

// Exclamation maps to Qt's Warning. The final return covers values outside the enum.
QMessageBox::Icon qtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None:
            return QMessageBox::NoIcon;
        case MsgIcon::Critical:
            return QMessageBox::Critical;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::Exclamation:
            return QMessageBox::Warning;
        case MsgIcon::Information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// A button set outside the enum falls back to a lone Ok button.
QMessageBox::StandardButtons qtButtons(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::OK:
            return QMessageBox::Ok;
        case MsgButtons::OKCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MsgButtons::AbortRetryIgnore:
            return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        case MsgButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MsgButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::RetryCancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton qtButton(MsgAnswer answer) {
    switch (answer) {
        case MsgAnswer::OK:
            return QMessageBox::Ok;
        case MsgAnswer::Cancel:
            return QMessageBox::Cancel;
        case MsgAnswer::Abort:
            return QMessageBox::Abort;
        case MsgAnswer::Retry:
            return QMessageBox::Retry;
        case MsgAnswer::Ignore:
            return QMessageBox::Ignore;
        case MsgAnswer::Yes:
            return QMessageBox::Yes;
        case MsgAnswer::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// Maps exec()'s result back. Any code that is not one of the seven standard buttons falls through
// to the button set's default answer.
MsgAnswer answerOf(int button, MsgButtons buttons) {
    switch (button) {
        case QMessageBox::Ok:
            return MsgAnswer::OK;
        case QMessageBox::Cancel:
            return MsgAnswer::Cancel;
        case QMessageBox::Abort:
            return MsgAnswer::Abort;
        case QMessageBox::Retry:
            return MsgAnswer::Retry;
        case QMessageBox::Ignore:
            return MsgAnswer::Ignore;
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        default:
            break;
    }
    // Closed with the title bar or Esc without a Cancel button.
    return defaultAnswer(buttons);
}

}  // namespace

bool noScreen() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

MsgAnswer QtHost::messageBox(const std::string& text, MsgIcon icon, MsgButtons buttons,
                             const std::string& title) {
    // Under the service the text is split on newlines and each piece gets its own line with the
    // box priority. For "a\n\nb" there are three entries: "a", an empty one and "b". A trailing
    // newline adds no extra entry. An empty text still gives one empty entry, because the do-while
    // runs once.
    if (serviceLog_) {
        // One journal entry per line: each carries the box's priority.
        std::string_view rest = text;
        do {
            // find returns npos when no newline is left, and min turns that into the length of the
            // rest.
            const size_t end = std::min(rest.find('\n'), rest.size());
            std::cerr << withPriority(boxPriority(icon), rest.substr(0, end)) << '\n';
            rest.remove_prefix(std::min(end + 1, rest.size()));
        } while (!rest.empty());
        std::cerr.flush();
    } else {
        std::cerr << text << std::endl;
    }
    // With no screen or no QApplication no widget can be built, so the caller gets the same answer
    // the default button would give.
    if (noScreen() || QApplication::instance() == nullptr)
        return defaultAnswer(buttons);
    // When boxes do not wait, the answer is returned at once and the notice stays open on its own.
    if (!boxesWait()) {
        showWithoutWaiting(text, icon, title);
        return defaultAnswer(buttons);
    }
    QMessageBox box(qtIcon(icon), QString::fromStdString(title.empty() ? programTitle() : title),
                    QString::fromStdString(text), qtButtons(buttons));
    // The default button follows defaultAnswer, so pressing Enter gives the same answer as the
    // headless paths.
    box.setDefaultButton(qtButton(defaultAnswer(buttons)));
    return answerOf(box.exec(), buttons);
}

void QtHost::showWithoutWaiting(const std::string& text, MsgIcon icon, const std::string& title) {
    // Closed boxes deleted themselves and left null pointers, so they are dropped before the
    // lookup. That lets a notice be shown again once its earlier box has closed.
    std::erase_if(openBoxes_, [](const auto& entry) { return entry.second.isNull(); });
    if (const auto open = openBoxes_.find(text); open != openBoxes_.end())
        return;  // the same notice is still on screen
    auto* box = new QMessageBox(qtIcon(icon),
                                QString::fromStdString(title.empty() ? programTitle() : title),
                                QString::fromStdString(text), QMessageBox::Ok);
    // The box owns itself and is deleted on close; openBoxes_ only watches it through QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    openBoxes_[text] = box;
}

// _exit skips destructors and atexit handlers, which would otherwise flush buffers. So both C++
// streams and every C stdio stream are flushed first.
void QtHost::endProgram(int exitCode) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(exitCode);
}

void QtHost::pumpEvents() {
    // Handles the events already pending once, then returns without waiting for more.
    QCoreApplication::processEvents();
}

void QtHost::sleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::chrono::steady_clock::time_point QtHost::monotonicNow() {
    return systemClock().monotonicNow();
}

std::chrono::system_clock::time_point QtHost::wallNow() {
    return systemClock().wallNow();
}

DateTime QtHost::localNow() {
    return systemClock().localNow();
}

std::string QtHost::programTitle() {
    return "servidor-tc506m";
}

}  // namespace taliv
