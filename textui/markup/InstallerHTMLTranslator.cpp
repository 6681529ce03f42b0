/*
 * Sets the body of the basic document in a font element of the chosen colour, opened after the
 * head and closed before the tail; with the colour switched off only the basic document is
 * written.
 */
#include "textui/markup/InstallerHTMLTranslator.h"

#include "support/strings/ColourText.h"

InstallerHTMLTranslator::InstallerHTMLTranslator(InstallerHTMLOptions options)
    : BasicHTMLTranslator(options),
      colourSwitch_(options.colourSwitch),
      colour_(options.colour) {}

void InstallerHTMLTranslator::beginDocument() {
    // Has to come first: it clears output_, which would lose the font tag.
    BasicHTMLTranslator::beginDocument();
    if (!colourOn()) return;
    String colour;
    formatHtmlColour(colour_, colour);
    output_.append("<font color=\"").appendString(colour).append("\">");
    newline();
}

void InstallerHTMLTranslator::endDocument() {
    if (colourOn()) {
        newline();
        output_.append("</font>");
    }
    BasicHTMLTranslator::endDocument();
}
