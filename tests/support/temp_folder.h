// Temporary folders of the tests: nothing a test writes lands in the tree or outlives the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace taliv::tests {

// A fresh, empty folder of the object's own (unique name under the system's temporary folder,
// or in memory under /dev/shm when the system has it and `Medium::Memory` is asked), removed
// with everything in it when the object goes.
class TempFolder {
  public:
    enum class Medium { Disk, Memory };

    explicit TempFolder(std::string_view prefix = "taliv-test", Medium medium = Medium::Disk);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// The process's current folder, changed to `folder` for the object's lifetime.
class InFolder {
  public:
    explicit InFolder(const std::filesystem::path& folder);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    std::filesystem::path previous_;
};

// Fixture of the tests that run in a program's data folder: a fresh temporary folder with an
// empty Dlls/ inside, the current folder while the test runs.
class DataFolderTest : public ::testing::Test {
  protected:
    explicit DataFolderTest(std::string_view prefix = "taliv-data");

    TempFolder temp_;
    const std::filesystem::path folder_ = temp_.path();

  private:
    InFolder inside_{folder_};
};

// The whole content of a file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& file);
// Makes `file` hold exactly `content` (bytes as given).
void writeFile(const std::filesystem::path& file, std::string_view content);

}  // namespace taliv::tests
