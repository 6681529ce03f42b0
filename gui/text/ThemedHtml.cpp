/*
 * Recolours a page by plain text replacement, without parsing the HTML: the opening and closing
 * strings are built once, then paired with each tag spelling they replace.
 */
#include "gui/text/ThemedHtml.h"

#include "support/containers/GrowableArray.h"
#include "support/strings/ColourText.h"
#include "support/strings/StringBuilder.h"
#include "support/strings/StringPair.h"
#include "support/strings/TextEditing.h"

String& themedHtml(String& out, const char* html, uint32_t colour) {
    String colourText;
    formatHtmlColour(colour, colourText);
    StringBuilder header(64, 0.0f);
    // The lowest byte of the colour is red, so 0xFF332211 is written here as #112233.
    header.append("<body><font color=\"").append(colourText.text()).append("\">");
    const String opening(header.c_str());
    const String closing("</font></body>");
    GrowableArray<StringPair> pairs;
    for (const char* tag : {"<body>", "<BODY>"}) static_cast<void>(pairs.append(StringPair{String(tag), opening}));
    for (const char* tag : {"</body>", "</BODY>"}) static_cast<void>(pairs.append(StringPair{String(tag), closing}));
    return replaceStrings(out, html, pairs);
}
