/*
 * Turns each decoded server frame into device effects and answer frames. handle() switches on the
 * frame kind: it updates settings_, feeds the display sink or media memory, prints one line
 * through print_, and returns the frames to send back, often none. An upload spans three frames
 * held in transfer_: FileBegin opens it with a size and a path, FileChunk appends data, and
 * FileEnd checks the size and stores it. Names arrive in Windows-1252 and are converted to UTF-8
 * only for the printed lines.
 */
#include "terminal_device.h"

#include "platform/cp1252.h"

namespace tc506m {

using sc504::protocol::Frame;
using sc504::protocol::Kind;
namespace protocol = sc504::protocol;

namespace {

// Copies the payload bytes from offset `from` to the end unchanged, with no encoding conversion.
std::string bytesText(const std::vector<std::uint8_t>& payload, std::size_t from = 0) {
    return std::string(payload.begin() + static_cast<std::ptrdiff_t>(from), payload.end());
}

// Counts CRLF-terminated lines plus a final unterminated one. For example, "a\r\nb\r\n" gives 2,
// "a\r\nb" gives 2, "\r\n" gives 1 and "" gives 0.
std::size_t countLines(const std::string& content) {
    std::size_t lines = 0;
    std::size_t start = 0;
    for (std::size_t at = content.find("\r\n"); at != std::string::npos;
         at = content.find("\r\n", start)) {
        ++lines;
        start = at + 2;
    }
    return lines + (start < content.size() ? 1 : 0);
}

}  // namespace

TerminalDevice::TerminalDevice(DeviceSettings settings, MediaMemory& memory, DisplaySink& display,
                               LinePrinter print)
    : settings_(settings), memory_(memory), display_(display), print_(std::move(print)) {}

TerminalDevice::Frames TerminalDevice::answerSetting(const char* name, std::int32_t value,
                                                     Kind kind) {
    // Prints the request and answers with the current value in an Int32 frame of the answer kind.
    print_(std::string("REQUEST ") + name + "=" + std::to_string(value));
    return {protocol::encodeInt32(kind, value)};
}

TerminalDevice::Frames TerminalDevice::handle(const Frame& frame) {
    const auto& p = frame.payload;
    // Decodes the payload each time it is called. The Set cases call it twice, once to store and
    // once to print, and both calls read the same payload.
    const auto value = [&] { return protocol::readInt32(p); };
    switch (frame.kind) {
        case Kind::KeepAlive:
            return {protocol::encode(Kind::Alive)};
        case Kind::ClearDisplay:
            print_(clearLine(value()));
            display_.clear(value());
            return {};
        case Kind::Text: {
            const TextCommand t = decodeTextCommand(p);
            print_(textLine(t));
            display_.text(t);
            return {};
        }
        case Kind::RequestVolume:
            return answerSetting("volume", settings_.volume, Kind::Volume);
        case Kind::RequestBrightness:
            return answerSetting("brightness", settings_.brightness, Kind::Brightness);
        case Kind::RequestAudio:
            return answerSetting("audio", settings_.audio, Kind::AudioStatus);
        case Kind::RequestSensor:
            return answerSetting("sensor", settings_.sensor, Kind::SensorStatus);
        case Kind::SetVolume:
            settings_.volume = value();
            print_("SET volume=" + std::to_string(value()));
            return {};
        case Kind::SetBrightness:
            settings_.brightness = value();
            print_("SET brightness=" + std::to_string(value()));
            return {};
        case Kind::SetAudio:
            settings_.audio = value();
            print_("SET audio=" + std::to_string(value()));
            return {};
        case Kind::SetSensor:
            // The server switches the sensor on or off; bit 0 (active) is the sensor's own.
            settings_.sensor = (settings_.sensor & ~0x100) | (value() != 0 ? 0x100 : 0);
            print_("SET sensor=" + std::to_string(value()));
            return {};
        case Kind::RequestMediaList: {
            auto list = memory_.mediaList();
            // The entry count is the list size divided by kMediaEntrySlot, rounded down.
            print_("MEDIA list " + std::to_string(list.size() / kMediaEntrySlot) + " entries");
            return {protocol::encode(Kind::MediaList, list)};
        }
        case Kind::FileBegin:
            beginFile(p);
            return {};
        case Kind::FileChunk:
            // Chunks with no open transfer are ignored. For example, with expected 10 and 8 bytes
            // held, a 4-byte chunk sets overflow and is not kept, so FileEnd refuses the file.
            if (transfer_) {
                if (transfer_->content.size() + p.size() > transfer_->expected) {
                    transfer_->overflow = true;
                } else {
                    transfer_->content.append(p.begin(), p.end());
                }
            }
            return {};
        case Kind::FileEnd:
            endFile();
            return {};
        case Kind::ShowMedia:
        case Kind::DeleteMedia:
        case Kind::CleanMemory:
            return mediaCommand(frame);
        case Kind::SlideShowPlaylist:
            playlist("slideshow", "SlideShow.txt", p);
            return {};
        case Kind::SensorPlaylist:
            playlist("sensor", "MySensorListShow.txt", p);
            return {};
        default:
            return {};
    }
}

void TerminalDevice::beginFile(const std::vector<std::uint8_t>& payload) {
    // A second FileBegin replaces an unfinished transfer and reports the old one as refused.
    if (transfer_)
        print_("MEDIA refused " + taliv::utf8FromCp1252(transfer_->path) + " (incomplete)");
    Transfer t;
    // The first 4 bytes give the size and the rest gives the path. A negative size wraps, so -1
    // becomes 4294967295, which is above kMaxMediaFileBytes (67108864) and marks the transfer for
    // refusal at FileEnd.
    t.expected = static_cast<std::uint32_t>(protocol::readInt32(payload));
    t.path = bytesText(payload, 4);
    if (t.expected > kMaxMediaFileBytes)
        t.overflow = true;
    transfer_ = std::move(t);
}

void TerminalDevice::endFile() {
    if (!transfer_)
        return;
    // The transfer is cleared before storing, so any outcome leaves no transfer open.
    Transfer t = std::move(*transfer_);
    transfer_.reset();
    const std::string shown = taliv::utf8FromCp1252(t.path);
    // A file is refused both when it passed the limit and when the received size differs from the
    // announced one.
    if (t.overflow || t.content.size() != t.expected) {
        print_("MEDIA refused " + shown + " (size)");
        return;
    }
    switch (memory_.store(t.path, t.content)) {
        case StoreResult::Stored:
            print_("MEDIA stored " + shown);
            break;
        case StoreResult::RefusedPath:
            print_("MEDIA refused " + shown + " (path)");
            break;
        case StoreResult::RefusedLink:
            print_("MEDIA refused " + shown + " (" + memory_.fileFor(t.path)->string() +
                   " is a link: nothing is written through it)");
            break;
        case StoreResult::Failed:
            print_("MEDIA refused " + shown + " (not written)");
            break;
    }
}

// CleanMemory is handled before any lookup and ignores the payload. Show and Delete need a regular
// file at the memory's path for the name; otherwise they print "missing" and send no answer.
TerminalDevice::Frames TerminalDevice::mediaCommand(const Frame& frame) {
    const std::string path = bytesText(frame.payload);
    const std::string shown = taliv::utf8FromCp1252(path);
    if (frame.kind == Kind::CleanMemory) {
        memory_.clear();
        print_("MEMORY cleared");
        return {protocol::encode(Kind::MemoryCleared)};
    }
    const auto file = memory_.fileFor(path);
    std::error_code ec;
    // The error_code overload does not throw, and a check that fails counts as missing.
    if (!file || !std::filesystem::is_regular_file(*file, ec)) {
        print_("MEDIA missing " + shown);
        return {};
    }
    if (frame.kind == Kind::DeleteMedia) {
        // The file can still fail to be removed after passing the check, and that is reported as
        // missing too.
        if (!memory_.remove(path)) {
            print_("MEDIA missing " + shown);
            return {};
        }
        print_("MEDIA delete " + shown);
        return {protocol::encode(Kind::MediaDeleted)};
    }
    print_("MEDIA show " + shown);
    // showMedia()'s result is not checked, so MediaShown is answered even when the display cannot
    // show the file.
    display_.showMedia(*file);
    return {protocol::encode(Kind::MediaShown)};
}

void TerminalDevice::playlist(const char* which, const char* fileName,
                              const std::vector<std::uint8_t>& bytes) {
    const std::string content = bytesText(bytes);
    // Only a refused link gets its own line; any other store result prints the line count of the
    // content.
    if (memory_.storePlaylist(fileName, content) == StoreResult::RefusedLink) {
        print_(std::string("PLAYLIST ") + which + " refused (" +
               memory_.playlistFile(fileName).string() +
               " is a link: nothing is written through it)");
        return;
    }
    print_(std::string("PLAYLIST ") + which + " " + std::to_string(countLines(content)) + " lines");
}

}  // namespace tc506m
