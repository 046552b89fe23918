// Load driver: N idle terminal connections (source addresses 127.0.x.y) against the real
// SC504.DLL, with the console's roster loop (GetTabConectados + tc_sendlive for every address,
// once a second) and event poll (tc_TemResposta + GetSerial every 10 ms). Reports the server
// process's RSS and CPU at idle. Loopback only; stops by itself.
//
//   link-idle-bench [--terminals N] [--seconds S]      (defaults 1024 and 20)
//
// The terminals run in a forked child process (one thread, Asio), so the figures of this
// process are the library's plus the console loop's.
#include <dirent.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SC504.h"
#include "frame.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace protocol = sc504::protocol;

// Lifts the soft limit on open descriptors to the hard limit, so that up to SC504_MAX_TERMINALS
// sockets fit in one process; the results of getrlimit and setrlimit are not checked, so the run
// goes on with the old limit if either call fails.
void raiseDescriptorLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Binding to port 0 on loopback makes the kernel pick a free port, which getsockname reads back;
// the socket is closed before returning, and the number is then handed to the library through
// SC504_PORT and to the child.
std::uint16_t freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

std::string sourceAddress(int i) {
    return "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
}

// ---- the terminals (child process) ----

struct Connection {
    // One simulated terminal: its socket, a decoder for the frames the server sends, one read
    // buffer, how many keep-alives it answered, and whether its link ended on an error or a
    // rejected frame.
    explicit Connection(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    protocol::FrameDecoder decoder{protocol::Direction::ToTerminal};
    std::array<std::uint8_t, 256> buffer{};
    int keepAlives = 0;
    bool lost = false;
};

// Chains asynchronous reads on one connection. Each completion decodes every byte received,
// answers each KeepAlive with the pre-encoded Alive frame, and then arms the next read. The
// handler holds references, so c and alive must outlive io.run(); the unique_ptrs in runTerminals
// keep each Connection at a fixed address while the vector grows.
void readLoop(Connection& c, const std::vector<std::uint8_t>& alive) {
    c.socket.async_read_some(
        asio::buffer(c.buffer), [&c, &alive](std::error_code ec, std::size_t n) {
            // Any read error, including the server closing the link, marks the terminal lost and
            // ends its read chain.
            if (ec) {
                c.lost = true;
                return;
            }
            std::span<const std::uint8_t> bytes(c.buffer.data(), n);
            while (!bytes.empty()) {
                // feed returns the bytes it consumed, so the loop goes on until the span is empty;
                // one read may hold several frames, or only part of one.
                bytes = bytes.subspan(c.decoder.feed(bytes));
                // After a rejected frame the connection stops reading for good.
                if (c.decoder.status() == protocol::FrameDecoder::Status::Rejected) {
                    c.lost = true;
                    return;
                }
                // take() runs only when a frame is Ready, because of the short-circuit; a Ready
                // frame of any other kind is taken and dropped.
                if (c.decoder.status() == protocol::FrameDecoder::Status::Ready &&
                    c.decoder.take().kind == protocol::Kind::KeepAlive) {
                    ++c.keepAlives;
                    std::error_code ignored;
                    // A blocking write inside the handler with its error ignored; on this single
                    // thread it holds up every other connection while it lasts.
                    asio::write(c.socket, asio::buffer(alive), ignored);
                }
            }
            readLoop(c, alive);
        });
}

// Runs in the child: connects the terminals one after another, sends each a hello and starts its
// read chain, then serves them all on one thread until the stop pipe becomes readable. Finally it
// writes "least most lost" to resultFd. It returns 1 if any terminal cannot connect or the result
// cannot be written.
int runTerminals(int count, std::uint16_t port, int stopFd, int resultFd) {
    raiseDescriptorLimit();
    asio::io_context io;
    std::vector<std::unique_ptr<Connection>> connections;
    const auto hello = protocol::encodeHello();
    const auto alive = protocol::encode(protocol::Kind::Alive);
    const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), port);
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<Connection>(io);
        std::error_code ec;
        // Up to 200 tries 10 ms apart (about 2 s), since the child starts right after fork, while
        // the parent may still be loading the library and opening its listener. Each try closes
        // and reopens the socket, so it binds afresh to the same source address with a port of 0.
        for (int attempt = 0; attempt < 200; ++attempt) {
            c->socket.close(ec);
            c->socket.open(asio::ip::tcp::v4());
            c->socket.bind({asio::ip::make_address(sourceAddress(i)), 0}, ec);
            if (!ec)
                c->socket.connect(server, ec);
            if (!ec)
                break;
            std::this_thread::sleep_for(10ms);
        }
        if (ec) {
            std::fprintf(stderr, "terminal %d (%s): %s\n", i, sourceAddress(i).c_str(),
                         ec.message().c_str());
            return 1;
        }
        asio::write(c->socket, asio::buffer(hello), ec);
        readLoop(*c, alive);
        connections.push_back(std::move(c));
    }
    // Run until the parent writes to the stop pipe.
    asio::posix::stream_descriptor stop(io, stopFd);
    char byte = 0;
    // Any completion stops the loop, whether a byte arrived or the read failed (for example at end
    // of file).
    stop.async_read_some(asio::buffer(&byte, 1), [&](std::error_code, std::size_t) { io.stop(); });
    io.run();
    // least starts very high so the first connection sets it; count is at least 1 after the clamp
    // in main, so a real value always replaces it.
    int least = 1 << 30, most = 0, lost = 0;
    for (const auto& c : connections) {
        least = std::min(least, c->keepAlives);
        most = std::max(most, c->keepAlives);
        lost += c->lost;
    }
    const std::string result =
        std::to_string(least) + " " + std::to_string(most) + " " + std::to_string(lost) + "\n";
    // The exit status is 0 only if the write to the pipe took some bytes.
    return write(resultFd, result.data(), result.size()) > 0 ? 0 : 1;
}

