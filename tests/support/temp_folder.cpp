/*
 * Gives the tests throwaway folders: TempFolder makes a uniquely named folder with mkdtemp and
 * removes it recursively on destruction. InFolder switches the process's current folder and
 * restores it, and DataFolderTest combines both with a Dlls subfolder. Two file helpers read and
 * write raw bytes.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace taliv::tests {
namespace {

std::filesystem::path base(TempFolder::Medium medium) {
    std::error_code ignored;
    // Without /dev/shm the memory medium falls back to the system's temporary folder; the
    // error_code stops the check from throwing.
    if (medium == TempFolder::Medium::Memory && std::filesystem::is_directory("/dev/shm", ignored))
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

}  // namespace

TempFolder::TempFolder(std::string_view prefix, Medium medium) {
    std::string pattern = (base(medium) / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's name.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Errors are ignored so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

InFolder::InFolder(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

DataFolderTest::DataFolderTest(std::string_view prefix) : temp_(prefix) {
    // folder_ is already set here because temp_ and folder_ are declared before inside_.
    std::filesystem::create_directories(folder_ / "Dlls");
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::filesystem::path& file, std::string_view content) {
    // The stream truncates an existing file before writing.
    std::ofstream(file, std::ios::binary) << content;
}

}  // namespace taliv::tests
