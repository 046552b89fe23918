// The display's fonts for the kiosk page: plain file names only, any case, the first folder
// that has the file wins, nothing outside the folders.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_folder.h"
#include "web/display_fonts.h"

namespace taliv::web {
namespace {

TEST(DisplayFonts, FindsPlainFontNamesInTheFirstFolderThatHasThemAndNothingElse) {
    tests::TempFolder vera("fonts-vera"), dejavu("fonts-dejavu"), elsewhere("fonts-other");
    std::ofstream(vera.file("Vera.ttf")) << "vera";
    std::ofstream(dejavu.file("Vera.ttf")) << "not this one";
    std::ofstream(dejavu.file("DejaVuSans.ttf")) << "dejavu";
    std::ofstream(elsewhere.file("Secret.ttf")) << "secret";
    std::ofstream(vera.file("notes.txt")) << "not a font";
    const DisplayFonts fonts({vera.path(), dejavu.path()});

    const struct {
        const char* name;
        const char* content;  // nullptr: not served
    } cases[] = {
        {"Vera.ttf", "vera"},
        {"vERA.TTF", "vera"},
        {"DejaVuSans.ttf", "dejavu"},
        {"Arial.ttf", nullptr},
        {"notes.txt", nullptr},
        {"", nullptr},
        {".ttf", nullptr},
        {"../fonts-other/Secret.ttf", nullptr},
        {"Secret.ttf", nullptr},
        {"%2e%2e/Secret.ttf", nullptr},
    };
    for (const auto& c : cases) {
        const auto content = fonts.read(c.name);
        if (c.content) {
            ASSERT_TRUE(content) << c.name;
            EXPECT_EQ(*content, c.content) << c.name;
        } else {
            EXPECT_FALSE(content) << c.name;
        }
    }
    const std::string absolute = elsewhere.file("Secret.ttf");
    EXPECT_FALSE(fonts.read(absolute)) << "a path is no font name";
}

}  // namespace
}  // namespace taliv::web
