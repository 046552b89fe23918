// The built SC504.DLL as the console loads it: every operation of SC504.h resolves by name,
// and nothing else leaves the shared object.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "SC504.h"
#include "tests/support/temp_folder.h"

namespace {

// TALIV_PROGRAM_DIR, when set and not empty, replaces the build's program folder. An empty value
// falls back to the built-in one.
std::string dllPath() {
    const char* dir = std::getenv("TALIV_PROGRAM_DIR");
    return std::string(dir && *dir ? dir : TALIV_BUILT_PROGRAM_DIR) + "/Dlls/SC504.DLL";
}

TEST(Sc504Dll, ExportsEveryOperationAndHidesTheRest) {
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here. RTLD_LOCAL keeps
    // the library's symbols out of later lookups.
    void* handle = dlopen(dllPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const char* operations[] = {
        "tc_startserver",      "tc_setWorkDir",       "tc_finishserver",
        "GetTabConectados",    "tc_sendlive",         "tc_TemResposta",
        "GetSerial",           "ClearDisplay",        "tc_sendtext",
        "tc_pedevolume",       "tc_pedebrightness",   "tc_pedeaudiostatus",
        "tc_pedesensorstatus", "tc_getvolume",        "tc_getbrightness",
        "tc_getsensorstatus",  "tc_getaudiostatus",   "tc_setvolume",
        "tc_setbrightness",    "tc_setaudio",         "tc_setsensor",
        "tc_pedeallmedias",    "tc_getallmedias",     "tc_sendfileStatus",
        "tc_ShowLocalMedia",   "tc_DeleteLocalMedia", "tc_CleanInternalMem",
        "tc_savemedias",       "tc_sendmediaconf",    "tc_sendpresencesensorconf"};
    // Each of the thirty operation names must resolve.
    for (const char* name : operations)
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    // Internal symbols must not be exported, so dlsym finds neither of these two.
    EXPECT_EQ(dlsym(handle, "_ZN5sc50414programLibraryEv"), nullptr);
    EXPECT_EQ(
        dlsym(handle, "_ZN5sc5048protocol6encodeENS0_4KindESt4spanIKhLm18446744073709551615EE"),
        nullptr);

    // Started and stopped through the loaded copy, as the console does, on a free port that
    // it names in SC504_PORT_FILE.
    const taliv::tests::TempFolder folder("sc504-port");
    const std::string portFile = folder.file("port");
    // Port 0 lets the system pick a free port, and binding to loopback keeps it local.
    setenv("SC504_PORT", "0", 1);
    setenv("SC504_BIND", "127.0.0.1", 1);
    setenv("SC504_PORT_FILE", portFile.c_str(), 1);
    // Casting to each declared function's type makes the calls below match the signatures in
    // SC504.h.
    auto start = reinterpret_cast<decltype(&tc_startserver)>(dlsym(handle, "tc_startserver"));
    auto finish = reinterpret_cast<decltype(&tc_finishserver)>(dlsym(handle, "tc_finishserver"));
    auto table = reinterpret_cast<decltype(&GetTabConectados)>(dlsym(handle, "GetTabConectados"));
    std::int32_t window = 0;
    // tc_startserver returns 1 on success.
    EXPECT_EQ(start(&window, 0, 0), 1);
    // The variable is unset again so that later starts in this process do not overwrite the file.
    unsetenv("SC504_PORT_FILE");
    std::ifstream announced(portFile);
    int port = 0;
    std::string rest;
    ASSERT_TRUE(announced >> port) << portFile;
    // After the port number, anything on the rest of the line is a failure.
    EXPECT_FALSE(std::getline(announced, rest) && !rest.empty()) << "one number, one line";
    const int peer = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A successful connect shows that the server listens on the port it announced.
    EXPECT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << "listening on " << port;
    close(peer);
    // GetTabConectados fills a buffer of SC504_TABLE_SIZE bytes.
    std::uint8_t bytes[SC504_TABLE_SIZE];
    EXPECT_EQ(table(bytes), 1);
    EXPECT_EQ(finish(), 1);
    // The library is unloaded only after tc_finishserver has returned 1.
    dlclose(handle);
}

}  // namespace
