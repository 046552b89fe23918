// The log panel listLogs: a read-only text box whose lines accumulate at the bottom. Appending a
// line costs the same however many the panel holds: the text is kept as a list of lines, never
// rebuilt, and the box gets the new lines in one batch at most every 50 ms, so laying out and
// drawing them is paid once per batch, not once per scan. Past `maxLines` the oldest lines leave
// the panel (the console's standard output keeps every line).
#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace taliv {

class LogPanel : public QPlainTextEdit {
  public:
    static constexpr std::size_t kMaxLines = 5000;
    static constexpr int kBatchMs = 50;

    explicit LogPanel(QWidget* parent, std::size_t maxLines = kMaxLines);

    // The panel's whole text becomes `text` (in the box with the next batch, like new lines).
    void setLogText(const std::string& text);
    // The text grows by a CR LF pair and the line.
    void appendLogLine(const std::string& line);
    // The panel's text: its lines joined by CR LF (the box may show the last ones a batch later).
    std::string logText() const;
    // Shows the lines still waiting for the next batch.
    void showPendingLines();

  private:
    std::size_t maxLines_;
    std::deque<std::string> lines_;
    QStringList pending_;
    std::optional<QString> replacement_;  // the box's new whole text, shown with the next batch
    QTimer batch_;
};

}  // namespace taliv
