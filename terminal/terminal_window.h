// The virtual terminal's window (--gui): the 480x272 display and a scan field. Scans typed
// there go to the server like --scan codes; closing the window ends the terminal like SIGTERM.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;

namespace tc506m {

class TerminalWindow : public QWidget {
  public:
    using ScanHandler = std::function<void(const std::string&)>;
    using CloseHandler = std::function<void()>;

    TerminalWindow(ScanHandler onScan, CloseHandler onClose);
    void showDisplay(const QImage& image);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void sendScan();

    ScanHandler onScan_;
    CloseHandler onClose_;
    QLabel* display_;
    QLineEdit* scanField_;
};

}  // namespace tc506m
