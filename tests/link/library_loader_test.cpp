// The loader of the link library: the relative path of the system, a missing file, a library
// that lacks an operation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "link/library_loader.h"
#include "platform/runtime_error.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using taliv::loadLinkOperations;
using taliv::RuntimeError;

namespace {

// A temporary data folder as the current folder, with Dlls/ inside.
class LoaderTest : public taliv::tests::DataFolderTest {
  protected:
    LoaderTest() : DataFolderTest("link-test") {}
    // The stub is copied under the one name every test loads; copy_file fails if that file already
    // exists, so each test installs at most once.
    void install(const char* library) { fs::copy_file(library, folder_ / "Dlls" / "SC504.DLL"); }
};

TEST_F(LoaderTest, LoadsEveryOperationThroughTheSystemPathForm) {
    install(STUB_SC504_FULL);
    // The backslash path is resolved against the current folder, the temporary one.
    auto link = loadLinkOperations("Dlls\\SC504.DLL");
    ASSERT_NE(link, nullptr);
    int32_t window = 0;
    // Return values 1 and 7 come from the stub, showing the calls reach the copied library.
    EXPECT_EQ(link->tc_startserver(&window, 0, 0), 1);
    EXPECT_EQ(link->tc_pedevolume(1), 7);
    // This operation is only checked for being loaded, not called.
    EXPECT_NE(link->tc_sendpresencesensorconf, nullptr);
}

// Nothing is installed here, so the file is absent.
TEST_F(LoaderTest, MissingFileRaises48NamingThePath) {
    try {
        loadLinkOperations("Dlls\\SC504.DLL");
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), 48);
        EXPECT_NE(error.description().find("Dlls\\SC504.DLL"), std::string::npos)
            << error.description();
    }
}

TEST_F(LoaderTest, MissingOperationRaises453NamingIt) {
    // The partial stub lacks GetTabConectados, which the error must name.
    install(STUB_SC504_PARTIAL);
    try {
        loadLinkOperations("Dlls\\SC504.DLL");
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), 453);
        EXPECT_NE(error.description().find("GetTabConectados"), std::string::npos)
            << error.description();
    }
}

TEST_F(LoaderTest, NotALibraryRaises48) {
    {
        // The inner block closes the stream so the text is on disk before loading; a text file
        // gives the same 48 as a missing one.
        std::ofstream junk(folder_ / "Dlls" / "SC504.DLL");
        junk << "not a shared object";
    }
    try {
        loadLinkOperations("Dlls\\SC504.DLL");
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), 48);
    }
}

}  // namespace