// ---- the server side (this process) ----

struct Library {
    // Entry points typed after the declarations in SC504.h and filled by dlsym, so calls through
    // them are checked against the header's signatures.
    decltype(&tc_startserver) start;
    decltype(&tc_finishserver) finish;
    decltype(&GetTabConectados) table;
    decltype(&tc_sendlive) sendLive;
    decltype(&tc_TemResposta) reply;
    decltype(&GetSerial) serial;
};

Library load(const std::string& path) {
    // RTLD_NOW resolves every symbol at load time. RTLD_LOCAL keeps the library's symbols out of
    // later lookups. A load failure ends the program.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        std::exit(1);
    }
    return Library{reinterpret_cast<decltype(&tc_startserver)>(dlsym(h, "tc_startserver")),
                   reinterpret_cast<decltype(&tc_finishserver)>(dlsym(h, "tc_finishserver")),
                   reinterpret_cast<decltype(&GetTabConectados)>(dlsym(h, "GetTabConectados")),
                   reinterpret_cast<decltype(&tc_sendlive)>(dlsym(h, "tc_sendlive")),
                   reinterpret_cast<decltype(&tc_TemResposta)>(dlsym(h, "tc_TemResposta")),
                   reinterpret_cast<decltype(&GetSerial)>(dlsym(h, "GetSerial"))};
}

// Reads the VmRSS line of /proc/self/status; stol skips the spaces after the colon and stops at
// the unit, so the value is in KiB. It returns 0 if the line is absent.
long rssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// CPU time in nanoseconds of this process's threads: {main thread, all others (the library's
// I/O thread)}, from the scheduler's per-thread accounting.
std::pair<long long, long long> cpuNanoseconds() {
    // The first field of each task's schedstat is its time on a CPU in nanoseconds. The task whose
    // id equals the process id is the main thread; every other task is counted as "other".
    long long mainNs = 0, otherNs = 0;
    const std::string self = std::to_string(getpid());
    DIR* dir = opendir("/proc/self/task");
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream schedstat(std::string("/proc/self/task/") + e->d_name + "/schedstat");
        long long onCpu = 0;
        schedstat >> onCpu;
        (self == e->d_name ? mainNs : otherNs) += onCpu;
    }
    closedir(dir);
    return {mainNs, otherNs};
}

