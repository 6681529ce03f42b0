// An HTML page wrapped in the theme's text colour.
#include "gui/text/ThemedHtml.h"

#include <gtest/gtest.h>

namespace {

TEST(ThemedHtml, OnlyTheBodyTagsInOneCaseAreWrapped) {
    const std::string header = "<body><font color=\"#ff0000\">";
    struct Case {
        const char* page;
        std::string themed;
    } cases[] = {
        {"<html><body>x</body></html>", "<html>" + header + "x</font></body></html>"},
        {"<HTML><BODY>x</BODY></HTML>", "<HTML>" + header + "x</font></body></HTML>"},
        {"<html><Body>x</Body></html>", "<html><Body>x</Body></html>"},
        {"<p>no body</p>", "<p>no body</p>"},
        // One pass: the header's own "<body>" is not replaced again.
        {"<body><body></body>", header + header + "</font></body>"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        String out;
        // Red in the low byte; the opacity is not written.
        EXPECT_STREQ(themedHtml(out, c.page, 0xff0000ffu).text(), c.themed.c_str());
    }
    String out;
    EXPECT_EQ(themedHtml(out, nullptr, 0xff).c_str(), nullptr);
    EXPECT_STREQ(themedHtml(out, "<body>", 0x00563412u).text(), "<body><font color=\"#123456\">");
}

}  // namespace
