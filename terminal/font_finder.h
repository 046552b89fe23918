// Finds a font file by its file name under the system's font folders and registers it with Qt;
// names with no file (or a file Qt can't read) get the default font. Main thread only.
#pragma once

#include <QFont>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tc506m {

class FontFinder {
  public:
    explicit FontFinder(std::vector<std::filesystem::path> roots = {"/usr/share/fonts",
                                                                    "/usr/local/share/fonts"});
    // A font of `pixelSize` pixels from the file named `fileName` (case-insensitive match).
    QFont font(const std::string& fileName, int pixelSize);

  private:
    QString familyFor(const std::string& fileName);

    std::vector<std::filesystem::path> roots_;
    std::map<std::string, QString> families_;
};

}  // namespace tc506m