// Has the library fill its roster table, then reads SC504_MAX_TERMINALS 4-byte address slots
// starting at SC504_TABLE_IP_OFFSET. Every nonzero slot counts as a listed terminal, and its raw
// value is what sendLive is given.
std::vector<std::uint32_t> addresses(const Library& lib) {
    std::vector<std::uint8_t> table(SC504_TABLE_SIZE, 0);
    lib.table(table.data());
    std::vector<std::uint32_t> out;
    for (int i = 0; i < SC504_MAX_TERMINALS; ++i) {
        std::uint32_t a = 0;
        std::memcpy(&a, table.data() + SC504_TABLE_IP_OFFSET + 4 * i, 4);
        if (a)
            out.push_back(a);
    }
    return out;
}

// TALIV_PROGRAM_DIR wins when set and non-empty; otherwise the program folder fixed at build time
// is used.
std::string dllPath() {
    if (const char* dir = std::getenv("TALIV_PROGRAM_DIR"); dir && *dir) {
        return std::string(dir) + "/Dlls/SC504.DLL";
    }
    return std::string(TALIV_BUILT_PROGRAM_DIR) + "/Dlls/SC504.DLL";
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments are read in name/value pairs; unknown names and a trailing unpaired argument are
    // ignored, and atoi turns text that is not a number into 0.
    int terminals = 1024, seconds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--terminals"))
            terminals = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[i + 1]);
    }
    // Out-of-range values are pulled into bounds rather than refused: --terminals 0 becomes 1, and
    // --seconds 1 becomes 3, which keeps the keep-alive check below at 2 or more.
    terminals = std::clamp(terminals, 1, static_cast<int>(SC504_MAX_TERMINALS));
    seconds = std::clamp(seconds, 3, 600);
    raiseDescriptorLimit();
    const std::uint16_t port = freeLoopbackPort();
    int stopPipe[2], resultPipe[2];
    if (pipe(stopPipe) || pipe(resultPipe))
        return 1;
    // The fork comes before the library is loaded, so the child carries none of the library, and
    // the RSS and CPU read in this process leave out the simulated terminals.
    const pid_t child = fork();
    if (child == 0) {
        // Each side closes the pipe ends it does not use; the child reads stop requests and writes
        // results, and the parent does the reverse.
        close(stopPipe[1]);
        close(resultPipe[0]);
        _exit(runTerminals(terminals, port, stopPipe[0], resultPipe[1]));
    }
    close(stopPipe[0]);
    close(resultPipe[1]);

    // Both variables are set before the library is loaded and started, so that it listens on the
    // chosen port, on loopback.
    setenv("SC504_PORT", std::to_string(port).c_str(), 1);
    setenv("SC504_BIND", "127.0.0.1", 1);
    const Library lib = load(dllPath());
    std::int32_t window = 0;
    // Only a return of 1 counts as started; on any other return the child is killed, so it is not
    // left retrying or waiting on its pipe.
    if (lib.start(&window, 0, 0) != 1) {
        std::fprintf(stderr, "tc_startserver failed on port %u\n", port);
        kill(child, SIGKILL);
        return 1;
    }
    // Baseline RSS, taken with the server started but before any terminal has been listed.
    const long rssStarted = rssKiB();

    // The console's event poll, every 10 ms, for the whole run.
    const auto pollOnce = [&] {
        std::int32_t id = 0, r = 0;
        std::uint8_t code = 0, buffer[SC504_SERIAL_SIZE];
        // Out-values are thrown away, and r receives several outputs; only the calls' cost
        // matters, as in the console's poll.
        lib.reply(&id, &code, &r, &r);
        lib.serial(&id, &r, buffer, &r);
    };
    const auto connectStart = Clock::now();
    // Waits up to 120 s for every terminal to appear in the roster, while still polling every 10
    // ms.
    while (addresses(lib).size() < static_cast<std::size_t>(terminals) &&
           Clock::now() - connectStart < 120s) {
        pollOnce();
        std::this_thread::sleep_for(10ms);
    }
    const std::size_t listed = addresses(lib).size();
    const double connectSeconds =
        std::chrono::duration<double>(Clock::now() - connectStart).count();

    // Idle: roster tick once a second, poll every 10 ms.
    const auto [main0, io0] = cpuNanoseconds();
    const auto idleStart = Clock::now();
    auto nextRoster = idleStart;
    std::size_t keepAlivesSent = 0;
    // The roster deadline moves forward by exactly 1 s from idleStart, so ticks do not drift; a
    // loop that falls behind runs the missed ticks back to back. With --seconds 20 that is about
    // 20 ticks, the first at once.
    while (Clock::now() - idleStart < std::chrono::seconds(seconds)) {
        if (Clock::now() >= nextRoster) {
            for (std::uint32_t a : addresses(lib))
                keepAlivesSent += lib.sendLive(a) == 1;
            nextRoster += 1s;
        }
        pollOnce();
        std::this_thread::sleep_for(10ms);
    }
    const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
    const auto [main1, io1] = cpuNanoseconds();
    const long rssIdle = rssKiB();
    const std::size_t stillListed = addresses(lib).size();

    // Give the last keep-alives time to arrive, then collect the terminals' counts.
    std::this_thread::sleep_for(300ms);
    // One byte on the stop pipe ends the child's io.run(), after which it reports its counts.
    if (write(stopPipe[1], "x", 1) != 1)
        return 1;
    char result[128] = {};
    // A single read is enough, since the child writes a single line well under 127 bytes.
    const ssize_t got = read(resultPipe[0], result, sizeof result - 1);
    int status = 0;
    // The child is reaped before the server is finished, so its links close while the library is
    // still running.
    waitpid(child, &status, 0);
    lib.finish();

    // The -1 defaults stand when the child reported nothing, and they make the check below fail:
    // least would be below seconds − 1 (at least 2), and lost would not be 0.
    int least = -1, most = -1, lost = -1;
    if (got > 0)
        std::sscanf(result, "%d %d %d", &least, &most, &lost);
    // CPU nanoseconds over the idle period as a share of one core: 0.2 s of CPU during 20 s of
    // idle gives 1.00 %.
    const double ioCpu = 100.0 * static_cast<double>(io1 - io0) / 1e9 / idleSeconds;
    const double mainCpu = 100.0 * static_cast<double>(main1 - main0) / 1e9 / idleSeconds;
    // Growth per terminal from the baseline; the figure can be negative if RSS shrank.
    const double perTerminal = static_cast<double>(rssIdle - rssStarted) / terminals;

    std::printf("terminals connected:        %zu of %d in %.1f s\n", listed, terminals,
                connectSeconds);
    std::printf("still listed after idle:    %zu\n", stillListed);
    std::printf("idle period:                %.1f s, %zu keep-alives sent\n", idleSeconds,
                keepAlivesSent);
    // One keep-alive per terminal per roster tick, so about --seconds of them.
    std::printf("keep-alives per terminal:   min %d, max %d (expected about %d); links lost: %d\n",
                least, most, seconds, lost);
    std::printf("RSS:                        %ld KiB started, %ld KiB with %d terminals\n",
                rssStarted, rssIdle, terminals);
    std::printf("RSS per terminal:           %.1f KiB\n", perTerminal);
    std::printf("CPU, library I/O thread:    %.2f %% of one core\n", ioCpu);
    std::printf("CPU, console loop thread:   %.2f %% of one core\n", mainCpu);
    std::printf("CPU, whole process:         %.2f %% of one core\n", ioCpu + mainCpu);

    // Passes only if every terminal was listed, none fell off while idle, each answered at least
    // seconds − 1 keep-alives (19 for a 20 s run), and no link was lost.
    const bool ok = listed == static_cast<std::size_t>(terminals) && stillListed == listed &&
                    least >= seconds - 1 && lost == 0;
    std::printf("%s\n", ok ? "OK" : "FAILED");
    return ok ? 0 : 1;
}
