// Fitting texts into a column: paths around "\...\" and texts cut with "...", measured in a
// fixed width of 10 pixels a character so every limit below is exact.
#include <gtest/gtest.h>

#include <string>

#include "gui/fields/TextFit.h"

namespace {

int32_t tenPerCharacter(const wxString& text) { return static_cast<int32_t>(text.length()) * 10; }

struct FitCase {
    const char* text;
    int32_t limit;
    const char* expected;
};

std::string shortened(const FitCase& c) {
    return shortenPath(wxString::FromUTF8(c.text), c.limit, tenPerCharacter).ToStdString();
}

TEST(TextFitTest, PathKeepsBothEndsAroundTheGap) {
    const FitCase cases[] = {
        // Five components: k = 1 fits, one more leading component still fits.
        {"C:\\aa\\bb\\cc\\dd", 130, "C:\\aa\\...\\dd"},
        // k = 1 fits, the longer form (120) does not.
        {"C:\\aa\\bb\\cc\\dd", 100, "C:\\...\\dd"},
        // k = 2 fits (150 < 160), three leading parts (180) do not.
        {"C:\\aa\\bb\\cc\\dd", 160, "C:\\aa\\...\\cc\\dd"},
        // Seven components: k = 3 measures 210, so k = 2 (150) and one more leading part (180).
        {"C:\\a1\\a2\\a3\\a4\\a5\\a6", 200, "C:\\a1\\a2\\...\\a5\\a6"},
        // At 220 k = 3 fits; four leading parts (240) do not.
        {"C:\\a1\\a2\\a3\\a4\\a5\\a6", 220, "C:\\a1\\a2\\...\\a4\\a5\\a6"},
        // Four components with k = n / 2: the longer form would repeat a component.
        {"a\\b\\c\\d", 1000, "a\\b\\...\\c\\d"},
        // No k fits ("C:\...\dd" measures 90, not less than 90): cut at the end.
        {"C:\\aa\\bb\\cc\\dd", 90, "C:\\aa..."},
    };
    for (const FitCase& c : cases) EXPECT_EQ(shortened(c), c.expected) << c.text << " in " << c.limit;
}

TEST(TextFitTest, ShortTextsAreCutAtTheEnd) {
    const FitCase cases[] = {
        // Three components go straight to the cut: p + 3 characters below 6.
        {"C:\\aa\\bb", 60, "C:..."},
        // Not one character fits with the dots.
        {"C:\\aa\\bb", 40, ""},
        // Four characters or fewer never keep a prefix.
        {"abcd", 10, ""},
        {"", 10, ""},
        // The prefix stops three characters before the end, whatever the room.
        {"abcde", 1000, "ab..."},
    };
    for (const FitCase& c : cases) EXPECT_EQ(shortened(c), c.expected) << c.text << " in " << c.limit;
    EXPECT_EQ(truncateWithEllipsis("a long name without blanks", 100, tenPerCharacter).ToStdString(), "a long...");
}

// A folder's path keeps its drive and as much of its end as fits; the name of the folder itself
// is the last to go.
TEST(TextFitTest, AFolderPathKeepsItsDriveAndItsEnd) {
    const FitCase cases[] = {
        // It fits (160 < 170): as it is.
        {"C:\\aaaa\\bb\\cc\\dd", 170, "C:\\aaaa\\bb\\cc\\dd"},
        // The most of the end that fits: three components (150 < 160) ...
        {"C:\\aaaa\\bb\\cc\\dd", 160, "C:\\...\\bb\\cc\\dd"},
        // ... two (120), one (90).
        {"C:\\aaaa\\bb\\cc\\dd", 130, "C:\\...\\cc\\dd"},
        {"C:\\aaaa\\bb\\cc\\dd", 100, "C:\\...\\dd"},
        // Three components, as a default folder has them.
        {"C:\\Program Files\\Example Product", 230, "C:\\...\\Example Product"},
        // Without the drive, as long as the last component fits (190 < 200).
        {"C:\\Program Files\\Example Product", 200, "...\\Example Product"},
        {"C:\\aaaa\\bb\\cc\\dd", 70, "...\\dd"},
        // Not even the last component: characters from both ends, the odd one in front.
        {"C:\\Program Files\\Example Product", 190, "C:\\Progr...Product"},
        {"C:\\Program Files\\Example Product", 150, "C:\\Pro...oduct"},
        {"C:\\Program Files\\Example Product", 140, "C:\\Pr...oduct"},
        // Two components have nothing to leave out; one character does not fit with the dots.
        {"C:\\Folder", 90, "C:\\...er"},
        {"abcdef", 60, "a...f"},
        {"abcdef", 50, "..."},
        {"", 10, ""},
    };
    for (const FitCase& c : cases) {
        EXPECT_EQ(shortenFolderPath(wxString::FromUTF8(c.text), c.limit, tenPerCharacter).ToStdString(), c.expected)
            << c.text << " in " << c.limit;
    }
}

}  // namespace
