/*
 * Builds the --gui window: a fixed 480x272 label for the display image above a row holding a scan
 * field and a button. Pressing Enter or clicking the button passes the text to onScan_, and
 * closing the window calls onClose_.
 */
#include "terminal_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc506m {

TerminalWindow::TerminalWindow(ScanHandler onScan, CloseHandler onClose)
    : onScan_(std::move(onScan)), onClose_(std::move(onClose)) {
    setWindowTitle("TC506M");
    setObjectName("TerminalWindow");
    display_ = new QLabel(this);
    display_->setObjectName("display");
    display_->setFixedSize(480, 272);
    scanField_ = new QLineEdit(this);
    scanField_->setObjectName("scanField");
    scanField_->setPlaceholderText("Código de barras");
    auto* scanButton = new QPushButton("Ler", this);
    scanButton->setObjectName("scanButton");

    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(scanField_);
    scanRow->addWidget(scanButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(display_);
    layout->addLayout(scanRow);
    // Applied after the layout is filled, so the window's size is fixed at the size its contents
    // need.
    setFixedSize(sizeHint());

    // Enter in the field and a click on the button take the same path.
    connect(scanField_, &QLineEdit::returnPressed, this, [this] { sendScan(); });
    connect(scanButton, &QPushButton::clicked, this, [this] { sendScan(); });
}

void TerminalWindow::showDisplay(const QImage& image) {
    display_->setPixmap(QPixmap::fromImage(image));
}

void TerminalWindow::sendScan() {
    const QString code = scanField_->text();
    // An empty field sends nothing. toStdString() yields UTF-8, and the field is cleared only
    // after the handler returns.
    if (code.isEmpty())
        return;
    onScan_(code.toStdString());
    scanField_->clear();
}

void TerminalWindow::closeEvent(QCloseEvent* event) {
    // The handler runs before the close is accepted, so the terminal starts ending as the window
    // closes.
    onClose_();
    event->accept();
}

}  // namespace tc506m
