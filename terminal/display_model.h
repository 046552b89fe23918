// The terminal's 480x272 display as an image: cleared to a colour, texts drawn with their fonts
// and colours, stored pictures shown full screen. Saved as PNG after every change when a file is
// given. Needs a QGuiApplication; main thread only.
#pragma once

#include <QImage>
#include <functional>
#include <string>

#include "font_finder.h"
#include "terminal_device.h"

namespace tc506m {

constexpr int kDisplayWidth = 480;
constexpr int kDisplayHeight = 272;

class DisplayModel : public DisplaySink {
  public:
    explicit DisplayModel(std::string pngFile);
    // Called after every change with the new picture (the window uses it).
    void onChange(std::function<void(const QImage&)> listener) { listener_ = std::move(listener); }

    void clear(std::int32_t colour) override;
    void text(const TextCommand& command) override;
    bool showMedia(const std::filesystem::path& file) override;

    const QImage& image() const { return image_; }
    // 0 when there is no file to write or it was written, else the errno (ELOOP: a link stands
    // in the file's place and is refused).
    int save() const;

  private:
    void changed();

    std::string pngFile_;
    bool linkTold_ = false;  // the refused link is said once, not at every change
    std::function<void(const QImage&)> listener_;
    QImage image_;
    FontFinder fonts_;
};

}  // namespace tc506m
