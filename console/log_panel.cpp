#include "console/log_panel.h"

namespace taliv {

LogPanel::LogPanel(QWidget* parent, std::size_t maxLines)
    : QPlainTextEdit(parent), maxLines_(maxLines), lines_(1) {
    setMaximumBlockCount(static_cast<int>(maxLines_));
    batch_.setSingleShot(true);
    batch_.setInterval(kBatchMs);
    connect(&batch_, &QTimer::timeout, this, [this] { showPendingLines(); });
}

void LogPanel::setLogText(const std::string& text) {
    pending_.clear();
    lines_.assign(1, text);
    replacement_ = QString::fromStdString(text);
    if (!batch_.isActive())
        batch_.start();
}

void LogPanel::appendLogLine(const std::string& line) {
    if (lines_.size() == 1 && lines_.front().empty() && pending_.isEmpty()) {
        // An empty text followed by CR LF and the line: the panel starts with an empty line.
        lines_.push_back(line);
        replacement_.reset();
        batch_.stop();
        setPlainText(QString::fromStdString("\n" + line));
        return;
    }
    lines_.push_back(line);
    if (lines_.size() > maxLines_)
        lines_.pop_front();
    pending_.append(QString::fromStdString(line));
    if (static_cast<std::size_t>(pending_.size()) > maxLines_)
        pending_.removeFirst();
    if (!batch_.isActive())
        batch_.start();
}

void LogPanel::showPendingLines() {
    batch_.stop();
    if (replacement_) {
        // The whole text was replaced since the last batch: one layout for the new text and the
        // lines that followed it.
        QString text = *replacement_;
        replacement_.reset();
        if (!pending_.isEmpty())
            text += QLatin1Char('\n') + pending_.join(QLatin1Char('\n'));
        pending_.clear();
        setPlainText(text);
        return;
    }
    if (pending_.isEmpty())
        return;
    appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
}

std::string LogPanel::logText() const {
    std::string text;
    for (const std::string& line : lines_) {
        if (&line != &lines_.front())
            text += "\r\n";
        text += line;
    }
    return text;
}

}  // namespace taliv
