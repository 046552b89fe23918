// The log panel listLogs: a read-only text box whose lines accumulate at the bottom. Appending a
// line costs the same however many the panel holds: the box gets the line as a new paragraph
// and the text is kept as a list of lines, never rebuilt. Past `maxLines` the oldest lines leave
// the panel (the console's standard output keeps every line).
#pragma once

#include <QPlainTextEdit>
#include <cstddef>
#include <deque>
#include <string>

namespace taliv {

class LogPanel : public QPlainTextEdit {
  public:
    static constexpr std::size_t kMaxLines = 5000;

    explicit LogPanel(QWidget* parent, std::size_t maxLines = kMaxLines);

    // The panel's whole text becomes `text`.
    void setLogText(const std::string& text);
    // The text grows by a CR LF pair and the line.
    void appendLogLine(const std::string& line);
    // The panel's text: its lines joined by CR LF.
    std::string logText() const;

  private:
    std::size_t maxLines_;
    std::deque<std::string> lines_;
};

}  // namespace taliv
