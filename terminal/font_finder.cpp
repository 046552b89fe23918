/*
 * Maps a font file name to a Qt font family. It searches each root recursively for a regular file
 * with that name, ignoring ASCII case, and registers the first match with QFontDatabase. Results,
 * including misses stored as an empty family, are cached by the lowercased name, so each name is
 * searched and registered at most once.
 */
#include "font_finder.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include "platform/text.h"

namespace tc506m {
namespace fs = std::filesystem;

FontFinder::FontFinder(std::vector<fs::path> roots) : roots_(std::move(roots)) {}

QString FontFinder::familyFor(const std::string& fileName) {
    const std::string key = taliv::lowerAscii(fileName);
    if (auto it = families_.find(key); it != families_.end())
        return it->second;
    QString family;
    for (const auto& root : roots_) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!it->is_regular_file(ec) ||
                taliv::lowerAscii(it->path().filename().string()) != key)
                continue;
            const int id =
                QFontDatabase::addApplicationFont(QString::fromStdString(it->path().string()));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                family = families.front();
            // The first matching file ends the search of this root even when Qt finds no family in
            // it; the next root is then still tried.
            break;
        }
        if (!family.isEmpty())
            break;
    }
    // A miss is cached too, so a name with no file does not walk the folders again at every text.
    families_[key] = family;
    return family;
}

QFont FontFinder::font(const std::string& fileName, int pixelSize) {
    QFont font;
    // An empty file name skips the search and keeps the default font.
    if (!fileName.empty()) {
        if (const QString family = familyFor(fileName); !family.isEmpty())
            font = QFont(family);
    }
    // A size of zero or a negative size from a frame becomes 1 pixel.
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

}  // namespace tc506m
