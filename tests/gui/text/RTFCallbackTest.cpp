// The RTF converter's callback for the rich-text box: the text and paragraphs it writes, and the
// style spans its formatting calls leave in the box. The callback is driven as the converter
// drives it: text one character at a time, each control word as its call, and at the end a
// reset and the finish.
#include "gui/text/RTFCallback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/richtext/richtextctrl.h>

#include "gui/GuiHarness.h"
#include "gui/text/RichTextView.h"
#include "support/strings/Utf.h"

namespace {

using ostra_test::GuiTest;
using ostra_test::richTextView;
using Lines = std::vector<std::string>;
using Script = std::vector<std::string>;

class RTFCallbackTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        box = new wxRichTextCtrl(page, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxSize(400, 300),
                                 wxTE_READONLY | wxTE_MULTILINE | wxVSCROLL | wxBORDER_STATIC);
    }

    // The script's words ("\par", "\b0", "\qc", "\li300", "\pard" ...) become their calls; every
    // other item is text.
    static void drive(wxRTFCallback& callback, const Script& script) {
        for (const std::string& item : script) {
            if (item.empty() || item[0] != '\\') {
                for (const char* at = item.c_str(); *at != '\0';) {
                    int32_t length = utf8SequenceLength(at);
                    if (length < 1 || static_cast<size_t>(length) > std::strlen(at)) length = 1;
                    callback.writeText(std::string(at, static_cast<size_t>(length)).c_str());
                    at += length;
                }
                continue;
            }
            const std::string word = item.substr(1);
            if (word == "par") callback.paragraphBreak();
            if (word == "pard") callback.resetFormat();
            if (word == "b" || word == "b0") callback.setStyle(RichTextCallback::kBold, word == "b");
            if (word == "i" || word == "i0") callback.setStyle(RichTextCallback::kItalic, word == "i");
            if (word == "ul" || word == "ulnone") callback.setStyle(RichTextCallback::kUnderline, word == "ul");
            if (word == "ql") callback.setAlignment(RichTextCallback::kAlignLeft);
            if (word == "qc") callback.setAlignment(RichTextCallback::kAlignCentre);
            if (word == "qr") callback.setAlignment(RichTextCallback::kAlignRight);
            if (word == "qj") callback.setAlignment(RichTextCallback::kAlignJustified);
            if (word.rfind("li", 0) == 0) callback.setIndent(std::stoi(word.substr(2)));
        }
        callback.resetFormat();
        callback.finish();
    }

    // The box after the script, without and with a theme's text colour.
    Lines shown(const Script& script, const wxColour& colour = wxNullColour) {
        box->Clear();
        box->GetBuffer().EndAllStyles();
        wxRTFCallback callback(*box, box->GetFont().GetPointSize());
        if (colour.IsOk()) callback.setTextColour(colour);
        drive(callback, script);
        return richTextView(*box);
    }

    size_t openSpans() const { return box->GetBuffer().GetStyleStackSize(); }

    wxRichTextCtrl* box = nullptr;
};

TEST_F(RTFCallbackTest, AParagraphBreakWaitsForTheTextAfterIt) {
    struct Case {
        Script script;
        Lines shown;
        std::string value;
    } cases[] = {
        {{"a", "\\par", "b"}, {"L0: a", "L0: b"}, "a\nb"},
        {{"a", "\\par", "\\par", "b"}, {"L0: a", "L0:", "L0: b"}, "a\n\nb"},
        {{"a", "\\par"}, {"L0: a"}, "a"},
        {{"a", "\\par", "\\par", "\\par"}, {"L0: a", "L0:", "L0:"}, "a\n\n"},
        {{"\\par", "a"}, {"L0:", "L0: a"}, "\na"},
        {{"caf\xc3\xa9 \xe2\x82\xac"}, {"L0: caf\xc3\xa9 \xe2\x82\xac"}, "caf\xc3\xa9 \xe2\x82\xac"},
        {{}, {"L0:"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.script));
        EXPECT_EQ(shown(c.script), c.shown);
        EXPECT_EQ(box->GetValue().ToStdString(wxConvUTF8), c.value);
    }
}

