// The style text of the controls that show a payload file.
#include "gui/text/TextStyle.h"

#include <gtest/gtest.h>

#include <wx/font.h>
#include <wx/settings.h>

namespace {

TEST(TextStyle, SettingsAreReadByKeyWithoutRegardToCase) {
    const int gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    ASSERT_GT(gui, 3);
    struct Case {
        const char* text;
        bool markdown;
        int heading;
        int paragraph;
        int fontSize;
    } cases[] = {
        {nullptr, false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"OstraMarkdown;HAlign=center;TAlign=justify;font-size=+2", true, 3, 4, gui + 2},
        {"font-size=11", false, 0, 0, 11},
        {"HAlign=middle", false, 0, 0, 0},
        {"ostramarkdown=no;HALIGN=RIGHT;talign=Left", true, 2, 1, 0},
        {"font-size=-3;TAlign=Right", false, 0, 2, gui - 3},
        // A value that is no number leaves the size as it was.
        {"font-size=11;font-size=12pt;font-size=+;font-size=", false, 0, 0, 11},
        {"font-size=+x", false, 0, 0, 0},
        // An alignment without a value, a setting without a key and unknown keys change nothing.
        {"HAlign;=center;Markdown;Align=left;HAlign=justify;HAlign=", false, 4, 0, 0},
        {";;OstraMarkdown;;", true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        const TextStyle style = parseTextStyle(c.text);
        EXPECT_EQ(style.markdown, c.markdown);
        EXPECT_EQ(style.headingAlignment, c.heading);
        EXPECT_EQ(style.paragraphAlignment, c.paragraph);
        EXPECT_EQ(style.fontSize, c.fontSize);
    }
}

}  // namespace
