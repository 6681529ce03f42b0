/*
 * Turns a control's style text into a TextStyle that starts at its defaults and is changed setting
 * by setting. parseTextStyle splits the text into pairs and passes values to two readers, which
 * write straight into the field they are given and leave it alone when the value does not fit.
 * Nothing is reported back, so a mistyped setting looks like an absent one.
 */
#include "gui/text/TextStyle.h"

#include <cstdint>

#include <wx/font.h>
#include <wx/settings.h>

#include "support/containers/GrowableArray.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/StringPair.h"
#include "support/strings/TextSplitting.h"
#include "textui/markup/TranslatorOptions.h"

// createHtmlText copies these numbers unconverted into the translator's options, so the two sets
// must agree.
static_assert(TextStyle::kAlignNone == TranslatorOptions::kAlignNone &&
                  TextStyle::kAlignLeft == TranslatorOptions::kAlignLeft &&
                  TextStyle::kAlignRight == TranslatorOptions::kAlignRight &&
                  TextStyle::kAlignCenter == TranslatorOptions::kAlignCenter &&
                  TextStyle::kAlignJustify == TranslatorOptions::kAlignJustify,
              "the style's alignments are the translators'");

namespace {

void readAlignment(const char* value, uint8_t& alignment) {
    static constexpr struct {
        const char* name;
        uint8_t alignment;
    } kAlignments[] = {{"left", TextStyle::kAlignLeft},
                       {"right", TextStyle::kAlignRight},
                       {"center", TextStyle::kAlignCenter},
                       {"justify", TextStyle::kAlignJustify}};
    for (const auto& known : kAlignments) {
        if (equalsIgnoringCase(value, known.name)) alignment = known.alignment;
    }
}

void readFontSize(const char* value, int32_t& size) {
    int32_t number = 0;
    if (parseInteger(number, value) == 0) return;
    // The sign is looked for in the text because the number cannot show it: "+2" and "2" both
    // parse to 2.
    if (value[0] != '+' && value[0] != '-') {
        size = number;
        return;
    }
    // Summed in 64 bits so that a huge offset cannot overflow. With a default of 9, "-2" gives 7
    // and "-9" gives 0, which the controls treat as no size given.
    const int64_t relative = int64_t{wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize()} + number;
    if (relative >= INT32_MIN && relative <= INT32_MAX) size = static_cast<int32_t>(relative);
}

}  // namespace

TextStyle parseTextStyle(const char* text) {
    TextStyle style;
    GrowableArray<StringPair> settings;
    splitKeyValueList(text, settings, ";", '=', 0);
    for (const StringPair& setting : settings) {
        const char* key = setting.first.c_str();
        const char* value = setting.second.text();
        if (key == nullptr) continue;
        if (equalsIgnoringCase(key, "OstraMarkdown")) {
            style.markdown = true;
        } else if (equalsIgnoringCase(key, "font-size")) {
            readFontSize(value, style.fontSize);
        } else if (equalsIgnoringCase(key, "HAlign")) {
            readAlignment(value, style.headingAlignment);
        } else if (equalsIgnoringCase(key, "TAlign")) {
            readAlignment(value, style.paragraphAlignment);
        }
    }
    return style;
}