TEST_F(RTFCallbackTest, AStyleAppliesToTheTextAfterIt) {
    const wxColour red(255, 0, 0);
    struct Case {
        const char* name;
        Script script;
        wxColour colour;
        Lines shown;
    } cases[] = {
        {"bold after plain text", {"a", "\\b", "b", "\\b0", "c"}, wxNullColour, {"L0: a[b]{b}c"}},
        {"italic and underline", {"\\i", "a", "\\ul", "b", "\\i0", "c", "\\ulnone", "d"}, wxNullColour,
         {"L0: [a]{i}[b]{i,u}[c]{u}d"}},
        // The style ended is the one named, also under a span begun after it.
        {"bold ended under an italic", {"\\b", "a", "\\i", "b", "\\b0", "c"}, wxNullColour, {"L0: [a]{b}[b]{b,i}[c]{i}"}},
        {"bold ended under an alignment", {"\\b", "a", "\\par", "\\qc", "b", "\\b0", "c"}, wxNullColour,
         {"L0: [a]{b}", "C0: [b]{b}c"}},
        {"a second bold is the same span", {"\\b", "\\b", "a", "\\b0", "b"}, wxNullColour, {"L0: [a]{b}b"}},
        // An end without its span ends nothing, so the theme's colour stays.
        {"b0 without bold, themed", {"a", "\\b0", "b", "\\i0", "\\ulnone", "c"}, red, {"L0: [abc]{#FF0000}"}},
        {"a reset ends the bold", {"\\b", "a", "\\pard", "b"}, wxNullColour, {"L0: [a]{b}b"}},
        {"two resets end it once", {"\\b", "a", "\\pard", "b", "\\pard", "c"}, red, {"L0: [a]{b,#FF0000}[bc]{#FF0000}"}},
        {"the theme's colour from the start and after a reset", {"a", "\\pard", "\\b", "b", "\\pard", "c"}, red,
         {"L0: [a]{#FF0000}[b]{b,#FF0000}[c]{#FF0000}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(c.script, c.colour), c.shown);
    }
}

TEST_F(RTFCallbackTest, AnAlignmentReplacesTheOpenOne) {
    EXPECT_EQ(shown({"\\qc", "a", "\\par", "\\qr", "b", "\\par", "\\qj", "c", "\\par", "\\ql", "d"}),
              (Lines{"C0: a", "R0: b", "J0: c", "L0: d"}));
    // The end of the text left its reset's left alignment open, and nothing else.
    EXPECT_EQ(openSpans(), 1u);
    // A paragraph takes the alignment in effect when its text comes, also the first one.
    EXPECT_EQ(shown({"\\pard", "\\qc", "\\b", "Title", "\\b0", "\\par", "\\pard", "Body"}),
              (Lines{"C0: [Title]{b}", "L0: Body"}));
    EXPECT_EQ(shown({"\\qc", "\\b", "a", "\\par", "\\qr", "b"}), (Lines{"C0: [a]{b}", "R0: [b]{b}"}));
}

TEST_F(RTFCallbackTest, EachIndentIsEndedByTheReset) {
    EXPECT_EQ(shown({"\\li300", "a", "\\par", "\\li600", "b", "\\par", "\\pard", "c"}),
              (Lines{"L300: a", "L600: b", "L0: c"}));
    EXPECT_EQ(openSpans(), 1u);
    // The indent does not wait for the collected text.
    EXPECT_EQ(shown({"a", "\\li200", "b", "\\par", "\\pard", "c"}), (Lines{"L200: ab", "L0: c"}));
    // With the theme's colour, the colour's span stays open too.
    EXPECT_EQ(shown({"\\li300", "\\li600", "\\b", "a", "\\par", "\\pard", "b"}, wxColour(0, 0, 255)),
              (Lines{"L600: [a]{b,#0000FF}", "L0: [b]{#0000FF}"}));
    EXPECT_EQ(openSpans(), 2u);
}

TEST_F(RTFCallbackTest, TheResetPutsTheWholeBoxInTheBaseSize) {
    wxFont font = box->GetFont();
    const int systemSize = font.GetPointSize();
    wxRTFCallback callback(*box, systemSize + 4);
    callback.setFontSize(systemSize + 8);
    EXPECT_EQ(box->GetFont().GetPointSize(), systemSize + 8);
    callback.resetFormat();
    EXPECT_EQ(box->GetFont().GetPointSize(), systemSize + 4);
    callback.setFontSize(0);
    EXPECT_EQ(box->GetFont().GetPointSize(), systemSize + 4);
}

}  // namespace
