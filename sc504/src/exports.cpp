// The C operations of SC504.DLL. Each one forwards to the program's single LinkLibrary and
// turns any C++ exception into the operation's failure value: nothing unwinds into the caller.
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "SC504.h"
#include "link_library.h"
#include "platform/system_text.h"
#include "program_library.h"

// The program's one LinkLibrary, built on the first call. C++ initialises a function-local static
// exactly once even when calls race, and destroys it at process exit.
sc504::LinkLibrary& sc504::programLibrary() {
    static LinkLibrary instance;
    return instance;
}

namespace {

using sc504::LinkLibrary;
using sc504::Setting;
using sc504::protocol::Kind;

LinkLibrary& library() {
    return sc504::programLibrary();
}

// Runs `body` and returns its value. An exception of any type yields `failure` instead. For
// example, a std::bad_alloc thrown inside tc_sendtext makes it return 0. Callers name Result
// explicitly, so each lambda's result converts to the C return type.
template <typename Result, typename Body>
Result guarded(Result failure, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// 1024 terminals need more descriptors than the usual soft limit of 1024.
void raiseDescriptorLimit() {
    // Only the soft limit is raised, never the hard one. If getrlimit fails, or the soft limit
    // already reaches 4096, nothing changes. Otherwise it becomes 4096, or the hard maximum when
    // that is lower: soft 1024 with hard 2048 gives 2048. The setrlimit result is ignored, so
    // start goes on with whatever limit stands.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = 4096;
    if (limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur =
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= wanted) ? wanted : limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Returns SC504_REQUEST_SENT once the request frame was handed to the server. Returns 0 for an
// unknown id, a refused expectation, a failed send or an exception.
int32_t request(int32_t id, Kind kind) {
    return guarded<int32_t>(0,
                            [&] { return library().request(id, kind) ? SC504_REQUEST_SENT : 0; });
}

// SC504_SETTING_ACCEPTED only means the frame was handed to the server for sending.
int32_t setValue(int32_t id, Kind kind, int32_t value) {
    return guarded<int32_t>(
        0, [&] { return library().sendValue(id, kind, value) ? SC504_SETTING_ACCEPTED : 0; });
}

// Returns 0 both when no value is known for the terminal and on failure, so the caller cannot tell
// these apart from a genuine 0.
int32_t value(int32_t id, Setting which) {
    return guarded<int32_t>(0, [&] { return library().setting(id, which).value_or(0); });
}

int32_t done(bool ok) {
    return ok ? 1 : 0;
}

}  // namespace

extern "C" {

// The window handle and the two 16-bit arguments are ignored. The descriptor limit is raised
// before the server starts. Port files are written only after a successful start, the WebSocket
// one only when a WebSocket port is listening. A port file that cannot be written does not fail
// the call.
int32_t tc_startserver(int32_t* /*windowHandle*/, int16_t, int16_t) {
    return guarded<int32_t>(0, [] {
        raiseDescriptorLimit();
        if (!library().start(sc504::configFromEnvironment()))
            return 0;
        sc504::announcePort("SC504_PORT_FILE", library().port());
        if (library().webSocketPort() != 0)
            sc504::announcePort("SC504_WS_PORT_FILE", library().webSocketPort());
        return 1;
    });
}

// Copies at most size-1 bytes plus a zero byte, and returns the full length. A result of `size` or
// more therefore signals truncation. For example, a 40-byte reason with size 16 copies 15 bytes
// and returns 40. A null text or a size of 0 or less just reports the length.
int32_t tc_lasterror(char* text, int32_t size) {
    return guarded<int32_t>(0, [&] {
        // The system's reason comes in the code set of the process's locale; texts cross the
        // boundary in CP1252.
        const std::string why = taliv::cp1252FromSystemText(library().startFailure());
        if (text && size > 0) {
            const std::size_t n =
                std::min<std::size_t>(why.size(), static_cast<std::size_t>(size) - 1);
            std::memcpy(text, why.data(), n);
            text[n] = 0;
        }
        return static_cast<int32_t>(why.size());
    });
}

// A relative folder is resolved now, against the current folder, not at each later use.
int32_t tc_setWorkDir(const char* folder) {
    if (!folder)
        return 0;
    return guarded<int32_t>(0, [&] {
        library().setWorkDir(folder);
        return 1;
    });
}

int32_t tc_finishserver(void) {
    return guarded<int32_t>(0, [] {
        library().stop();
        return 1;
    });
}

int32_t GetTabConectados(uint8_t* table) {
    if (!table)
        return 0;
    return guarded<int32_t>(0, [&] {
        library().fillTable(table);
        return 1;
    });
}

int32_t tc_sendlive(uint32_t address) {
    return guarded<int32_t>(0, [&] { return done(library().sendLive(address)); });
}

// Returns 0 when no reply is waiting, leaving *id and *code untouched. The reserved outputs are
// zeroed only when a reply was taken and the pointer is non-null.
int32_t tc_TemResposta(int32_t* id, uint8_t* code, int32_t* reserved1, int32_t* reserved2) {
    if (!id || !code)
        return 0;
    return guarded<int32_t>(0, [&] {
        if (!library().popReply(*id, *code))
            return 0;
        if (reserved1)
            *reserved1 = 0;
        if (reserved2)
            *reserved2 = 0;
        return 1;
    });
}

// When a scan is waiting, the buffer receives the code cut to fit and always ends with a zero
// byte.
int32_t GetSerial(int32_t* id, int32_t* reserved1, uint8_t* buffer, int32_t* reserved2) {
    if (!id || !buffer)
        return 0;
    return guarded<int32_t>(0, [&] {
        if (!library().popScan(*id, buffer))
            return 0;
        if (reserved1)
            *reserved1 = 0;
        if (reserved2)
            *reserved2 = 0;
        return 1;
    });
}

// Returns -1 when the descriptor is withheld or on an exception. The environment check sits
// outside guarded because getenv and the comparison do not throw.
int32_t tc_wakeupfd(void) {
    // SC504_WAKEUP=0 withholds the descriptor, so that the caller's timer alone polls (for
    // comparing the two ways of dispatch on one installation).
    if (const char* wakeup = std::getenv("SC504_WAKEUP"); wakeup && std::string_view(wakeup) == "0")
        return -1;
    return guarded<int32_t>(-1, [] { return library().readyDescriptor(); });
}

int32_t ClearDisplay(int32_t id, int32_t colour) {
    return guarded<int32_t>(0, [&] { return done(library().clearDisplay(id, colour)); });
}

int32_t tc_sendtext(int32_t id, const RegistroTexto* record) {
    if (!record)
        return 0;
    return guarded<int32_t>(0, [&] { return done(library().sendText(id, *record)); });
}

// A count outside 1..SC504_TEXTS_PER_CALL is rejected before anything is sent. Each record becomes
// its own Text frame, all handed over in one send.
int32_t tc_sendtexts(int32_t id, const RegistroTexto* records, int32_t count) {
    if (!records || count < 1 || count > SC504_TEXTS_PER_CALL)
        return 0;
    return guarded<int32_t>(0, [&] {
        return done(library().sendTexts(id, std::span(records, static_cast<std::size_t>(count))));
    });
}

int32_t tc_pedevolume(int32_t id) {
    return request(id, Kind::RequestVolume);
}
int32_t tc_pedebrightness(int32_t id) {
    return request(id, Kind::RequestBrightness);
}
int32_t tc_pedeaudiostatus(int32_t id) {
    return request(id, Kind::RequestAudio);
}
int32_t tc_pedesensorstatus(int32_t id) {
    return request(id, Kind::RequestSensor);
}

int32_t tc_getvolume(int32_t id) {
    return value(id, Setting::Volume);
}
int32_t tc_getbrightness(int32_t id) {
    return value(id, Setting::Brightness);
}
int32_t tc_getsensorstatus(int32_t id) {
    return value(id, Setting::Sensor);
}
int16_t tc_getaudiostatus(int32_t id) {
    // Narrowed to the 16-bit return type of this call.
    return static_cast<int16_t>(value(id, Setting::Audio));
}

int32_t tc_setvolume(int32_t id, int32_t v) {
    return setValue(id, Kind::SetVolume, v);
}
int32_t tc_setbrightness(int32_t id, int32_t v) {
    return setValue(id, Kind::SetBrightness, v);
}
int32_t tc_setaudio(int32_t id, int32_t v) {
    return setValue(id, Kind::SetAudio, v);
}
int32_t tc_setsensor(int32_t id, int32_t v) {
    return setValue(id, Kind::SetSensor, v);
}

// Unlike the tc_pede* calls above, success returns 1 rather than SC504_REQUEST_SENT.
int32_t tc_pedeallmedias(int32_t id) {
    return guarded<int32_t>(0, [&] { return done(library().request(id, Kind::RequestMediaList)); });
}

// maxEntries is ignored. copyMediaList always writes SC504_MEDIA_LIST_SIZE bytes, so the buffer
// must hold that many.
int32_t tc_getallmedias(int32_t id, uint8_t* list, int32_t /*maxEntries*/) {
    if (!list)
        return 0;
    return guarded<int32_t>(0, [&] { return done(library().copyMediaList(id, list)); });
}

// The last argument is ignored. Success means the whole transfer was queued, not that the terminal
// stored the file.
int32_t tc_sendfileStatus(int32_t id, const char* localPath, const char* terminalPath, int32_t) {
    if (!localPath || !terminalPath)
        return 0;
    return guarded<int32_t>(0,
                            [&] { return done(library().sendFile(id, localPath, terminalPath)); });
}

// Paths longer than 255 bytes fail without sending. The terminal's answer arrives later through
// tc_TemResposta.
int32_t tc_ShowLocalMedia(int32_t id, const char* mediaPath) {
    if (!mediaPath)
        return 0;
    return guarded<int32_t>(
        0, [&] { return done(library().sendPath(id, Kind::ShowMedia, mediaPath)); });
}

int32_t tc_DeleteLocalMedia(int32_t id, const char* mediaPath) {
    if (!mediaPath)
        return 0;
    return guarded<int32_t>(
        0, [&] { return done(library().sendPath(id, Kind::DeleteMedia, mediaPath)); });
}

int32_t tc_CleanInternalMem(int32_t id) {
    return guarded<int32_t>(0, [&] { return done(library().request(id, Kind::CleanMemory)); });
}

// filePath is resolved against the working folder set by tc_setWorkDir, if any.
int32_t tc_savemedias(const uint8_t* lines, int32_t lineCount, const char* filePath) {
    if (!filePath)
        return 0;
    return guarded<int32_t>(
        0, [&] { return done(library().savePlaylist(lines, lineCount, filePath)); });
}

// The playlist file is read from the working folder and sent whole, as one frame.
int32_t tc_sendmediaconf(int32_t id, const char* filePath) {
    if (!filePath)
        return 0;
    return guarded<int32_t>(
        0, [&] { return done(library().sendPlaylist(id, Kind::SlideShowPlaylist, filePath)); });
}

int32_t tc_sendpresencesensorconf(int32_t id, const char* filePath) {
    if (!filePath)
        return 0;
    return guarded<int32_t>(
        0, [&] { return done(library().sendPlaylist(id, Kind::SensorPlaylist, filePath)); });
}

}  // extern "C"
