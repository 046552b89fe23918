/*
 * Keeps the display as a 480x272 RGB32 QImage and applies the three display commands to it, each
 * ending in changed(). changed() hands the picture to the listener and then writes the PNG file.
 * Colour codes go through colourRgb: a code with no colour gives black for a clear or for letters,
 * and no fill for a text background. Fonts come from a FontFinder that caches them by file name. A
 * link in place of the PNG file is reported once; any other write failure is reported at every
 * change.
 */
#include "display_model.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <cerrno>
#include <cstdio>

#include "colours.h"
#include "platform/replace_file.h"

namespace tc506m {

DisplayModel::DisplayModel(std::string pngFile)
    : pngFile_(std::move(pngFile)), image_(kDisplayWidth, kDisplayHeight, QImage::Format_RGB32) {
    image_.fill(Qt::black);
    // Writes the file at once, so it exists with a black screen before the first command; no
    // listener is set yet at this point.
    changed();
}

void DisplayModel::clear(std::int32_t colour) {
    // A code with no colour clears to black, like a blank screen.
    image_.fill(QColor::fromRgb(colourRgb(colour).value_or(0x000000)));
    changed();
}

void DisplayModel::text(const TextCommand& command) {
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = fonts_.font(command.font, command.size);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QString text = QString::fromStdString(command.text);
    // The background box is as wide as the text's advance and one line high, with command.y as its
    // top edge; the baseline is drawn at y plus the ascent, so the letters sit inside the box.
    const QRect box(command.x, command.y, metrics.horizontalAdvance(text), metrics.height());
    if (const auto background = colourRgb(command.backgroundColour)) {
        painter.fillRect(box, QColor::fromRgb(*background));
    }
    // Letters with no colour code are drawn black so the text still shows.
    painter.setPen(QColor::fromRgb(colourRgb(command.letterColour).value_or(0x000000)));
    painter.drawText(command.x, command.y + metrics.ascent(), text);
    painter.end();
    changed();
}

bool DisplayModel::showMedia(const std::filesystem::path& file) {
    QImage picture;
    // If the file cannot be loaded, the display stays as it was and changed() is not called.
    if (!picture.load(QString::fromStdString(file.string())))
        return false;
    QPainter painter(&image_);
    // The picture is stretched to fill the whole display, whatever its own size or proportions.
    painter.drawImage(QRect(0, 0, kDisplayWidth, kDisplayHeight), picture);
    painter.end();
    changed();
    return true;
}

int DisplayModel::save() const {
    if (pngFile_.empty())
        return 0;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image_.save(&buffer, "PNG"))
        return EIO;
    // Written whole or not at all, so a reader never sees half a picture; never through a link.
    return taliv::replaceFile(pngFile_, std::string_view(png.constData(), png.size()), 0666);
}

void DisplayModel::changed() {
    if (listener_)
        listener_(image_);
    // The listener runs before the save, so the window shows the change even when writing the file
    // fails.
    if (const int failure = save(); failure == ELOOP && !linkTold_) {
        linkTold_ = true;
        std::fprintf(stderr, "tc506m-terminal: %s is a link: nothing is written through it\n",
                     pngFile_.c_str());
    } else if (failure != 0 && failure != ELOOP) {
        std::fprintf(stderr, "tc506m-terminal: cannot write %s\n", pngFile_.c_str());
    }
}

}  // namespace tc506m
